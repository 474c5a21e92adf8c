// The files the browser report inlines, built into the program (see
// cmake/webreport_assets.cmake): the chart libraries Vega, Vega-Lite and
// vega-embed as installed in web/node_modules, their licences, and the glue
// script web/report.js.
#pragma once

#include <string_view>

namespace kestal::webreport {

struct Assets {
  bool libraries = false;  // the three libraries were installed when kestal was built
  std::string_view vega, vega_lite, vega_embed;
  std::string_view licences;  // the licence texts of the installed packages
  std::string_view glue;      // web/report.js
};

const Assets& assets();

}  // namespace kestal::webreport
