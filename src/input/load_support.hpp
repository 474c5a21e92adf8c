// What the three loaders share: where a record stands, the count of records
// left, the check of a record's congress.
#pragma once

#include <string>

#include "codec/record_format.hpp"
#include "input/input.hpp"
#include "store/store.hpp"

namespace kestal::loading {

// "FILE, line N" of the record just read.
std::string at(const InFile& f);

// Counts the records left in a file (after the other file of its pair ran out).
long remaining_records(InFile& f);

// The congress of a record must lie in 1..200, be described by the congress
// table, and not go back to an earlier congress (each congress's records
// stand together, congresses ascending); `cols` are its columns.
void check_congress(const Store& st, const InFile& f, int c, int prev, const codec::Columns& cols);

}  // namespace kestal::loading
