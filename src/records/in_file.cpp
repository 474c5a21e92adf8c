// InFile: an input file read line by line, LF or CRLF line ends.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "records/files.hpp"
#include "records/stop.hpp"

namespace kestal {
namespace {

constexpr std::size_t kReadBlock = std::size_t{1} << 16;

}  // namespace

bool InFile::open(const std::string& path, const std::string& name) {
  if (fp_) std::fclose(fp_);
  fp_ = nullptr;
  line_no_ = 0;
  pos_ = len_ = 0;
  name_ = name.empty() ? path : name;
  std::FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return false;
  struct stat sb;
  if (fstat(fileno(fp), &sb) != 0 || S_ISDIR(sb.st_mode)) {  // a directory opens but cannot be read
    std::fclose(fp);
    return false;
  }
  fp_ = fp;
  return true;
}

bool InFile::next(std::string& line) {
  if (!fp_) return false;
  line.clear();
  bool any = false;  // a byte of this line was seen
  while (true) {
    if (pos_ == len_) {
      buf_.resize(kReadBlock);
      len_ = std::fread(buf_.data(), 1, buf_.size(), fp_);
      pos_ = 0;
      if (len_ == 0) {
        if (std::ferror(fp_)) {
          const int err = errno;
          fail("cannot read " + name_ + " after line " + std::to_string(line_no_) + ": " +
               std::strerror(err));
        }
        if (!any) return false;
        break;  // a last line without its line end
      }
    }
    any = true;
    const char* s = buf_.data() + pos_;
    const std::size_t avail = len_ - pos_;
    const char* nl = static_cast<const char*>(std::memchr(s, '\n', avail));
    const std::size_t take = nl ? static_cast<std::size_t>(nl - s) : avail;
    if (line.size() + take > kMaxLine) {
      fail(name_ + ", line " + std::to_string(line_no_ + 1) + ": the line is longer than " +
           std::to_string(kMaxLine) + " bytes, which no record needs (is it a text file?)");
    }
    line.append(s, take);
    pos_ += take;
    if (nl) {
      ++pos_;
      break;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++line_no_;
  return true;
}

InFile::~InFile() {
  if (fp_) std::fclose(fp_);
}

}  // namespace kestal
