// The files layer, by idea:
//   records/layout.hpp     the fixed-column layouts, the record reader and writer;
//   records/files.hpp      a result file and an input file, line by line;
//   records/stop.hpp       the one error type (Stop), stop(), fail(), warnings;
//   records/run_files.hpp  the files of a run by role, the end of a stopped run.
// Include the one a file needs; this header includes all four.
#pragma once

#include "records/files.hpp"
#include "records/layout.hpp"
#include "records/run_files.hpp"
#include "records/stop.hpp"
