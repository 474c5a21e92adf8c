// The statistics of one estimate over the replicates of a merge: the standard
// deviation, the bias (the replicates' mean minus the estimate) and the
// interval of every kind; and the alignment of a replicate to the run.
//
// The kinds (tidy/interval_kind.hpp), over the n replicates that estimated
// the value, q(p) their p-percentile (R's quantile type 7):
//   percentile  q(0.025), q(0.975)
//   basic       2 est - q(0.975), 2 est - q(0.025): the replicates' shift
//               from the estimate taken to be the estimate's shift from the
//               truth, and removed
//   aligned     q(0.025), q(0.975) of the aligned replicates: per replicate
//               and dimension the least-squares map a + b x of its positions
//               onto the run's estimates over all legislator rows, applied
//               to its positions, its paths and its roll calls before the
//               percentiles (the weights left as they are). A shift of every position and midpoint together
//               leaves the likelihood as it is, so the centre of the space is
//               weakly identified and its scale trades against beta; the
//               alignment removes the replicates' drift of the common centre
//               and scale, and with it their spread of that centre and scale:
//               the intervals hold positions relative to the run's space.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "store/precision.hpp"
#include "tidy/interval_kind.hpp"

namespace kestal::boot {

// The kind named `name`; stops (exit 2) listing the kinds otherwise.
IntervalKind parse_interval_kind(const std::string& name);

// What a merge writes beyond its default columns.
struct MergeOptions {
  // --interval given: for every value its bias and the interval of every
  // kind in `kinds` other than the default, in columns of their own after
  // the default ones (the file's existing columns stay as they are).
  bool extended = false;
  std::vector<IntervalKind> kinds;  // each once, in the order given
  // --parties: bootstrap_parties.csv must be written (a run without two
  // parties stops); without it, it is written when the run has them.
  bool parties = false;

  // The kinds with columns of their own, each once, without the default.
  std::vector<IntervalKind> own_columns() const;
  // Whether any interval written needs the aligned replicates.
  bool needs_aligned() const;
};

struct ValueStats {
  int n = 0;  // the replicates that estimated the value
  double sd = std::nan(""), bias = std::nan("");
  std::array<double, kIntervalKinds.size()> lo{std::nan(""), std::nan(""), std::nan("")};
  std::array<double, kIntervalKinds.size()> hi{std::nan(""), std::nan(""), std::nan("")};
};

// The statistics of a value estimated at `estimate`, from its values in the
// replicates (in replicate order, NaN where not estimated) and, when not
// empty, the same values of the aligned replicates. The standard deviation
// has denominator n - 1 and is summed in double in replicate order.
ValueStats value_stats(double estimate, const std::vector<double>& values,
                       const std::vector<double>& aligned);

// The p-percentile of sorted values by linear interpolation between the
// order statistics (R's type 7).
double percentile(const std::vector<double>& sorted, double p);

// ",SD,LO,HI" with the default kind's interval.
std::string default_columns(const ValueStats& s);
// ",BIAS" and ",LO,HI" of each own kind; empty unless extended.
std::string extra_columns(const ValueStats& s, const MergeOptions& o);
// ",PREFIXbias,PREFIXbasic_lo,PREFIXbasic_hi,..." for the columns of
// extra_columns; empty unless extended.
std::string extra_header(const std::string& prefix, const MergeOptions& o);

// The least-squares map est = a + b x over the pairs where both are finite;
// NaN when fewer than two pairs or the x all equal.
struct Affine {
  double a = std::nan(""), b = std::nan("");
  double operator()(double x) const { return a + b * x; }
};
Affine fit_affine(const std::vector<double>& x, const std::vector<double>& est);

// A replicate aligned to the run, in the layouts of the merge: positions of
// row r at 2r + d, path coefficients at 8p + 4d + m (order 0 the constant),
// roll calls at 4j + 2d (spread) and 4j + 2d + 1 (midpoint).
struct Aligned {
  std::array<Affine, 2> map;
  std::vector<double> x, coef, rc;
};
// `est`: the run's positions (2r + d). Positions and midpoints go to
// a + b v, spreads and the path coefficients beyond order 0 to b v: the
// replicate's whole space mapped, so that its cutting lines and paths stay
// those of its positions.
Aligned align_replicate(int ns, const std::vector<double>& est, const std::vector<real>& x,
                        const std::vector<real>& coef, const std::vector<real>& rc);

}  // namespace kestal::boot
