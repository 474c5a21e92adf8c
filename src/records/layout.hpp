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

}  // namespace kestal
