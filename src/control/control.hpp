// The program's entry: the control file KESTALSTART.DAT, the files of the
// run, the run parameters, the clock, and the start-up of the data store.
#pragma once

#include <string>

#include "records/records.hpp"
#include "store/store.hpp"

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
  // The result files named on control lines 2 and 4, created with the fixed
  // ones by create_result_files() once the input has been loaded.
  std::string rccoord_name, legres_name;
};

// Opens the control file, reads and echoes the control lines, opens the
// input files, checks the result files (none may be an input file or another
// result file, each must be creatable) without creating any, reads the
// clock, the title, the run parameters and the starting weights into the
// store; w(1) = 1. The run log is kept in memory until create_result_files().
// Stops with a clear message on a missing file, a malformed line, a result
// file that would destroy a file or cannot be created, or a run parameter
// outside what the program can hold (ns not 1 or 2, nfirst outside 1-200,
// nlast above 200). File names are taken in files.dir. `control_path` is
// "KESTALSTART.DAT" in the program.
void startup(Store& st, Files& files, InputFiles& in, Clock& start,
             const std::string& control_path = "KESTALSTART.DAT");

// Creates (or replaces) the result files once the input is loaded: the run
// log, which receives the lines kept so far, then KESTL26, 28, 29, 40 and the
// files of control lines 2 and 4. (fort.27 is created with the first fit's
// records.)
void create_result_files(Files& files, const InputFiles& in);

// Start-up of the data store after the control file: the party table and
// the per-congress counts cleared (the driver builds the normal tables).
void init_store(Store& st);

}  // namespace kestal
