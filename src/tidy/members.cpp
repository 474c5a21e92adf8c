// DIR/members.csv read back: the names, state abbreviations and party names
// of the members, by congress and id.
#include <cmath>

#include "records/stop.hpp"
#include "store/arrays.hpp"
#include "tidy/tidy.hpp"

namespace kestal {

void MemberTable::load(const std::filesystem::path& path) {
  members_.clear();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  const CsvTable t = read_csv(path);
  const std::size_t cc = t.column("congress"), ic = t.column("id");
  const auto optional = [&](std::string_view name) {
    for (std::size_t c = 0; c < t.header.size(); ++c)
      if (t.header[c] == name) return static_cast<long>(c);
    return -1L;
  };
  const long nc = optional("name"), sc = optional("state_abbrev"), pc = optional("party_name");
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    const double c = t.number(r, cc), id = t.number(r, ic);
    if (!(c >= 1 && c <= kMaxCongress && id >= 1 && id <= kMaxId) || c != std::floor(c) ||
        id != std::floor(id)) {
      fail(t.file + ", line " + std::to_string(t.line[r]) + ": congress " + t.text(r, cc) + ", id " +
           t.text(r, ic) + " is not a congress (1-" + std::to_string(kMaxCongress) +
           ") and an identification number (1-" + std::to_string(kMaxId) + ")");
    }
    MemberInfo m;
    const auto field = [&](long col) {
      const std::string& v = col >= 0 ? t.text(r, to_size(col)) : std::string();
      return v == "NA" ? std::string() : v;
    };
    m.name = field(nc);
    m.state_abbrev = field(sc);
    m.party_name = field(pc);
    members_[{static_cast<int>(c), static_cast<int>(id)}] = std::move(m);
  }
}

void RollcallDescriptions::load(const std::filesystem::path& path) {
  rows_.clear();
  by_position_.clear();
  loaded_ = false;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  const CsvTable t = read_csv(path);
  const std::size_t cc = t.column("congress"), rc = t.column("rollcall");
  std::array<long, 4> col{};
  for (int q = 0; q < size_of(kColumns); ++q) {
    at0(col, q) = -1;
    for (std::size_t c = 0; c < t.header.size(); ++c)
      if (t.header[c] == at0(kColumns, q)) at0(col, q) = static_cast<long>(c);
  }
  bool chambers = false;
  for (const std::string& h : t.header) chambers = chambers || h == "chamber";
  std::map<int, int> seen;  // rows of each congress so far
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    const double c = t.number(r, cc), n = t.number(r, rc);
    if (!(c >= 1 && c <= kMaxCongress && n >= 1 && n <= 99999) || c != std::floor(c) || n != std::floor(n)) {
      fail(t.file + ", line " + std::to_string(t.line[r]) + ": congress " + t.text(r, cc) + ", roll call " +
           t.text(r, rc) + " is not a congress (1-" + std::to_string(kMaxCongress) +
           ") and a roll-call number (1-99999)");
    }
    std::array<std::string, 4> f;
    for (int q = 0; q < size_of(f); ++q) {
      const long k = at0(col, q);
      at0(f, q) = k >= 0 && !t.text(r, to_size(k)).empty() ? t.text(r, to_size(k)) : std::string("NA");
    }
    if (chambers) by_position_[{static_cast<int>(c), ++seen[static_cast<int>(c)]}] = {static_cast<int>(n), f};
    rows_[{static_cast<int>(c), static_cast<int>(n)}] = std::move(f);
  }
  loaded_ = true;
}

const std::array<std::string, 4>* RollcallDescriptions::find(int congress, int rollcall, int position) const {
  if (!by_position_.empty()) {
    const auto p = by_position_.find({congress, position});
    return p == by_position_.end() || p->second.first != rollcall ? nullptr : &p->second.second;
  }
  const auto it = rows_.find({congress, rollcall});
  return it == rows_.end() ? nullptr : &it->second;
}

const MemberInfo* MemberTable::find(int congress, int id) const {
  const auto it = members_.find({congress, id});
  return it == members_.end() ? nullptr : &it->second;
}

}  // namespace kestal
