// kestal-simulate: see simulate.hpp and --help.
#include <cstdio>

#include "simulate/simulate.hpp"

int main(int argc, char** argv) {
  using namespace kestal::sim;
  const Options opt = parse_options(argc, argv);
  // Tested before anything is drawn, because --help makes parse_options return early, without the
  // start-value fallbacks or the combined size checks.
  if (opt.help) {
    std::fputs(help_text().c_str(), stdout);
    return 0;
  }
  const Legislature leg = draw_legislature(opt);
  return write_files(opt, leg) ? 0 : 1;
}
