#include "bootstrap/replicate_file.hpp"

#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "records/records.hpp"
#include "store/arrays.hpp"

namespace kestal::boot {

namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader = "kestal bootstrap replicate";
// Beyond this size the file is compressed.
constexpr std::size_t kCompressAbove = 256 * 1024;

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> f;
  std::size_t at = 0;
  while (true) {
    const std::size_t comma = line.find(',', at);
    f.push_back(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return f;
}

// Reads the lines of a plain or gzip-compressed file (zlib reads both).
std::vector<std::string> read_gz_lines(const fs::path& p) {
  gzFile g = gzopen(p.c_str(), "rb");
  if (g == nullptr) fail("cannot open " + p.string() + ": " + std::strerror(errno));
  std::string text;
  char buf[1 << 16];
  int n = 0;
  while ((n = gzread(g, buf, sizeof buf)) > 0) text.append(buf, to_size(n));
  int err = 0;
  const char* msg = gzerror(g, &err);
  const std::string message = msg != nullptr ? msg : "";
  gzclose(g);
  if (n < 0 || (err != Z_OK && err != Z_BUF_ERROR)) fail("cannot read " + p.string() + ": " + message);
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return lines;
}

long long to_int(const std::string& s, const std::string& file, std::size_t line) {
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0')
    fail(file + ", line " + std::to_string(line) + ": not a number: '" + s + "'");
  return v;
}

}  // namespace

std::string ReplicateMeta::setting_text() const {
  return "seed " + std::to_string(seed) + ", " + std::to_string(passes) + " passes, start " + start +
         ", run " + run;
}

void write_replicate_file(const fs::path& dir, const ReplicateMeta& m, const ReplicateValues& v) {
  std::string t = std::string(kHeader) + "\n";
  t += "seed," + std::to_string(m.seed) + "\n";
  t += "replicate," + std::to_string(m.replicate) + "\n";
  t += "run," + m.run + "\n";
  t += "passes," + std::to_string(m.passes) + "\n";
  t += "start," + m.start + "\n";
  t += "status," + std::to_string(m.status) + "\n";
  t += "weights," + v.weight2 + "," + v.beta + "\n";
  t += "legislators," + std::to_string(v.rows.size()) + "\n";
  for (const auto& r : v.rows) t += (r.estimated ? "1," : "0,") + r.x[0] + "," + r.x[1] + "\n";
  t += "paths," + std::to_string(v.paths.size()) + "\n";
  for (const auto& p : v.paths) {
    t += p.id;
    for (const std::string& c : p.coef) t += "," + c;
    t += "\n";
  }
  t += "rollcalls," + std::to_string(v.rollcalls.size()) + "\n";
  for (const auto& j : v.rollcalls) {
    t += j.estimated ? "1" : "0";
    for (const std::string& c : j.v) t += "," + c;
    t += "\n";
  }
  t += "end\n";
  const bool compress = t.size() > kCompressAbove;
  const fs::path p = dir / (compress ? "replicate.txt.gz" : "replicate.txt");
  gzFile g = gzopen(p.c_str(), compress ? "wb6" : "wbT");  // T: no compression
  if (g == nullptr) fail("cannot create " + p.string() + ": " + std::strerror(errno));
  const bool ok = gzwrite(g, t.data(), static_cast<unsigned>(t.size())) == size_of(t);
  if (gzclose(g) != Z_OK || !ok) fail("cannot write " + p.string());
}

void read_replicate_file(const fs::path& dir, ReplicateMeta& m, ReplicateValues& v) {
  std::error_code ec;
  fs::path p = dir / "replicate.txt.gz";
  if (!fs::exists(p, ec)) p = dir / "replicate.txt";
  if (!fs::exists(p, ec)) fail(dir.string() + " holds no replicate.txt: not a finished replicate");
  const std::string file = p.string();
  const std::vector<std::string> lines = read_gz_lines(p);
  std::size_t at = 0;
  const auto bad = [&](const std::string& what) {
    fail(file + ", line " + std::to_string(at + 1) + ": " + what + ": not a whole replicate file");
  };
  const auto next = [&](const std::string& key, std::size_t fields) {
    if (at >= lines.size()) bad("the file ends before '" + key + "'");
    std::vector<std::string> f = split(lines[at]);
    if (f.front() != key || f.size() != fields) bad("'" + key + "' expected");
    ++at;
    return f;
  };
  if (lines.empty() || lines[0] != kHeader) bad("no replicate header");
  at = 1;
  m.seed = to_int(next("seed", 2)[1], file, at);
  m.replicate = static_cast<int>(to_int(next("replicate", 2)[1], file, at));
  m.run = next("run", 2)[1];
  m.passes = static_cast<int>(to_int(next("passes", 2)[1], file, at));
  m.start = next("start", 2)[1];
  m.status = static_cast<int>(to_int(next("status", 2)[1], file, at));
  const std::vector<std::string> w = next("weights", 3);
  v.weight2 = w[1];
  v.beta = w[2];
  const auto count = [&](const std::string& key) {
    const long long n = to_int(next(key, 2)[1], file, at);
    if (n < 0 || to_size(n) > lines.size() - at) bad("'" + key + "' counts more lines than follow");
    return to_size(n);
  };
  const auto row = [&](std::size_t fields) {
    std::vector<std::string> f = split(lines[at]);
    if (f.size() != fields) bad(std::to_string(fields) + " fields expected");
    ++at;
    return f;
  };
  for (std::size_t n = count("legislators"), i = 0; i < n; ++i) {
    const auto f = row(3);
    v.rows.push_back({f[0] == "1", {f[1], f[2]}});
  }
  for (std::size_t n = count("paths"), i = 0; i < n; ++i) {
    const auto f = row(9);
    ReplicateValues::Path path;
    path.id = f[0];
    for (std::size_t k = 0; k < 8; ++k) path.coef[k] = f[k + 1];
    v.paths.push_back(std::move(path));
  }
  for (std::size_t n = count("rollcalls"), i = 0; i < n; ++i) {
    const auto f = row(5);
    v.rollcalls.push_back({f[0] == "1", {f[1], f[2], f[3], f[4]}});
  }
  next("end", 1);
}

}  // namespace kestal::boot
