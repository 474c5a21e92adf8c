#include <cstring>

#include "driver/driver.hpp"
#include "import/import_cli.hpp"

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "import") == 0 || std::strcmp(argv[1], "start") == 0)) {
    CLI::App app{"kestal: dynamic spatial model of roll-call voting"};
    app.require_subcommand(1);
    kestal::add_import_commands(app);
    try {
      app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
      const int status = app.exit(e);
      return status == 0 ? 0 : kestal::import::kBadInput;
    }
    return 0;
  }
  return kestal::run_program();
}
