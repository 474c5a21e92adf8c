// The codec of the input: the records of the five input files
// (codec/input_records.hpp) and the control file (codec/control_file.hpp),
// each a named layout (codec/record_format.hpp) with a typed decode and
// encode. Include the one a file needs; this header includes all three.
#pragma once

#include "codec/control_file.hpp"
#include "codec/input_records.hpp"
#include "codec/record_format.hpp"
