// The kinds of bootstrap interval, by the names that `kestal bootstrap
// --interval` takes and that the merged files' column names carry, and the
// kind of the default columns (`dim1_lo`, `dim1_hi`, ..., `lo`, `hi`) that the
// figures, the summary and the report name in their legends.
#pragma once

#include <array>
#include <string_view>

namespace kestal {

enum class IntervalKind {
  kPercentile,  // the replicates' 2.5 % and 97.5 % percentiles
  kBasic,       // reflected about the estimate: 2 est - q(0.975), 2 est - q(0.025)
  kAligned,     // percentiles of the replicates mapped onto the run's centre and scale
};

inline constexpr std::array<IntervalKind, 3> kIntervalKinds{IntervalKind::kPercentile, IntervalKind::kBasic,
                                                            IntervalKind::kAligned};

// The kind of the default columns: the one place that chooses it.
inline constexpr IntervalKind kDefaultInterval = IntervalKind::kPercentile;

constexpr std::string_view interval_kind_name(IntervalKind k) {
  switch (k) {
    case IntervalKind::kPercentile:
      return "percentile";
    case IntervalKind::kBasic:
      return "basic";
    case IntervalKind::kAligned:
      return "aligned";
  }
  return "percentile";
}

}  // namespace kestal
