#include "parties/parties.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace kestal {

namespace {

// Code and name, sorted by code. The codes are those documented with the
// public member tables; a code used for several short-lived parties of one
// name keeps that name.
constexpr std::array<std::pair<int, std::string_view>, 56> kParties{{
    {1, "Federalist"},
    {13, "Democratic-Republican"},
    {22, "Adams"},
    {25, "National Republican"},
    {26, "Anti-Masonic"},
    {29, "Whig"},
    {34, "Whig and Democrat"},
    {37, "Constitutional Unionist"},
    {40, "Anti-Democrat and States Rights"},
    {41, "Anti-Jackson Democrat"},
    {43, "Calhoun Nullifier"},
    {44, "Nullifier"},
    {46, "States Rights"},
    {48, "States Rights Whig"},
    {100, "Democrat"},
    {101, "Jackson Democrat"},
    {103, "Democrat and Anti-Mason"},
    {104, "Van Buren Democrat"},
    {105, "Conservative Democrat"},
    {108, "Anti-Lecompton Democrat"},
    {110, "Popular Sovereignty Democrat"},
    {112, "Conservative"},
    {114, "Readjuster"},
    {117, "Readjuster Democrat"},
    {118, "Tariff for Revenue Democrat"},
    {119, "United Democrat"},
    {200, "Republican"},
    {202, "Union Conservative"},
    {203, "Unconditional Unionist"},
    {206, "Unionist"},
    {208, "Liberal Republican"},
    {212, "United Republican"},
    {213, "Progressive Republican"},
    {300, "Free Soil"},
    {301, "Free Soil Democrat"},
    {302, "Free Soil Whig"},
    {304, "Anti-Slavery"},
    {308, "Free Soil American and Democrat"},
    {310, "American"},
    {326, "National Greenbacker"},
    {328, "Independent"},
    {329, "Independent Democrat"},
    {331, "Independent Republican"},
    {340, "Populist"},
    {347, "Prohibitionist"},
    {354, "Silver Republican"},
    {355, "Union Labor"},
    {370, "Progressive"},
    {380, "Socialist"},
    {402, "Liberal"},
    {522, "American Labor"},
    {537, "Farmer-Labor"},
    {555, "Jackson"},
    {1275, "Anti-Jackson"},
    {4000, "Anti-Administration"},
    {5000, "Pro-Administration"},
}};

static_assert(std::is_sorted(kParties.begin(), kParties.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));

}  // namespace

std::string_view party_name_of(int code) {
  const auto it = std::lower_bound(kParties.begin(), kParties.end(), code,
                                   [](const auto& entry, int c) { return entry.first < c; });
  if (it == kParties.end() || it->first != code) return {};
  return it->second;
}

std::string party_label(int code) {
  const std::string_view name = party_name_of(code);
  if (!name.empty()) return std::string(name);
  return "party " + std::to_string(code);
}

}  // namespace kestal
