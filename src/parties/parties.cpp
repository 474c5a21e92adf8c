#include "parties/parties.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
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

std::string Colour::hex() const {
  char buf[8];
  const auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(r), byte(g), byte(b));
  return buf;
}

Colour party_colour_among(const std::vector<int>& codes, int party) {
  if (party == 100) return kDemocratColour;
  if (party == 200) return kRepublicanColour;
  std::vector<int> others;
  for (int c : codes)
    if (c != 100 && c != 200 && c < party) others.push_back(c);
  std::sort(others.begin(), others.end());
  others.erase(std::unique(others.begin(), others.end()), others.end());
  return kOtherPartyColours[others.size() % kOtherPartyColours.size()];
}

std::string palette_text(const std::vector<int>& codes, bool json) {
  std::vector<int> order = codes;
  std::sort(order.begin(), order.end());
  order.erase(std::unique(order.begin(), order.end()), order.end());
  const auto quoted = [](const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
      if (c == '"' || c == '\\') q += '\\';
      q += c;
    }
    return q + '"';
  };
  std::string out = json ? "[" : "party,name,colour\n";
  for (std::size_t k = 0; k < order.size(); ++k) {
    const int p = order[k];
    const std::string name = party_label(p), hex = party_colour_among(order, p).hex();
    if (json) {
      out += std::string(k == 0 ? "" : ",") + "\n  {\"party\": " + std::to_string(p) +
             ", \"name\": " + quoted(name) + ", \"colour\": " + quoted(hex) + "}";
    } else {
      const bool plain = name.find_first_of(",\"") == std::string::npos;
      out += std::to_string(p) + "," + (plain ? name : quoted(name)) + "," + hex + "\n";
    }
  }
  if (json) out += order.empty() ? "]\n" : "\n]\n";
  return out;
}

namespace {

// Whether `text` holds `word` (upper case) as a word of its own, in any case.
bool has_word(std::string_view text, std::string_view word) {
  std::string up(text);
  for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (std::size_t at = up.find(word); at != std::string::npos; at = up.find(word, at + 1)) {
    const bool before = at == 0 || std::isalpha(static_cast<unsigned char>(up[at - 1])) == 0;
    const std::size_t end = at + word.size();
    const bool after = end == up.size() || std::isalpha(static_cast<unsigned char>(up[end])) == 0;
    if (before && after) return true;
  }
  return false;
}

}  // namespace

std::string chamber_of_title(std::string_view title) {
  const bool house = has_word(title, "HOUSE"), senate = has_word(title, "SENATE");
  if (house == senate) return "";
  return house ? "House" : "Senate";
}

std::string chamber_of_run(const std::filesystem::path& dir) {
  std::ifstream in(dir / "KESTALSTART.DAT");
  std::string line;
  for (int k = 0; k < 8; ++k)
    if (!std::getline(in, line)) return "";
  return chamber_of_title(line);
}

}  // namespace kestal
