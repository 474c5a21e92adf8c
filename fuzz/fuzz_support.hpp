// What the libFuzzer targets share: a scratch directory of their own (the
// working directory for the whole process, removed at exit), writing one
// input file, a check that aborts, and an input cut into its files.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestal::fuzz {

inline std::filesystem::path& scratch() {
  static std::filesystem::path dir;
  return dir;
}

inline void remove_scratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch(), ec);
}

// Makes a fresh temporary directory the working directory.
inline void enter_scratch() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kestal-fuzz-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  scratch() = tmpl;
  std::filesystem::current_path(scratch());
  std::atexit(remove_scratch);
}

inline void put(const char* name, std::string_view bytes) {
  std::FILE* fp = std::fopen(name, "wb");
  if (!fp) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), fp);
  std::fclose(fp);
}

inline void check(bool ok) {
  if (!ok) std::abort();
}

// The input's parts, separated by the record separator 0x1E, as n files
// (missing ones empty, extra ones dropped).
inline std::vector<std::string_view> split_parts(std::string_view all, std::size_t n) {
  std::vector<std::string_view> parts;
  for (std::size_t p = 0;;) {
    const std::size_t q = all.find('\x1e', p);
    parts.push_back(all.substr(p, q == std::string_view::npos ? std::string_view::npos : q - p));
    if (q == std::string_view::npos) break;
    p = q + 1;
  }
  parts.resize(n);
  return parts;
}

}  // namespace kestal::fuzz
