// Extrapolation across passes (kestal run --accelerate). One pass is a map
// from every parameter of the model (the legislators' positions, the roll
// calls' midpoints and spreads, beta and the second-dimension weight) to new
// values. Its slow part is coupled: the spatial scale against beta, which
// the searches of single roll calls and legislators (each holding the
// others fixed, in steps of 0.01) can follow only a little at a time. A step
// along that drift reaches in a few evaluations what many passes would. The
// whole-matrix log-likelihood guards every step: a point is kept only when
// it fits better than the pass's own end.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "parallel/workers.hpp"
#include "store/precision.hpp"
#include "store/store.hpp"

namespace kestal {

// How the passes are extrapolated.
enum class Acceleration {
  kNone,     // every pass exactly as without --accelerate
  kSquarem,  // squared extrapolation over two passes (as used to accelerate EM)
  kScale,    // after every pass a doubling search along the drift of the scale and the weights
};

// The name of a method on the command line ("squarem", "scale"); kNone for any other.
Acceleration acceleration_named(const std::string& name);
const char* acceleration_name(Acceleration a);

// Every estimated parameter of the store, in double: positions of the rows
// of congresses nfirst..nlast (dimensions 1..ns), midpoints and spreads of
// the estimated roll calls of those congresses, then the second-dimension
// weight (two dimensions) and beta.
struct ParamPoint {
  std::vector<double> v;
};

// Where the parameters sit in a ParamPoint; built once per run.
class ParamLayout {
 public:
  explicit ParamLayout(const Store& st);
  ParamPoint read(const Store& st) const;
  // Writes p into the store as it stands (each value rounded to single).
  void write(Store& st, const ParamPoint& p) const;
  // An extrapolated point p kept where the model allows it, against the
  // pass's end `from`: a midpoint outside the unit circle onto it, a
  // position no further out than the unit circle unless `from` already was,
  // beta and the weight at least half their value at `from`.
  void constrain(ParamPoint& p, const ParamPoint& from) const;
  std::size_t size() const { return size_; }
  // The root mean square of the positions, midpoints and spreads of p.
  double spatial_scale(const ParamPoint& p) const;
  // p with every position, midpoint and spread times c, beta and the weight
  // moved by t times their move from `from` to p.
  ParamPoint scaled(const ParamPoint& p, const ParamPoint& from, double c, double t) const;

 private:
  int ns_ = 0;
  std::vector<int> rows_;       // rows of the range, in row order
  std::vector<int> rollcalls_;  // estimated roll calls of the range
  std::size_t size_ = 0;
};

// How far a step may go: 64 times the move of the passes it extends.
inline constexpr double kMaxDriftFactor = 64;
// Squared extrapolation: steps tried, each halfway back to the plain passes.
inline constexpr int kSquaremTries = 6;

// What an extrapolation did at the end of a pass.
struct StepTaken {
  bool accepted = false;  // and kept: the next pass starts from it
  double factor = 0;      // how far along the drift (1: the pass's own end)
  ext loglik = 0;         // the log-likelihood the next pass starts from
  int evaluations = 0;    // whole-matrix evaluations spent
};

// The extrapolation state of one run.
class Accelerator {
 public:
  Accelerator(Acceleration method, const Store& st);
  Acceleration method() const { return method_; }
  // At the start of a pass: the point the pass starts from.
  void begin_pass(const Store& st);
  // At the end of a pass whose whole-matrix log-likelihood is `loglik`:
  // extrapolates, evaluates with `workers`, and leaves in the store the point
  // the next pass starts from (the pass's own end when nothing fits better).
  StepTaken end_pass(Store& st, Workers& workers, int pass, ext loglik);
  const ParamLayout& layout() const { return layout_; }

 private:
  StepTaken squarem(Store& st, Workers& workers, ext loglik);
  StepTaken scale(Store& st, Workers& workers, ext loglik);
  Acceleration method_;
  ParamLayout layout_;
  ParamPoint start_;      // the start of the current pass
  ParamPoint cycle0_;     // squarem: the start of the cycle's first pass
  int cycle_passes_ = 0;  // squarem: passes of the current cycle ended
};

}  // namespace kestal
