// bootstrap_parties.csv read back, for the summary, the figures and the
// report: the parties' medians of each congress, the distance between the
// two largest parties' medians and its change, with their bootstrap spread
// and interval (the default kind, tidy/interval_kind.hpp).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestal {

struct PartyInterval {
  int congress = 0;  // 0: the whole run (NA in the file: the change)
  std::string chamber, party, statistic;
  double estimate = 0, sd = 0, lo = 0, hi = 0;
  int replicates = 0;
  long line = 0;  // in the file, for messages
};

struct BootstrapParties {
  std::string file;
  std::vector<PartyInterval> rows;
  int replicates = 0;  // the most of any row
  // The row of `statistic` ("median_dim1", "distance_dim1", "change_dim1",
  // ...) of `party` in `congress` (0: the change), or null.
  const PartyInterval* find(int congress, std::string_view party, std::string_view statistic) const;
  // The codes of the distance's two parties ("FIRST/SECOND"); 0, 0 when the
  // file has no distance.
  std::pair<int, int> pair() const;
  // Stops (exit 2) when `row`'s estimate is not `value` as `source` gives it
  // (the file is then of other results than those beside it).
  void check(const PartyInterval& row, double value, const std::string& source) const;
};

// Reads the file; a missing column or a field that is not a number stops
// (exit 2) naming the file, the line and the column.
BootstrapParties read_bootstrap_parties(const std::filesystem::path& path);
// The same when DIR/bootstrap_parties.csv exists.
std::optional<BootstrapParties> read_bootstrap_parties_in(const std::filesystem::path& dir);

}  // namespace kestal
