// A small legislature written as the five input files and a control file in
// a fresh temporary directory, and a way to run the kestal program there.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codec/codec.hpp"
#include "records/records.hpp"

namespace kestal::testing {

struct RunResult {
  int status = -1;  // exit status of the program
  std::string out;  // standard output (the console)
  std::string err;  // standard error
};

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::vector<std::string> read_lines(const std::filesystem::path& p) {
  std::vector<std::string> lines;
  std::ifstream in(p, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A temporary working directory, removed at the end of the test unless the
// test failed (kept for inspection).
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kestal-test-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    char* d = mkdtemp(buf.data());
    path_ = d ? std::filesystem::path(d) : std::filesystem::path();
  }
  ~TempDir() {
    if (!keep_) {
      std::error_code ec;
      std::filesystem::remove_all(path_, ec);
    }
  }
  void keep() { keep_ = true; }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
  bool keep_ = false;
};

// Runs `program` in `dir` with no arguments (or `args`, e.g. "--quiet" for a
// standard error without progress lines), capturing the console and
// standard error.
inline RunResult run_in(const std::filesystem::path& dir, const std::string& program = KESTAL_BIN,
                        const std::string& args = "") {
  const std::string cmd =
      "cd '" + dir.string() + "' && '" + program + "' " + args + " > console.out 2> console.err < /dev/null";
  const int rc = std::system(cmd.c_str());
  RunResult r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = read_file(dir / "console.out");
  r.err = read_file(dir / "console.err");
  return r;
}

// The legislature: congresses 1..n described by the congress table; roll calls
// and rows in file order. Vote strings hold one digit per legislator (roll
// calls) or per roll call (rows); the roll-call vote records are made from the
// rows' votes unless `rc_votes` is given.
struct Fixture {
  struct RollCall {
    int cong = 1;
    int num = 1;
    float spr1 = 0, mid1 = 0, spr2 = 0, mid2 = 0;
  };
  struct Row {
    int cong = 1;
    int id = 1;
    int state = 1, dist = 1;
    std::string stname = "STATE";
    int party = 100;
    std::string name = "NAME";
    float x1 = 0, x2 = 0;
    std::string votes;  // digits, one per roll call of the congress
  };
  std::vector<std::array<int, 3>> congresses;  // (number, roll calls, legislators)
  std::vector<RollCall> rcs;
  std::vector<Row> rows;
  std::string title = "TEST LEGISLATURE";
  int ns = 2, ndeg = 1, nfirst = 1, nlast = 1, npass1 = 1, npass2 = 1;
  float beta = 5.0f, weight2 = 0.5f;
  std::string line_end = "\n";

  // A legislature of `ncong` congresses with `nleg` rows and `nrc` roll calls
  // each, votes by a simple spatial rule so that every roll call divides.
  static Fixture small(int ncong = 2, int nleg = 8, int nrc = 6) {
    Fixture f;
    f.nlast = ncong;
    for (int c = 1; c <= ncong; ++c) {
      f.congresses.push_back({c, nrc, nleg});
      for (int jj = 1; jj <= nrc; ++jj) f.rcs.push_back({c, jj, 0, 0, 0, 0});
      for (int k = 1; k <= nleg; ++k) {
        Row r;
        r.cong = c;
        r.id = 1000 + k + (c - 1) * (k % 3 == 0 ? 100 : 0);  // some turnover
        r.state = k % 2 ? 41 : 5;
        r.dist = k;
        r.party = k <= nleg / 2 ? 100 : 200;
        r.name = "MEMBER" + std::to_string(k);
        r.x1 = -0.8f + 1.6f * static_cast<float>(k - 1) / static_cast<float>(nleg - 1);
        r.x2 = static_cast<float>(k % 3 - 1) * 0.3f;
        for (int jj = 1; jj <= nrc; ++jj) {
          const float cut = -0.6f + 1.2f * static_cast<float>(jj - 1) / static_cast<float>(nrc);
          const bool yea = (r.x1 < cut) != ((jj + k) % 7 == 0);
          r.votes += (k + jj) % 9 == 0 ? '9' : (yea ? '1' : '6');
        }
        f.rows.push_back(r);
      }
    }
    return f;
  }

  std::string control() const {
    codec::ControlFile c;
    c.title = title;
    c.params = {ns, ndeg, nfirst, nlast, npass1, npass2};
    c.weights.w = {static_cast<double>(beta)};
    if (ns != 1) c.weights.w.push_back(static_cast<double>(weight2));
    return codec::encode(c, line_end);
  }

  // Digit of row (congress c, position k) on roll call jj, from the rows.
  char digit(int c, int k, int jj) const {
    int seen = 0;
    for (const Row& r : rows) {
      if (r.cong != c) continue;
      if (++seen == k)
        return jj <= static_cast<int>(r.votes.size()) ? r.votes[static_cast<std::size_t>(jj - 1)] : ' ';
    }
    return ' ';
  }

  void write(const std::filesystem::path& dir) const {
    std::string s;
    for (const auto& c : congresses) s += codec::encode(codec::CongressRecord{c[0], c[1], c[2]}) + line_end;
    write_file(dir / codec::kDefaultNames[codec::kCongressTable], s);
    std::string rs, rv;
    std::vector<int> jj_of(201, 0);
    for (const RollCall& r : rcs) {
      rs += codec::encode(codec::RollCallStart{r.cong,
                                               r.num,
                                               {static_cast<double>(r.spr1), static_cast<double>(r.spr2)},
                                               {static_cast<double>(r.mid1), static_cast<double>(r.mid2)}}) +
            line_end;
      const int jj = ++jj_of[static_cast<std::size_t>(r.cong)];
      int nleg = 0;
      for (const Row& row : rows) nleg += row.cong == r.cong;
      codec::RollCallVotes votes{r.cong, r.num, {}};
      for (int k = 1; k <= nleg; ++k) votes.votes += digit(r.cong, k, jj);
      rv += codec::encode(votes) + line_end;
    }
    write_file(dir / codec::kDefaultNames[codec::kRcStart], rs);
    write_file(dir / codec::kDefaultNames[codec::kRcVotes], rv);
    std::string ls, lv;
    for (const Row& r : rows) {
      const codec::LegislatorId ident{r.cong, r.id, r.state, r.dist, r.stname, r.party, r.name};
      ls += codec::encode(
                codec::LegislatorRecord{ident, {static_cast<double>(r.x1), static_cast<double>(r.x2)}, 0}) +
            line_end;
      lv += codec::encode(codec::LegislatorVotes{ident, r.votes}) + line_end;
    }
    write_file(dir / codec::kDefaultNames[codec::kLegStart], ls);
    write_file(dir / codec::kDefaultNames[codec::kLegVotes], lv);
    write_file(dir / "KESTALSTART.DAT", control());
  }
};

// Replaces line `n` (1-based) of a file.
inline void replace_line(const std::filesystem::path& p, int n, const std::string& text) {
  auto lines = read_lines(p);
  lines.at(static_cast<std::size_t>(n - 1)) = text;
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  write_file(p, s);
}

}  // namespace kestal::testing
