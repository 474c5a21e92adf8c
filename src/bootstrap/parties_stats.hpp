// Polarization with intervals: the parties' statistics of a set of
// positions, for the run's estimates and for every replicate alike, and
// bootstrap_parties.csv.
//
// The statistics, in this order: per congress (ascending) each party's
// median of each dimension (`median_dim1`, `median_dim2`; parties by code),
// then the distance between the medians of the two largest parties
// (`distance_dim1`, ...; party "FIRST/SECOND"), where both have members;
// last the change of that distance from the first congress with a distance
// to the last (`change_dim1`, ...; congress NA), of each replicate from its
// own distances. The two largest parties have the most legislator-congress
// rows of the run (ties: the smaller code), as in the `parties` figure.
#pragma once

#include <string>
#include <vector>

#include "bootstrap/bootstrap.hpp"
#include "bootstrap/intervals.hpp"

namespace kestal::boot {

struct PartyStat {
  int congress = 0;  // 0: the whole run (the change)
  std::string party;
  std::string statistic;
};

class PartyStats {
 public:
  // The statistics of the run's rows, in `ns` dimensions.
  PartyStats(const Fitted& f, int ns);
  // Whether the run has two parties (two party codes among its rows).
  bool has_parties() const { return second_ != first_; }
  const std::vector<PartyStat>& stats() const { return stats_; }
  // The statistics of positions `x` (row r, dimension d at 2r + d; NaN where
  // not estimated), in the order of stats(); NaN where a party has no
  // position in a congress.
  std::vector<double> values(const std::vector<double>& x) const;
  int first() const { return first_; }
  int second() const { return second_; }

 private:
  struct Op {
    enum What { kMedian, kDistance, kChange } what = kMedian;
    std::size_t group = 0, dim = 0;  // kMedian: the rows of `group`, dimension `dim`
    std::size_t a = 0, b = 0;        // kDistance: |v[a] - v[b]|; kChange: v[b] - v[a]
  };
  std::vector<std::vector<std::size_t>> groups_;  // rows of each (congress, party)
  std::vector<PartyStat> stats_;
  std::vector<Op> ops_;
  int first_ = 0, second_ = 0;
};

// The chamber that the run's title (line 8 of the control file) names:
// "House" or "Senate" when it holds one of the two words (in any case) and
// not the other, else "NA".
std::string chamber_of(const Control& c);

// bootstrap_parties.csv: congress, chamber, party, statistic, estimate, sd,
// lo, hi, replicates (and, when extended, bias and the own kinds' lo and hi).
// `x`: the positions of each replicate (empty: it estimated nothing);
// `aligned`: of each aligned replicate (empty when not needed).
std::string parties_csv(const FittedRun& run, const PartyStats& ps, const std::vector<std::vector<double>>& x,
                        const std::vector<std::vector<double>>& aligned, const MergeOptions& o);

}  // namespace kestal::boot
