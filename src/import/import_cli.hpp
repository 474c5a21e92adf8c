// The `import` and `start` subcommands of the kestal command line.
#pragma once

#include <CLI/CLI.hpp>

namespace kestal::import {

// Exit status of bad input or usage.
inline constexpr int kBadInput = 2;

}  // namespace kestal::import

namespace kestal {

// Registers `import` and `start` on `app` with their options and callbacks.
// A callback that meets bad input prints "kestal: MESSAGE" on standard error
// and throws CLI::RuntimeError(2); the caller's usual
// `try { app.parse(...) } catch (const CLI::ParseError& e) { return app.exit(e); }`
// then returns 2.
void add_import_commands(CLI::App& app);

}  // namespace kestal
