#include "tidy/bootstrap_parties.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "records/records.hpp"
#include "results/table.hpp"
#include "tidy/tidy.hpp"

namespace kestal {

const PartyInterval* BootstrapParties::find(int congress, std::string_view party,
                                            std::string_view statistic) const {
  for (const PartyInterval& r : rows)
    if (r.congress == congress && r.party == party && r.statistic == statistic) return &r;
  return nullptr;
}

std::pair<int, int> BootstrapParties::pair() const {
  for (const PartyInterval& r : rows) {
    if (r.statistic.rfind("distance_", 0) != 0) continue;
    const std::size_t slash = r.party.find('/');
    if (slash == std::string::npos) break;
    return {std::atoi(r.party.substr(0, slash).c_str()), std::atoi(r.party.substr(slash + 1).c_str())};
  }
  return {0, 0};
}

void BootstrapParties::check(const PartyInterval& row, double value, const std::string& source) const {
  if (std::fabs(row.estimate - value) <= 1e-7 * std::max(1.0, std::fabs(value))) return;
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s of party %s in congress %d is %.6f, %s gives %.6f",
                row.statistic.c_str(), row.party.c_str(), row.congress, row.estimate, source.c_str(), value);
  fail(file + ", line " + std::to_string(row.line) + ": " + buf +
       ": the file is of other results (merge the bootstrap again: kestal bootstrap DIR --merge)");
}

BootstrapParties read_bootstrap_parties(const std::filesystem::path& path) {
  const results::ResultTable t = results::ResultTable::read(path, "bootstrap_parties.csv");
  BootstrapParties b;
  b.file = t.file();
  const results::Col cc = t.column("congress"), ch = t.column("chamber"), cp = t.column("party"),
                     cs = t.column("statistic"), ce = t.column("estimate"), csd = t.column("sd"),
                     cl = t.column("lo"), chi = t.column("hi"), cr = t.column("replicates");
  for (std::size_t r = 0; r < t.size(); ++r) {
    PartyInterval p;
    p.congress = t.integer_or(r, cc, 0);  // NA: the change over the run
    p.chamber = t.raw(r, ch);
    p.party = t.raw(r, cp);
    p.statistic = t.raw(r, cs);
    p.estimate = t.number(r, ce);
    p.sd = t.number(r, csd);
    p.lo = t.number(r, cl);
    p.hi = t.number(r, chi);
    p.replicates = t.integer(r, cr);
    p.line = t.line(r);
    b.replicates = std::max(b.replicates, p.replicates);
    b.rows.push_back(std::move(p));
  }
  return b;
}

std::optional<BootstrapParties> read_bootstrap_parties_in(const std::filesystem::path& dir) {
  std::error_code ec;
  const std::filesystem::path p = dir / "bootstrap_parties.csv";
  if (!std::filesystem::exists(p, ec)) return std::nullopt;
  return read_bootstrap_parties(p);
}

}  // namespace kestal
