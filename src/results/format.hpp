// The formatters of the result files' fields, by the schema's types
// (results/schema.hpp): integers as std::to_string writes them, single
// precision as "%.9g", double as "%.17g", text as RFC 4180 and UTF-8 ask.
#pragma once

#include <string>
#include <string_view>

#include "store/precision.hpp"

namespace kestal {

// A single-precision value as "%.9g" (it reads back exactly); NA when not
// finite.
std::string csv_real(real v);
// A value the program holds in double (log-likelihood totals, proportions,
// standard errors) as "%.17g"; NA when not finite.
std::string csv_double(ext v);
// A text field: the bytes with trailing blanks removed, invalid UTF-8 (a
// character cut by its fixed-width field) replaced by U+FFFD, quoted as
// RFC 4180 asks when it holds a comma, a quote or a line end.
std::string csv_text(std::string_view s);

}  // namespace kestal
