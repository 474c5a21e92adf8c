/*
 * Works out where the value fields of a layout stand and uses that to read or replace one field of
 * a line. The constructor derives the columns from the read layout, requires the write layout to
 * match, and prepares a one-item layout for each distinct kind of field. After that columns()
 * serves text() and put(), which look the field up by number and leave any line end out of the
 * field. Misuse of a layout or field number ends the program, unlike a malformed input line.
 */
#include "codec/record_format.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace kestal::codec {

namespace {

[[noreturn]] void misuse(const std::string& name, const char* what) {
  std::fprintf(stderr, "kestal: record format \"%s\": %s\n", name.c_str(), what);
  std::abort();
}

// The columns of every value field of a one-line layout.
std::vector<Columns> value_columns(const Layout& layout, const std::string& name) {
  std::vector<Columns> cols;
  // Skips and literal text move the column on without adding a field: "(I3,1X,2I4)" gives columns
  // 1-3, 5-8 and 9-12.
  int col = 1;
  for (const LayoutItem& it : layout.items()) {
    switch (it.kind) {
      case LayoutItem::kSlash:
        misuse(name, "a record of the input files is one line");
      case LayoutItem::kSkip:
      case LayoutItem::kText:
        break;
      default:
        cols.push_back(Columns{col, it.width});
        break;
    }
    col += it.width;
  }
  return cols;
}

// The layout of one field: its edit item alone ("I5", "I2.2", "F7.3", "A1").
std::string item_spec(const LayoutItem& it) {
  // Any kind other than integer or real becomes 'A', so callers must pass value items only.
  std::string s(1, it.kind == LayoutItem::kInt ? 'I' : it.kind == LayoutItem::kReal ? 'F' : 'A');
  s += std::to_string(it.width);
  if (it.kind == LayoutItem::kReal || (it.kind == LayoutItem::kInt && it.digits > 0)) {
    s += '.';  // appended piece by piece: GCC 12 warns falsely on "." + std::string
    s += std::to_string(it.digits);
  }
  return s;
}

}  // namespace

std::string Columns::range() const {
  return width == 1 ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last());
}

std::string Columns::text() const { return (width == 1 ? "column " : "columns ") + range(); }

// Takes off at most one newline and then one carriage return, so "ab\r\n" and "ab\r" both give 2.
std::size_t content_size(std::string_view line) {
  std::size_t n = line.size();
  if (n > 0 && line[n - 1] == '\n') --n;
  if (n > 0 && line[n - 1] == '\r') --n;
  return n;
}

RecordFormat::RecordFormat(std::string_view name, std::string_view read_spec, std::string_view write_spec)
    : name_(name), read_(read_spec), write_(write_spec.empty() ? read_spec : write_spec) {
  cols_ = value_columns(read_, name_);
  // The sizes are compared first, so the lambda can index cols_ by the positions of the write
  // layout.
  if (value_columns(write_, name_).size() != cols_.size() || [&] {
        const std::vector<Columns> w = value_columns(write_, name_);
        for (std::size_t k = 0; k < w.size(); ++k)
          if (w[k].first != cols_[k].first || w[k].width != cols_[k].width) return true;
        return false;
      }())
    misuse(name_, "the read and write layouts give different columns");
  std::map<std::string, int> seen;
  const std::vector<LayoutItem>& items = write_.items();
  for (const LayoutItem& it : items) {
    if (it.kind != LayoutItem::kInt && it.kind != LayoutItem::kReal && it.kind != LayoutItem::kChar) continue;
    const std::string spec = item_spec(it);
    // When the item is already known, emplace keeps the old entry and its index. For I3, I4, I4
    // two layouts are built and single_of_ becomes 0, 1, 1, in step with cols_.
    const auto [at, added] = seen.emplace(spec, static_cast<int>(single_.size()));
    if (added) single_.emplace_back(spec);
    single_of_.push_back(at->second);
  }
}

Columns RecordFormat::columns(int field) const {
  if (field < 0 || field >= fields()) misuse(name_, "no such field");
  return cols_[static_cast<std::size_t>(field)];
}

std::string_view RecordFormat::text(std::string_view line, int field) const {
  const Columns c = columns(field);
  const std::size_t first = static_cast<std::size_t>(c.first - 1);
  line = line.substr(0, content_size(line));
  // substr would throw for a start beyond the end; a field that is cut off midway comes back
  // short.
  if (first >= line.size()) return {};
  return line.substr(first, static_cast<std::size_t>(c.width));
}

void RecordFormat::put(std::string& line, int field, const OutValue& value) const {
  const Columns c = columns(field);
  const std::string text =
      write_record(single_[static_cast<std::size_t>(single_of_[static_cast<std::size_t>(field)])],
                   std::span<const OutValue>(&value, 1));
  // The line end is set aside before padding, or it would end up among the columns. Putting 12
  // into columns 5-8 of "  1\n" pads to eight columns and gives "  1   12\n".
  const std::size_t n = content_size(line);
  const std::string end = line.substr(n);
  line.resize(n);
  const std::size_t first = static_cast<std::size_t>(c.first - 1), width = static_cast<std::size_t>(c.width);
  if (line.size() < first + width) line.resize(first + width, ' ');
  line.replace(first, width, text);
  line += end;
}

}  // namespace kestal::codec
