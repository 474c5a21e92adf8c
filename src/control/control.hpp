// The program's entry: the control file KESTALSTART.DAT, the files of the
// run, the run parameters, the clock, and the start-up of the data store.
#pragma once

#include <string>

#include "records/records.hpp"

namespace kestal {

// Time of day: hour, minute, second, hundredths (milliseconds / 10, truncated).
struct Clock {
  int hour = 0, minute = 0, second = 0, hundredth = 0;
};

// The platform clock (local time of day).
Clock gettim();

// The five input files, opened at start and read by the loaders.
struct InputFiles {
  InFile rcstart;   // channel 1: roll-call start-coordinate file (control line 1)
  InFile legfile;   // channel 20: legislator file (control line 3)
  InFile congress;  // channel 22: congress table file (control line 5)
  InFile legvotes;  // channel 23: legislator vote file (control line 6)
  InFile rcvotes;   // channel 25: roll-call vote file (control line 7)
};

// Opens the control file and the result files, reads and echoes the control
// lines, opens the named files, reads the clock, the title, the run
// parameters and the starting weights into the store; w(1) = 1. Stops with a
// clear message on a missing file, a malformed line or a run parameter
// outside what the program can hold (ns not 1 or 2, nfirst outside 1-200,
// nlast above 200). `control_path` is "KESTALSTART.DAT" in the program.
void startup(InputFiles& in, Clock& start, const std::string& control_path = "KESTALSTART.DAT");

// Start-up of the data store after the control file: the party table, the
// normal tables, the per-congress counts cleared.
void init_store();

}  // namespace kestal
