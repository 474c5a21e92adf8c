// The files of a run by role, and the end of a run that stopped.
#pragma once

#include <string>
#include <string_view>

#include "records/files.hpp"
#include "records/stop.hpp"

namespace kestal {

// The files of a run, by role. Channel numbers in comments.
struct Files {
  OutFile console;   // standard output
  OutFile log;       // 21 run log KESTL21.DAT
  OutFile path;      // 26 legislator time-path file KESTL26.DAT
  OutFile rcest;     // 28 roll-call estimate file KESTL28.DAT
  OutFile tally;     // 29 roll-call tally file KESTL29.DAT
  OutFile start;     // 40 start-value file KESTL40.DAT
  OutFile rccoord;   // 30 roll-call coordinate result file (control line 2)
  OutFile legres;    // 24 legislator result file (control line 4)
  OutFile grad;      // 27 gradient trace file "fort.27", opened with the first fit's records
  std::string dir;   // the run's directory: result and input names are relative to it
  WarningSink warn;  // the run's warnings (standard error unless its caller holds them)

  // `name` as opened: relative names are taken in dir.
  std::string path_of(const std::string& name) const;
  // Flushes every open file and standard output. A file that cannot be
  // written stops the run (see OutFile).
  void flush_all();
  // Closes every result file (the console is flushed), each checked as it
  // closes: the end of a run that finishes.
  void close_all();
  // One record to the run log and the console (in that order).
  void both(std::string_view text);
};

// Ends a run that stopped: writes the stop's message to the console or to
// standard error, flushes every open file of the run and returns the exit
// status (2 when a file cannot be written on the way).
int finish_stopped(const Stop& s, Files& files);

// What a stop says on standard error, after "kestal: ": the message (a
// console stop's without its leading blanks), or for a signal
// "interrupted by SIGINT; the results hold what was finished before it".
// The run's record (run.json) keeps it as its "message".
std::string stop_text(const Stop& s);

// A hook for the tests that send a signal or start a second run at a known
// point: when the environment variable KESTAL_TEST_PAUSE is "POINT:FIFO"
// and `point` is POINT, opens the named pipe FIFO for reading (which waits
// for its writer, the test) and reads it to its end (the test closes it when
// it has done what it does at that point). Nothing otherwise.
void test_pause(std::string_view point);

}  // namespace kestal
