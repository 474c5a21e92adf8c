#include "cli/cli.hpp"

int main(int argc, char** argv) { return kestal::cli_main(argc, argv); }
