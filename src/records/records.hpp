// Fixed-column records: one reader and one writer for every file, driven by
// layout strings in the compact notation "(I3,I5,4F7.3)".
//
// A layout is parsed once (construct a Layout, keep it, reuse it).
// Supported items: Iw, Iw.m, Fw.d, nX, Aw (nA1), quoted literal text ('...'),
// slash (new line), repeat counts on items ("4F7.3") and on groups
// ("4(I2.2,'.')"), with or without the outer parentheses ("10I5", "15F8.4").
//
// Reading (field rules of the input files):
//   * a field is exactly its columns wide; a short line reads as if padded
//     with blanks; a carriage return never belongs to a field;
//   * blanks inside a numeric field are ignored; an all-blank field is 0;
//   * an integer field holds an optional sign and digits;
//   * a real field under Fw.d holds an optional sign, digits, an optional
//     decimal point and an optional exponent (E, D, or a bare sign); without a
//     decimal point the last d digits of the mantissa are the fraction
//     (F8.4: "   12500" reads 1.25); the text is converted directly to the
//     nearest single-precision value;
//   * anything else is malformed (also an integer outside 32 bits or a real
//     beyond single precision): the run stops with the file, the line, the
//     columns and the text found, e.g.
//     LEGIS.DAT, line 17, columns 41-47: malformed real field "  1.x  "
//     (a one-column field is named "column 13"; a control byte of the text
//     is shown as \xNN). A field ends at its last column only: a NUL byte
//     in a numeric field is malformed like any other stray byte.
//
// Writing (output field rules):
//   * Iw right-aligned; Iw.m at least m digits, zero-padded;
//   * Fw.d rounded to d decimals from the exact binary value, ties to even
//     (as printf "%.*f"); a value that rounds to zero has no minus sign; a
//     value below 1 in magnitude keeps its leading zero unless the field would
//     overflow, then the zero is dropped (".500" in F4.3);
//   * a value that does not fit is w asterisks; a non-finite value too;
//   * Aw: the characters as given (a shorter string right-aligned, a longer
//     one cut to w);
//   * a line ends after its last value and any literal text that directly
//     follows it; trailing nX blanks are not written; "/" starts a new line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestal {

// One edit item of a parsed layout, after repeat counts are expanded.
struct LayoutItem {
  enum Kind : std::uint8_t { kInt, kReal, kChar, kSkip, kText, kSlash } kind;
  int width = 0;     // columns (Iw, Fw.d, Aw, nX)
  int digits = 0;    // d of Fw.d, m of Iw.m (0 when absent)
  std::string text;  // literal text of kText
};

class Layout {
 public:
  // Parses the layout string; a malformed layout is a programming error and
  // aborts with a message.
  explicit Layout(std::string_view spec);
  const std::vector<LayoutItem>& items() const { return items_; }
  const std::string& spec() const { return spec_; }
  // Number of value items (Iw, Fw.d, Aw) after expansion.
  int value_count() const { return value_count_; }

 private:
  std::string spec_;
  std::vector<LayoutItem> items_;
  int value_count_ = 0;
};

// ---- Reading ----

// Where a record came from, for error messages.
struct Where {
  std::string_view file;
  long line = 0;
};

// One field read from a record.
struct ReadField {
  LayoutItem::Kind kind;  // kInt, kReal or kChar
  int col = 0;            // first column (1-based)
  int width = 0;
  int i = 0;      // kInt
  float r = 0;    // kReal
  std::string a;  // kChar: exactly `width` characters (blank padded)
};

// Reads `line` (without its line end) under `layout` into `out` (cleared
// first; its capacity is reused). Only the first `max_fields` value fields
// are read when max_fields >= 0. Skips, literals and slashes take their
// columns but give no field. A malformed numeric field stops the run (see
// fail()) naming where.file, where.line, the columns and the text.
void read_record(const Layout& layout, std::string_view line, const Where& where, std::vector<ReadField>& out,
                 int max_fields = -1);

// ---- Writing ----

using OutValue = std::variant<long long, double, std::string_view>;

// Formats the values under the layout. Integers go to Iw, reals to Fw.d,
// strings to Aw; a string of n characters meeting an A1 item fills n
// consecutive A items (so "7A1" takes one 7-character state name). Lines of
// a multi-line record are separated by '\n'; no final line end.
std::string write_record(const Layout& layout, std::span<const OutValue> values);

