// A tidy CSV file being replaced, and the writers of the four files' rows
// into it. Internal to tidy/.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "records/atomic_output.hpp"
#include "store/store.hpp"
#include "tidy/tidy.hpp"

namespace kestal::tidy_detail {

// A CSV file being replaced (an AtomicOutput): its text goes to a temporary
// file in blocks;
// finish() writes the rest and closes it, and replace() renames it over the
// old file. Nothing that can fail happens in the destructor: it only
// removes a temporary file that was not renamed.
class CsvOut {
 public:
  CsvOut(const std::filesystem::path& dir, const std::string& name);
  CsvOut(const CsvOut&) = delete;
  CsvOut& operator=(const CsvOut&) = delete;
  ~CsvOut();
  // The text of the rows not yet written.
  std::string& text() { return buf_; }
  // After a row: a full block goes to the file.
  void row_done() {
    if (buf_.size() >= kBlock) drain();
  }
  // The rest of the text, on disk, and the temporary file closed.
  void finish();
  // The finished file replaces the old one.
  void replace();

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 16;

  void drain();
  [[noreturn]] void failed() const;

  AtomicOutput out_;
  std::string buf_;
};

// The header and the rows of each file (columns.cpp).
// The rows of the first three are formed by `workers` (the same bytes for
// any team).
void legislators_csv(CsvOut& out, const Store& s, const TidyCollector& t, Workers& workers);
void paths_csv(CsvOut& out, const Store& s, const TidyCollector& t, Workers& workers);
void rollcalls_csv(CsvOut& out, const Store& s, const TidyCollector& t, Workers& workers);
void fit_csv(CsvOut& out, const TidyCollector& t);

}  // namespace kestal::tidy_detail
