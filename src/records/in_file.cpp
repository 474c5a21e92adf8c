// InFile: an input file read line by line, LF or CRLF line ends.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/records.hpp"

namespace kestal {

bool InFile::open(const std::string& path, const std::string& name) {
  if (fp_) std::fclose(fp_);
  fp_ = nullptr;
  line_no_ = 0;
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
  const ssize_t n = getline(&buf_, &cap_, fp_);
  if (n < 0) {
    if (std::ferror(fp_)) fail("cannot read " + name_ + " after line " + std::to_string(line_no_));
    return false;
  }
  std::size_t len = static_cast<std::size_t>(n);
  if (len > 0 && buf_[len - 1] == '\n') --len;
  if (len > 0 && buf_[len - 1] == '\r') --len;
  line.assign(buf_, len);
  ++line_no_;
  return true;
}

InFile::~InFile() {
  if (fp_) std::fclose(fp_);
  std::free(buf_);
}

}  // namespace kestal