inline std::string write_record(const Layout& layout, std::initializer_list<OutValue> values) {
  return write_record(layout, std::span<const OutValue>(values.begin(), values.size()));
}

// ---- Files ----

// A result file (or the console, or an in-memory buffer for tests).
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
  void flush();
  // Writes what is left and closes the file; a write error, also one the
  // system reports only at the close (a quota, a network file system),
  // stops the run (see fail()).
  void close();
  const std::string& text() const { return mem_; }
  const std::string& name() const { return name_; }

 private:
  // Writes the buffered text of a file (and flushes it to disk); stops the
  // run when the file cannot be written.
  void write_buffer(bool to_disk);
  // Standard output failed (a closed pipe, a full disk): says so once on
  // standard error; the console writes nothing more, the run goes on.
  void console_failed();
  bool broken_ = false;
  enum Mode { kClosed, kFile, kStdout, kMemory } mode_ = kClosed;
  std::FILE* fp_ = nullptr;
  std::string mem_;
  std::string name_;
};

// The files of a run, by role. Channel numbers in comments.
struct Files {
  OutFile console;  // standard output
  OutFile log;      // 21 run log KESTL21.DAT
  OutFile path;     // 26 legislator time-path file KESTL26.DAT
  OutFile rcest;    // 28 roll-call estimate file KESTL28.DAT
  OutFile tally;    // 29 roll-call tally file KESTL29.DAT
  OutFile start;    // 40 start-value file KESTL40.DAT
  OutFile rccoord;  // 30 roll-call coordinate result file (control line 2)
  OutFile legres;   // 24 legislator result file (control line 4)
  OutFile grad;     // 27 gradient trace file "fort.27", opened by the first plog call
  std::string dir;  // the run's directory: result and input names are relative to it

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

// The one way a run stops early. stop() and fail() throw it; the program's
// entry catches it, writes the message where it belongs, flushes the run's
// files and exits with `status`. Nothing below the entry calls exit, so a
// test, a second run in the same process or a worker thread survives a stop.
struct Stop {
  enum Kind : std::uint8_t {
    kConsole,      // the model's own messages (mismatches, " MAJOR ERROR"): the console, status 1
    kError,        // bad input or a failure of the file layer: standard error, status 2
    kInterrupted,  // SIGINT or SIGTERM, seen at a safe point: status 128 + the signal
  };
  Kind kind = kError;
  std::string message;
  // Set by the table lookup of a probit argument that is not a number: the
  // catcher appends the run's weights to the message.
  bool append_weights = false;
  int signal = 0;  // kInterrupted: the signal's number
  int status() const {
    if (kind == kInterrupted) return 128 + signal;
    return kind == kConsole ? 1 : 2;
  }
};

// Stop with a console message (the model's own messages: mismatches,
// " MAJOR ERROR"): the catcher writes `console_line` (if not empty) to the
// console and, after "kestal: ", to standard error, flushes every file and
// exits with status 1.
[[noreturn]] void stop(std::string_view console_line);

// Stop on an error of the file layer or bad input: the catcher writes
// "kestal: " and the message to standard error; when the run log is a file,
// its last line says that the run did not finish (" THE RUN DID NOT FINISH: "
// and the message); it flushes every file and exits with status 2.
[[noreturn]] void fail(std::string_view message);

// Ends a run that stopped: writes the stop's message to the console or to
// standard error, flushes every open file of the run and returns the exit
// status (2 when a file cannot be written on the way).
int finish_stopped(const Stop& s, Files& files);

// A hook for the tests that send a signal or start a second run at a known
// point: when the environment variable KESTAL_TEST_PAUSE is "POINT:FIFO"
// and `point` is POINT, opens the named pipe FIFO for reading (which waits
// for its writer, the test) and reads it to its end (the test closes it when
// it has done what it does at that point). Nothing otherwise.
void test_pause(std::string_view point);

// A warning on standard error ("kestal: warning: ..."); the run goes on.
// Inside a parallel task the warning is held with the task's results and
// written when the task's results are (see WarningCapture).
void warn(std::string_view message);

// While one lives on a thread, that thread's warnings are appended to `out`
// (one message each) instead of being written.
class WarningCapture {
 public:
  explicit WarningCapture(std::vector<std::string>& out);
  ~WarningCapture();
  WarningCapture(const WarningCapture&) = delete;
  WarningCapture& operator=(const WarningCapture&) = delete;

 private:
  std::vector<std::string>* previous_;
};

// Writes a warning held by a WarningCapture.
void write_warning(std::string_view message);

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
