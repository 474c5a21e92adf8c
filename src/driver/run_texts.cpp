#include "driver/run_texts.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kestal {

std::string tolerance_text(double t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", t);
  return buf;
}

std::optional<std::string> parse_run_texts(const RunTexts& texts, bool converge_given, bool accelerate_given,
                                           RunOptions& opt) {
  if (converge_given) {
    if (texts.converge.empty()) {
      opt.converge = kDefaultTolerance;
    } else {
      const char* b = texts.converge.c_str();
      char* e = nullptr;
      const double t = std::strtod(b, &e);
      if (e == b || *e != '\0' || !std::isfinite(t) || !(t > 0) || t > 0.5)
        return "--converge: \"" + texts.converge +
               "\" is not a tolerance: give a number greater than 0 and at most 0.5 (default " +
               tolerance_text(kDefaultTolerance) + ")";
      opt.converge = t;
    }
  }
  if (accelerate_given) {
    if (!converge_given)
      return "--accelerate needs --converge: an accelerated run stops at its verdict (e.g. --converge "
             "--accelerate)";
    const std::string list = texts.accelerate.empty() ? std::string(kDefaultAcceleration) : texts.accelerate;
    std::size_t at = 0;
    while (at <= list.size()) {
      const std::size_t comma = std::min(list.find(',', at), list.size());
      const std::string name = list.substr(at, comma - at);
      if (name == "weights") {
        opt.refine_weights = true;
      } else if (name == "slopes") {
        opt.keep_orders = true;
      } else if (acceleration_named(name) != Acceleration::kNone && opt.accelerate == Acceleration::kNone) {
        opt.accelerate = acceleration_named(name);
      } else {
        return "--accelerate: \"" + list +
               "\" is not a list of methods: give squarem or scale (one of them), weights, slopes, "
               "comma-separated";
      }
      at = comma + 1;
    }
  }
  return std::nullopt;
}

std::string acceleration_text(const RunOptions& opt) {
  std::vector<std::string> methods;
  if (opt.accelerate != Acceleration::kNone) methods.emplace_back(acceleration_name(opt.accelerate));
  if (opt.refine_weights) methods.emplace_back("weights");
  if (opt.keep_orders) methods.emplace_back("slopes");
  std::string text;
  for (const std::string& m : methods) text += (text.empty() ? "" : ",") + m;
  return text;
}

}  // namespace kestal
