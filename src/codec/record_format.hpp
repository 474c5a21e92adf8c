// A named record layout: the layout a file's records are read with, the one
// they are written with (the same columns), and where each value field
// stands, so that messages name a field's columns from the layout itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/layout.hpp"

namespace kestal::codec {

// The columns of one field, 1-based: first..first+width-1.
struct Columns {
  int first = 0;
  int width = 0;
  int last() const { return first + width - 1; }
  // "columns 5-8", or "column 41" for a one-column field (the wording of the
  // record reader's messages).
  std::string text() const;
  // "5-8" (or "41").
  std::string range() const;
};

class RecordFormat {
 public:
  // `write_spec` empty: written with the layout it is read with. Both
  // layouts must give the same value fields the same columns.
  RecordFormat(std::string_view name, std::string_view read_spec, std::string_view write_spec = {});
  RecordFormat(const RecordFormat&) = delete;
  RecordFormat& operator=(const RecordFormat&) = delete;

  // The record's name in messages and documentation ("legislator record").
  const std::string& name() const { return name_; }
  const Layout& read_layout() const { return read_; }
  const Layout& write_layout() const { return write_; }
  // The value fields (Iw, Fw.d, Aw) in layout order, 0-based.
  int fields() const { return static_cast<int>(cols_.size()); }
  Columns columns(int field) const;
  // The field's text as found on `line` (without its line end); shorter than
  // the field, or empty, where the line is short.
  std::string_view text(std::string_view line, int field) const;
  // Replaces the columns of one field by `value` written under the field's
  // item of the write layout, padding a short line with blanks; a line end
  // ("\n", "\r\n") at the end of `line` is kept. The other columns stay as
  // they were.
  void put(std::string& line, int field, const OutValue& value) const;

 private:
  std::string name_;
  Layout read_, write_;
  std::vector<Columns> cols_;
  std::vector<Layout> single_;  // one-item layouts, one per distinct field item
  std::vector<int> single_of_;  // the one-item layout of each field
};

// The length of `line` without a line end ("\n", "\r\n" or a lone "\r").
std::size_t content_size(std::string_view line);

}  // namespace kestal::codec
