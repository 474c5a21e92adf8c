#include "driver/accelerate.hpp"

#include <algorithm>
#include <cmath>

#include "likelihood/likelihood.hpp"

namespace kestal {

Acceleration acceleration_named(const std::string& name) {
  if (name == "squarem") return Acceleration::kSquarem;
  if (name == "scale") return Acceleration::kScale;
  return Acceleration::kNone;
}

const char* acceleration_name(Acceleration a) {
  switch (a) {
    case Acceleration::kSquarem:
      return "squarem";
    case Acceleration::kScale:
      return "scale";
    case Acceleration::kNone:
      break;
  }
  return "none";
}

ParamLayout::ParamLayout(const Store& st) : ns_(st.ns) {
  for (int i = 1; i <= st.nlegtot; ++i)
    if (st.lcong(i) >= st.nfirst && st.lcong(i) <= st.nlast) rows_.push_back(i);
  for (int j = 1; j <= st.nrctot; ++j)
    if (st.rccong(j) >= st.nfirst && st.rccong(j) <= st.nlast && st.rcok(j) == 1) rollcalls_.push_back(j);
  size_ = (rows_.size() + 2 * rollcalls_.size()) * to_size(ns_) + (ns_ >= 2 ? 2 : 1);
}

ParamPoint ParamLayout::read(const Store& st) const {
  ParamPoint p;
  p.v.reserve(size_);
  for (const int i : rows_)
    for (int d = 1; d <= ns_; ++d) p.v.push_back(static_cast<double>(st.xleg(i, d)));
  for (const int j : rollcalls_)
    for (int d = 1; d <= ns_; ++d) {
      p.v.push_back(static_cast<double>(st.mid(j, d)));
      p.v.push_back(static_cast<double>(st.spr(j, d)));
    }
  if (ns_ >= 2) p.v.push_back(static_cast<double>(st.w(2)));
  p.v.push_back(static_cast<double>(st.w(ns_ + 1)));
  return p;
}

void ParamLayout::write(Store& st, const ParamPoint& p) const {
  std::size_t k = 0;
  for (const int i : rows_)
    for (int d = 1; d <= ns_; ++d) st.xleg(i, d) = sgl(p.v[k++]);
  for (const int j : rollcalls_)
    for (int d = 1; d <= ns_; ++d) {
      st.mid(j, d) = sgl(p.v[k++]);
      st.spr(j, d) = sgl(p.v[k++]);
    }
  if (ns_ >= 2) st.w(2) = sgl(p.v[k++]);
  st.w(ns_ + 1) = sgl(p.v[k++]);
}

void ParamLayout::constrain(ParamPoint& p, const ParamPoint& from) const {
  const std::size_t n = to_size(ns_);
  const auto sq = [n](const double* x) {
    double s = 0;
    for (std::size_t d = 0; d < n; ++d) s += x[d] * x[d];
    return s;
  };
  const auto scale_to = [n](double* x, double s2, double r2) {
    const double f = std::sqrt(r2 / s2);
    for (std::size_t d = 0; d < n; ++d) x[d] *= f;
  };
  std::size_t k = 0;
  // A position may leave the unit circle only as far as the pass itself put it.
  for (std::size_t r = 0; r < rows_.size(); ++r, k += n) {
    const double s2 = sq(&p.v[k]);
    const double r2 = std::max(1.0, sq(&from.v[k]));
    if (s2 > r2) scale_to(&p.v[k], s2, r2);
  }
  // Midpoints stay inside the unit circle, as the roll-call searches keep them.
  std::vector<double> m(n);
  for (std::size_t j = 0; j < rollcalls_.size(); ++j, k += 2 * n) {
    for (std::size_t d = 0; d < n; ++d) m[d] = p.v[k + 2 * d];
    const double s2 = sq(m.data());
    if (s2 > 1.0) {
      scale_to(m.data(), s2, 1.0);
      for (std::size_t d = 0; d < n; ++d) p.v[k + 2 * d] = m[d];
    }
  }
  // The weights keep their sign and at least half their size.
  for (; k < size_; ++k) p.v[k] = std::max(p.v[k], 0.5 * from.v[k]);
}

double ParamLayout::spatial_scale(const ParamPoint& p) const {
  const std::size_t n = size_ - (ns_ >= 2 ? 2 : 1);
  double s = 0;
  for (std::size_t k = 0; k < n; ++k) s += p.v[k] * p.v[k];
  return n > 0 ? std::sqrt(s / static_cast<double>(n)) : 0.0;
}

ParamPoint ParamLayout::scaled(const ParamPoint& p, const ParamPoint& from, double c, double t) const {
  ParamPoint q = p;
  const std::size_t n = size_ - (ns_ >= 2 ? 2 : 1);
  for (std::size_t k = 0; k < n; ++k) q.v[k] *= c;
  for (std::size_t k = n; k < size_; ++k) q.v[k] += t * (p.v[k] - from.v[k]);
  return q;
}

namespace {

ext loglik_at(Store& st, Workers& workers, const ParamLayout& layout, const ParamPoint& p) {
  layout.write(st, p);
  const LoglikFit fit = total_loglik(loglik_data(st), st.weights(), workers);
  fit.store_into(st);  // as every evaluation of the driver leaves its rows
  return fit.loglik;
}

}  // namespace

Accelerator::Accelerator(Acceleration method, const Store& st) : method_(method), layout_(st) {}

void Accelerator::begin_pass(const Store& st) { start_ = layout_.read(st); }

StepTaken Accelerator::end_pass(Store& st, Workers& workers, int pass, ext loglik) {
  StepTaken step;
  step.loglik = loglik;
  step.factor = 1;
  // Pass 1 replaces the roll calls' start values: its move is no drift.
  if (pass <= 1 || method_ == Acceleration::kNone) return step;
  return method_ == Acceleration::kScale ? scale(st, workers, loglik) : squarem(st, workers, loglik);
}

StepTaken Accelerator::scale(Store& st, Workers& workers, ext loglik) {
  StepTaken step;
  step.loglik = loglik;
  step.factor = 1;
  const ParamPoint end = layout_.read(st);
  const double s0 = layout_.spatial_scale(start_), s1 = layout_.spatial_scale(end);
  if (!(s0 > 0) || !(s1 > 0)) return step;
  const double rate = s1 / s0;  // the scale's change in the pass
  ParamPoint best = end;
  // t more passes' worth of the drift: the scale times rate^t, the weights
  // t times their move; t doubles while the fit improves.
  for (double t = 1; t <= kMaxDriftFactor; t *= 2) {
    ParamPoint p = layout_.scaled(end, start_, std::pow(rate, t), t);
    layout_.constrain(p, end);
    const ext l = loglik_at(st, workers, layout_, p);
    ++step.evaluations;
    if (!(l > step.loglik)) break;
    step.loglik = l;
    step.factor = 1 + t;
    step.accepted = true;
    best = std::move(p);
  }
  layout_.write(st, best);
  return step;
}

StepTaken Accelerator::squarem(Store& st, Workers& workers, ext loglik) {
  StepTaken step;
  step.loglik = loglik;
  step.factor = 1;
  if (cycle_passes_ == 0) {
    // The first pass of a cycle: remember where it started.
    cycle0_ = start_;
    cycle_passes_ = 1;
    return step;
  }
  cycle_passes_ = 0;
  // theta0 = cycle0_, theta1 = start_ (the first pass's end), theta2 = now.
  const ParamPoint theta2 = layout_.read(st);
  const ParamPoint& theta0 = cycle0_;
  const ParamPoint& theta1 = start_;
  double rr = 0, vv = 0;
  for (std::size_t k = 0; k < theta2.v.size(); ++k) {
    const double r = theta1.v[k] - theta0.v[k];
    const double v = theta2.v[k] - 2 * theta1.v[k] + theta0.v[k];
    rr += r * r;
    vv += v * v;
  }
  if (!(vv > 0)) return step;
  // The steplength of the third scheme, -|r| / |v|, at most kMaxDriftFactor.
  double alpha = std::max(-std::sqrt(rr / vv), -kMaxDriftFactor);
  for (int tries = 0; tries < kSquaremTries && alpha < -1; ++tries) {
    ParamPoint p = theta0;
    for (std::size_t k = 0; k < p.v.size(); ++k) {
      const double r = theta1.v[k] - theta0.v[k];
      const double v = theta2.v[k] - 2 * theta1.v[k] + theta0.v[k];
      p.v[k] = theta0.v[k] - 2 * alpha * r + alpha * alpha * v;
    }
    layout_.constrain(p, theta2);
    const ext l = loglik_at(st, workers, layout_, p);
    ++step.evaluations;
    if (l > loglik) {
      step.accepted = true;
      step.factor = -alpha;
      step.loglik = l;
      return step;
    }
    alpha = (alpha - 1) / 2;  // halfway back towards theta2
  }
  layout_.write(st, theta2);
  return step;
}

}  // namespace kestal
