// The program's run: start-up, loading, the passes, the time lines.
#pragma once

namespace kestal {

// Runs the whole program in the current directory; returns the exit status.
int run_program();

}  // namespace kestal
