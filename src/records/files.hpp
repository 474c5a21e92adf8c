// The files the program reads and writes line by line: a result file (or the
// console, or a buffer in memory), and an input file. A file that cannot be
// read or written stops the run (see records/stop.hpp).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "records/layout.hpp"
#include "records/stop.hpp"

namespace kestal {

// A result file (or the console, or an in-memory buffer for tests), written
// in place as the run goes: a stopped run keeps the records written so far
// (its run log says how far it got). close() is the commit: it writes what
// is left and reports a failure; the destructor only discards (a file never
// closed loses the text not yet written, and nothing is reported). The files
// that replace an earlier one whole go through AtomicOutput
// (records/atomic_output.hpp) instead.
class OutFile {
 public:
  OutFile() = default;
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  ~OutFile();
  // Creates or replaces the file `path`; false when it cannot be created.
  // Messages name the file `name` (by default the path).
  bool open(const std::string& path, const std::string& name = "");
  // Writes to standard output.
  void open_stdout();
  // Collects the text in memory (tests read it with text()).
  void open_memory();
  // Creates or replaces the file; the text collected in memory so far (after
  // open_memory()) becomes its first lines. False when it cannot be created.
  bool open_keeping_text(const std::string& path, const std::string& name = "");
  bool is_open() const { return mode_ != kClosed; }
  bool is_file() const { return mode_ == kFile; }
  // Writes one record: `text` plus a line end (a '\n' inside text separates
  // the lines of a multi-line record).
  void line(std::string_view text);
  // Writes bytes as they are (their own line ends).
  void write(std::string_view bytes);
  void flush();
  // Writes what is left and closes the file; a write error, also one the
  // system reports only at the close (a quota, a network file system),
  // stops the run (see fail()).
  void close();
  const std::string& text() const { return mem_; }
  const std::string& name() const { return name_; }
  // Where its own warning goes (the console's failure): standard error
  // unless set.
  void set_warnings(const WarningSink& sink) { warnings_ = sink; }

 private:
  // Writes the buffered text of a file (and flushes it to disk); stops the
  // run when the file cannot be written.
  void write_buffer(bool to_disk);
  // Standard output failed (a closed pipe, a full disk): says so once on
  // standard error; the console writes nothing more, the run goes on.
  void console_failed();
  bool broken_ = false;
  WarningSink warnings_;
  enum Mode { kClosed, kFile, kStdout, kMemory } mode_ = kClosed;
  std::FILE* fp_ = nullptr;
  std::string mem_;
  std::string name_;
};

// The longest line an input file may hold: far beyond any record (a
// legislator vote record has 3640 columns), short enough that a file without
// line ends (a device, a binary file) stops with a clear message instead of
// exhausting memory.
inline constexpr std::size_t kMaxLine = std::size_t{1} << 16;

// An input file read line by line; line ends LF or CRLF.
class InFile {
 public:
  InFile() = default;
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;
  // Opens `path` for reading; false when it does not exist or cannot be
  // read. Messages name the file `name` (by default the path).
  bool open(const std::string& path, const std::string& name = "");
  // Next line without its line end (a trailing '\r' removed); false at end.
  // A read error or a line longer than kMaxLine stops the run (see fail()).
  bool next(std::string& line);
  long line_no() const { return line_no_; }
  const std::string& name() const { return name_; }
  Where where() const { return Where{name_, line_no_}; }
  ~InFile();

 private:
  std::FILE* fp_ = nullptr;
  std::string name_;
  long line_no_ = 0;
  std::string buf_;  // read buffer: bytes buf_[pos_, len_) not yet returned
  std::size_t pos_ = 0, len_ = 0;
};

}  // namespace kestal
