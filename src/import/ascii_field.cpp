// Names and state names folded to ASCII through glibc's iconv with
// transliteration, so that a multi-byte character never shifts a column.
#include <iconv.h>
#include <locale.h>

#include <cerrno>

#include "import/import.hpp"

namespace kestal::import {

namespace {

// Transliteration follows the character type of the current locale; the
// conversion runs under a UTF-8 locale of this thread alone, so the
// process's locale is left as it is.
class Utf8Locale {
 public:
  Utf8Locale() {
    loc_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (loc_) old_ = uselocale(loc_);
  }
  ~Utf8Locale() {
    if (loc_) {
      uselocale(old_);
      freelocale(loc_);
    }
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  locale_t loc_ = static_cast<locale_t>(0);
  locale_t old_ = static_cast<locale_t>(0);
};

std::string fold_ascii(const std::string& text) {
  bool plain = true;
  for (const char c : text) plain = plain && static_cast<unsigned char>(c) < 0x80;
  std::string out;
  if (!plain) {
    Utf8Locale utf8;
    iconv_t cd = iconv_open("ASCII//TRANSLIT", "UTF-8");
    // (iconv_t)-1 is how iconv_open reports a failure: the cast is its API.
    if (cd == reinterpret_cast<iconv_t>(-1))  // NOLINT(performance-no-int-to-ptr)
      throw ImportError("iconv cannot convert UTF-8 to ASCII");
    std::string in = text;
    char* ip = in.data();
    std::size_t il = in.size();
    char buf[256];
    while (il > 0) {
      char* op = buf;
      std::size_t ol = sizeof buf;
      const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
      out.append(buf, static_cast<std::size_t>(op - buf));
      if (r == static_cast<std::size_t>(-1)) {
        if (errno == E2BIG) continue;
        // Not UTF-8 here, or nothing to transliterate to: one '?' for the byte.
        out += '?';
        ++ip;
        --il;
        // Skip the continuation bytes of the character.
        while (il > 0 && (static_cast<unsigned char>(*ip) & 0xC0) == 0x80) {
          ++ip;
          --il;
        }
      }
    }
    iconv_close(cd);
  } else {
    out = text;
  }
  // Control characters would break a record: blank them.
  for (char& ch : out)
    if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F) ch = ' ';
  return out;
}

}  // namespace

std::string ascii_field(const std::string& text, std::size_t width) {
  std::string s = fold_ascii(text);
  s.resize(width, ' ');
  return s;
}

}  // namespace kestal::import
