#include "bootstrap/replicate_file.hpp"

#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bootstrap/bootstrap.hpp"
#include "records/atomic_output.hpp"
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
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || errno == ERANGE)
    fail(file + ", line " + std::to_string(line) + ", column 2: not a number: '" + s + "'");
  return v;
}

// An estimate as the CSV results write it: NA, or a finite number in
// "%.9g" (digits, a sign, a point, an exponent), read whole.
bool is_value(const std::string& s) {
  if (s == "NA") return true;
  if (s.empty() || s.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(s.c_str(), &end);
  return *end == '\0' && errno != ERANGE && std::isfinite(v);
}

}  // namespace

std::string ReplicateMeta::rule_text() const {
  if (converge.empty()) return "no convergence rule";
  return "--converge " + converge + ", " +
         (accelerate.empty() ? "no --accelerate" : "--accelerate " + accelerate);
}

std::string ReplicateMeta::setting_text() const {
  return "seed " + std::to_string(seed) + ", " + std::to_string(passes) + " passes, start " + start + ", " +
         rule_text() + ", run " + run;
}

void write_replicate_file(const fs::path& dir, const ReplicateMeta& m, const ReplicateValues& v) {
  std::string t = std::string(kHeader) + "\n";
  t += "seed," + std::to_string(m.seed) + "\n";
  t += "replicate," + std::to_string(m.replicate) + "\n";
  t += "run," + m.run + "\n";
  t += "passes," + std::to_string(m.passes) + "\n";
  t += "start," + m.start + "\n";
  t += "status," + std::to_string(m.status) + "\n";
  if (!m.converge.empty()) {
    t += "converge," + m.converge + "\n";
    t += "accelerate," + (m.accelerate.empty() ? std::string("none") : m.accelerate) + "\n";
    t += "verdict," + (m.converged < 0 ? std::string("NA") : std::to_string(m.converged)) + "," +
         std::to_string(m.passes_run) + "," + std::to_string(m.extrapolations) + "\n";
  }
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
  AtomicOutput out(dir / (compress ? "replicate.txt.gz" : "replicate.txt"));
  if (compress) {
    // gzip format (deflate level 6), as zlib's gzopen(path, "wb6") writes it.
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      fail("cannot compress " + out.target().string() + ": out of memory");
    std::string packed(deflateBound(&z, static_cast<uLong>(t.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(t.data());
    z.avail_in = static_cast<uInt>(t.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    const int rc = deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) fail("cannot compress " + out.target().string());
    out.write(packed);
  } else {
    out.write(t);
  }
  if (out.commit() != 0) fail(out.error());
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
  // A field that must hold an estimate; `line` is 1-based, `col` too.
  const auto value = [&](const std::string& s, std::size_t line, std::size_t col, const char* what) {
    if (!is_value(s))
      fail(file + ", line " + std::to_string(line) + ", column " + std::to_string(col) + " (" + what +
           "): not a number: '" + s + "'");
    return s;
  };
  const auto flag = [&](const std::string& s, std::size_t line) {
    if (s != "0" && s != "1")
      fail(file + ", line " + std::to_string(line) + ", column 1 (estimated): '" + s + "', 0 or 1 expected");
    return s == "1";
  };
  // A fault in the line just read.
  const auto last_bad = [&](const std::string& what) {
    fail(file + ", line " + std::to_string(at) + ": " + what);
  };
  at = 1;
  m.seed = to_int(next("seed", 2)[1], file, at);
  if (m.seed < 1 || m.seed > kMaxSeed) last_bad("seed " + std::to_string(m.seed) + " out of range");
  m.replicate = static_cast<int>(to_int(next("replicate", 2)[1], file, at));
  if (m.replicate < 1 || m.replicate > kMaxReplicates) last_bad("replicate number out of range");
  m.run = next("run", 2)[1];
  m.passes = static_cast<int>(to_int(next("passes", 2)[1], file, at));
  if (m.passes < 1) last_bad("passes " + std::to_string(m.passes) + ", at least 1 expected");
  m.start = next("start", 2)[1];
  if (m.start != "original" && m.start != "fitted")
    last_bad("start '" + m.start + "', original or fitted expected");
  const long long status = to_int(next("status", 2)[1], file, at);
  if (status != 0 && status != 1)
    last_bad("status " + std::to_string(status) + " (0: estimated, 1: stopped in its estimation expected; " +
             (status >= 128 ? "an interrupted replicate" : "not a replicate's end") +
             "): run it again with --replicate " + std::to_string(m.replicate));
  m.status = static_cast<int>(status);
  if (at < lines.size() && lines[at].rfind("converge,", 0) == 0) {
    m.converge = next("converge", 2)[1];
    {
      char* end = nullptr;
      const double t = std::strtod(m.converge.c_str(), &end);
      if (m.converge.empty() || *end != '\0' || !(t > 0 && t <= 0.5))
        last_bad("converge '" + m.converge + "', a tolerance in (0, 0.5] expected");
    }
    if (at >= lines.size() || lines[at].rfind("accelerate,", 0) != 0) bad("'accelerate' expected");
    m.accelerate = lines[at++].substr(11);
    if (m.accelerate.empty() ||
        m.accelerate.find_first_not_of("abcdefghijklmnopqrstuvwxyz,") != std::string::npos)
      last_bad("accelerate '" + m.accelerate + "', methods or none expected");
    if (m.accelerate == "none") m.accelerate.clear();
    const std::vector<std::string> verdict = next("verdict", 4);
    if (verdict[1] != "0" && verdict[1] != "1" && verdict[1] != "NA")
      last_bad("verdict '" + verdict[1] + "', 1, 0 or NA expected");
    m.converged = verdict[1] == "NA" ? -1 : verdict[1] == "1" ? 1 : 0;
    m.passes_run = static_cast<int>(to_int(verdict[2], file, at));
    m.extrapolations = static_cast<int>(to_int(verdict[3], file, at));
    if (m.passes_run < 0 || m.extrapolations < 0) last_bad("a negative count of passes or extrapolations");
  }
  const std::vector<std::string> w = next("weights", 3);
  v.weight2 = value(w[1], at, 2, "weight2");
  v.beta = value(w[2], at, 3, "beta");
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
  static const char* const kDims[] = {"dim1", "dim2"};
  for (std::size_t n = count("legislators"), i = 0; i < n; ++i) {
    const auto f = row(3);
    ReplicateValues::Row r;
    r.estimated = flag(f[0], at);
    for (std::size_t d = 0; d < 2; ++d) r.x[d] = value(f[d + 1], at, d + 2, kDims[d]);
    v.rows.push_back(std::move(r));
  }
  static const char* const kCoefs[] = {"dim1_coef0", "dim1_coef1", "dim1_coef2", "dim1_coef3",
                                       "dim2_coef0", "dim2_coef1", "dim2_coef2", "dim2_coef3"};
  for (std::size_t n = count("paths"), i = 0; i < n; ++i) {
    const auto f = row(9);
    ReplicateValues::Path path;
    path.id = f[0];
    for (std::size_t k = 0; k < 8; ++k) path.coef[k] = value(f[k + 1], at, k + 2, kCoefs[k]);
    v.paths.push_back(std::move(path));
  }
  static const char* const kRollCall[] = {"spread1", "midpoint1", "spread2", "midpoint2"};
  for (std::size_t n = count("rollcalls"), i = 0; i < n; ++i) {
    const auto f = row(5);
    ReplicateValues::RollCall j;
    j.estimated = flag(f[0], at);
    for (std::size_t k = 0; k < 4; ++k) j.v[k] = value(f[k + 1], at, k + 2, kRollCall[k]);
    v.rollcalls.push_back(std::move(j));
  }
  next("end", 1);
}

}  // namespace kestal::boot
