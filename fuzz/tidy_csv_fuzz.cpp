// libFuzzer target: the CSV reader of the figures and the tools on one file.
// A stop (which throws) ends the input; a table read must have as many
// fields in every row as in its header, a line for every row that never
// goes back, and every field must read as a number or stop with a message.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "records/records.hpp"
#include "tidy/tidy.hpp"

namespace {

using kestal::fuzz::check;
using kestal::fuzz::put;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kestal::fuzz::enter_scratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  put("t.csv", std::string_view(reinterpret_cast<const char*>(data), size));
  kestal::CsvTable t;
  try {
    t = kestal::read_csv("t.csv");
  } catch (const kestal::Stop& s) {
    check(!s.message.empty());
    return 0;
  }
  check(t.rows.size() == t.line.size());
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    check(t.rows[r].size() == t.header.size());
    // Lines count line feeds: a lone carriage return ends a record within one.
    check(t.line[r] >= 1 && (r == 0 || t.line[r] >= t.line[r - 1]));
    for (std::size_t c = 0; c < t.header.size(); ++c) {
      try {
        (void)t.number(r, c);
      } catch (const kestal::Stop& s) {
        check(!s.message.empty());
      }
    }
  }
  for (const std::string& name : t.header) {
    try {
      check(t.header[t.column(name)] == name);
    } catch (const kestal::Stop&) {
      std::abort();  // a name of the header is found
    }
  }
  return 0;
}
