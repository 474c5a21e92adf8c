// Layout: parses the compact record notation once into a flat list of items.
//
// Grammar (blanks outside quotes are ignored):
//   list  := elem { [","] elem }      -- commas separate items; "/" needs none
//   elem  := "/" | [n] "/" | quoted | [n] edit | [n] "(" list ")"
//   edit  := "I" w ["." m] | "F" w "." d | "A" w | "X"   (nX: n is the width)
// Repeat counts are expanded, so items() holds one entry per field.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/layout.hpp"

namespace kestal {
namespace {

// Widths and counts beyond these are certainly typing mistakes in a layout.
constexpr int kMaxNumber = 100000;
constexpr int kMaxDecimals = 60;  // keeps the Fw.d formatting buffer bounded
constexpr std::size_t kMaxItems = 1000000;

class LayoutParser {
 public:
  explicit LayoutParser(std::string_view s) : s_(s) {}

  std::vector<LayoutItem> parse() {
    std::vector<LayoutItem> items;
    parse_list(items, 0);
    skip_blanks();
    if (pos_ != s_.size()) bad("unexpected character");
    return items;
  }

 private:
  [[noreturn]] void bad(const char* what) const {
    std::fprintf(stderr, "kestal: malformed layout \"%.*s\" at position %zu: %s\n",
                 static_cast<int>(s_.size()), s_.data(), pos_ + 1, what);
    std::abort();
  }

  void skip_blanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }

  char peek() {
    skip_blanks();
    return pos_ < s_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(s_[pos_]))) : '\0';
  }

  bool at_digit() {
    skip_blanks();
    return pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]));
  }

  int number() {
    if (!at_digit()) bad("number expected");
    long v = 0;
    while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
      v = v * 10 + (s_[pos_] - '0');
      if (v > kMaxNumber) bad("number too large");
      ++pos_;
    }
    return static_cast<int>(v);
  }

  static void append(std::vector<LayoutItem>& out, const std::vector<LayoutItem>& part, int repeat) {
    for (int r = 0; r < repeat; ++r) out.insert(out.end(), part.begin(), part.end());
  }

  void check_size(const std::vector<LayoutItem>& items) const {
    if (items.size() > kMaxItems) bad("layout expands to too many items");
  }

  // Parses items until ")" or the end of the text (the ")" is not consumed).
  void parse_list(std::vector<LayoutItem>& out, int depth) {
    bool need_sep = false;  // an item was just read: next must be "," "/" ")" or end
    bool comma_ok = false;  // an item or a slash was just read
    bool after_comma = false;
    for (;;) {
      const char c = peek();
      if (c == '\0' || c == ')') {
        if (after_comma) bad("item expected after comma");
        return;
      }
      if (c == ',') {
        if (!comma_ok) bad("unexpected comma");
        ++pos_;
        need_sep = false;
        comma_ok = false;
        after_comma = true;
        continue;
      }
      if (need_sep && c != '/') bad("comma expected");
      after_comma = false;
      if (c == '\'' || c == '"') {
        out.push_back(literal());
        need_sep = true;
        comma_ok = true;
        continue;
      }
      int repeat = 1;
      if (at_digit()) {
        repeat = number();
        if (repeat == 0) bad("zero repeat count");
      }
      const char k = peek();
      if (k == '/') {
        ++pos_;
        for (int r = 0; r < repeat; ++r) out.push_back(LayoutItem{LayoutItem::kSlash, 0, 0, {}});
        need_sep = false;  // a slash separates by itself; a comma after it is optional
        comma_ok = true;
        check_size(out);
        continue;
      }
      if (k == '(') {
        ++pos_;
        std::vector<LayoutItem> group;
        parse_list(group, depth + 1);
        if (peek() != ')') bad("\")\" expected");
        ++pos_;
        append(out, group, repeat);
      } else if (k == 'X') {
        ++pos_;
        out.push_back(LayoutItem{LayoutItem::kSkip, repeat, 0, {}});
      } else if (k == 'I' || k == 'F' || k == 'A') {
        ++pos_;
        LayoutItem it{LayoutItem::kInt, 0, 0, {}};
        it.kind = k == 'I' ? LayoutItem::kInt : k == 'F' ? LayoutItem::kReal : LayoutItem::kChar;
        it.width = number();
        if (it.width == 0) bad("zero field width");
        if (k == 'F' || (k == 'I' && peek() == '.')) {
          if (peek() != '.') bad("\".d\" expected after Fw");
          ++pos_;
          it.digits = number();
          if (k == 'F' && it.digits > kMaxDecimals) bad("too many decimals");
          if (k == 'F' && it.digits >= it.width) bad("decimals do not fit the width");
          if (k == 'I' && it.digits > it.width) bad("minimum digits exceed the width");
        }
        append(out, {it}, repeat);
      } else {
        bad("edit item expected");
      }
      check_size(out);
      need_sep = true;
      comma_ok = true;
    }
  }

  LayoutItem literal() {
    const char q = s_[pos_++];
    LayoutItem it{LayoutItem::kText, 0, 0, {}};
    for (;;) {
      if (pos_ >= s_.size()) bad("unterminated quoted text");
      const char c = s_[pos_++];
      if (c == q) {
        if (pos_ < s_.size() && s_[pos_] == q) {  // doubled quote stands for one
          it.text += q;
          ++pos_;
          continue;
        }
        break;
      }
      it.text += c;
    }
    it.width = static_cast<int>(it.text.size());
    return it;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

}  // namespace

Layout::Layout(std::string_view spec) : spec_(spec) {
  items_ = LayoutParser(spec_).parse();
  for (const LayoutItem& it : items_) {
    if (it.kind == LayoutItem::kInt || it.kind == LayoutItem::kReal || it.kind == LayoutItem::kChar)
      ++value_count_;
  }
}

}  // namespace kestal
