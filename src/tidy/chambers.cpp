#include "tidy/chambers.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

namespace kestal {

namespace {

// The parts of "House;Senate".
std::vector<std::string_view> parts_of(std::string_view chambers) {
  std::vector<std::string_view> out;
  while (!chambers.empty()) {
    const std::size_t semi = chambers.find(';');
    const std::string_view part = chambers.substr(0, semi);
    if (!part.empty()) out.push_back(part);
    if (semi == std::string_view::npos) break;
    chambers.remove_prefix(semi + 1);
  }
  return out;
}

}  // namespace

std::vector<std::string> row_chambers(const results::ResultTable& leg, const results::ResultTable* members) {
  std::vector<std::string> out(leg.size());
  bool any = false;
  const results::Col own = leg.optional("chamber");
  if (own) {
    for (std::size_t r = 0; r < leg.size(); ++r) {
      out[r] = leg.text(r, own);
      any = any || !out[r].empty();
    }
  }
  if (!any && members != nullptr) {
    const results::Col mch = members->optional("chamber");
    if (mch) {
      const results::Col mc = members->column("congress"), mi = members->column("id");
      std::map<std::pair<int, int>, std::string> by;
      for (std::size_t r = 0; r < members->size(); ++r)
        if (std::string ch = members->text(r, mch); !ch.empty())
          by[{members->integer(r, mc), members->integer(r, mi)}] = std::move(ch);
      const results::Col cc = leg.column("congress"), ci = leg.column("id");
      for (std::size_t r = 0; r < leg.size(); ++r) {
        const auto it = by.find({leg.integer(r, cc), leg.integer(r, ci)});
        if (it == by.end()) continue;
        out[r] = it->second;
        any = true;
      }
    }
  }
  if (!any) out.clear();
  return out;
}

std::vector<std::string> row_chambers_in(const results::ResultTable& leg, const std::filesystem::path& dir) {
  std::optional<results::ResultTable> members;
  // members.csv is read only when legislators.csv does not say.
  const results::Col own = leg.optional("chamber");
  bool said = false;
  for (std::size_t r = 0; own && r < leg.size() && !said; ++r) said = !leg.text(r, own).empty();
  if (!said)
    members =
        results::ResultTable::read_if_there(dir.empty() ? std::filesystem::path(".") : dir, "members.csv");
  return row_chambers(leg, members ? &*members : nullptr);
}

bool serves_in(std::string_view chambers, std::string_view chamber) {
  const std::vector<std::string_view> parts = parts_of(chambers);
  return std::find(parts.begin(), parts.end(), chamber) != parts.end();
}

std::vector<std::string> chambers_named(const std::vector<std::string>& rows) {
  std::set<std::string> seen;
  for (const std::string& r : rows)
    for (const std::string_view p : parts_of(r)) seen.emplace(p);
  std::vector<std::string> out;
  for (const char* known : {"House", "Senate"})
    if (seen.erase(known) > 0) out.emplace_back(known);
  out.insert(out.end(), seen.begin(), seen.end());
  return out;
}

}  // namespace kestal
