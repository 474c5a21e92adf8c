// DIR/members.csv read back: the names, state abbreviations and party names
// of the members, by congress and id.
#include <cmath>

#include "records/stop.hpp"
#include "results/table.hpp"
#include "store/arrays.hpp"
#include "tidy/tidy.hpp"

namespace kestal {

void MemberTable::load(const std::filesystem::path& path) {
  members_.clear();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  const results::ResultTable t = results::ResultTable::read(path, "members.csv");
  const results::Col cc = t.column("congress"), ic = t.column("id");
  const results::Col nc = t.optional("name"), sc = t.optional("state_abbrev"), pc = t.optional("party_name"),
                     chc = t.optional("chamber");
  for (std::size_t r = 0; r < t.size(); ++r) {
    const double c = t.number(r, cc), id = t.number(r, ic);
    if (!(c >= 1 && c <= kMaxCongress && id >= 1 && id <= kMaxId) || c != std::floor(c) ||
        id != std::floor(id)) {
      fail(t.file() + ", line " + std::to_string(t.line(r)) + ": congress " + t.raw(r, cc) + ", id " +
           t.raw(r, ic) + " is not a congress (1-" + std::to_string(kMaxCongress) +
           ") and an identification number (1-" + std::to_string(kMaxId) + ")");
    }
    MemberInfo m;
    m.name = t.text(r, nc);
    m.state_abbrev = t.text(r, sc);
    m.party_name = t.text(r, pc);
    m.chamber = t.text(r, chc);
    members_[{static_cast<int>(c), static_cast<int>(id)}] = std::move(m);
  }
}

void RollcallDescriptions::load(const std::filesystem::path& path) {
  rows_.clear();
  by_position_.clear();
  loaded_ = false;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  const results::ResultTable t = results::ResultTable::read(path, "rollcall_info.csv");
  const results::Col cc = t.column("congress"), rc = t.column("rollcall"), chc = t.optional("chamber");
  std::array<results::Col, 4> col{};
  for (int q = 0; q < size_of(kColumns); ++q) at0(col, q) = t.optional(at0(kColumns, q));
  std::map<int, int> seen;  // rows of each congress so far
  for (std::size_t r = 0; r < t.size(); ++r) {
    const double c = t.number(r, cc), n = t.number(r, rc);
    if (!(c >= 1 && c <= kMaxCongress && n >= 1 && n <= 99999) || c != std::floor(c) || n != std::floor(n)) {
      fail(t.file() + ", line " + std::to_string(t.line(r)) + ": congress " + t.raw(r, cc) + ", roll call " +
           t.raw(r, rc) + " is not a congress (1-" + std::to_string(kMaxCongress) +
           ") and a roll-call number (1-99999)");
    }
    std::array<std::string, 4> f;
    for (int q = 0; q < size_of(f); ++q) {
      const std::string v = t.text(r, at0(col, q));  // NA and an empty field: unknown
      at0(f, q) = v.empty() ? std::string("NA") : v;
    }
    if (chc.present())
      by_position_[{static_cast<int>(c), ++seen[static_cast<int>(c)]}] = {static_cast<int>(n), f,
                                                                          t.text(r, chc)};
    rows_[{static_cast<int>(c), static_cast<int>(n)}] = std::move(f);
  }
  loaded_ = true;
}

const std::array<std::string, 4>* RollcallDescriptions::find(int congress, int rollcall, int position) const {
  if (!by_position_.empty()) {
    const auto p = by_position_.find({congress, position});
    return p == by_position_.end() || p->second.rollcall != rollcall ? nullptr : &p->second.fields;
  }
  const auto it = rows_.find({congress, rollcall});
  return it == rows_.end() ? nullptr : &it->second;
}

std::string_view RollcallDescriptions::chamber(int congress, int rollcall, int position) const {
  const auto p = by_position_.find({congress, position});
  return p == by_position_.end() || p->second.rollcall != rollcall ? std::string_view()
                                                                   : std::string_view(p->second.chamber);
}

const MemberInfo* MemberTable::find(int congress, int id) const {
  const auto it = members_.find({congress, id});
  return it == members_.end() ? nullptr : &it->second;
}

}  // namespace kestal
