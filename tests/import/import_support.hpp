// Small member and vote tables for the import tests, and a way to run
// `kestal import` or `kestal start` with arguments.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture.hpp"

namespace kestal::testing {

// Runs the kestal program with `args` (already quoted as needed) in `dir`.
inline RunResult run_kestal(const std::filesystem::path& dir, const std::string& args) {
  const std::string cmd = "cd '" + dir.string() + "' && '" + std::string(KESTAL_BIN) + "' " + args +
                          " > cmd.out 2> cmd.err < /dev/null";
  const int rc = std::system(cmd.c_str());
  RunResult r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = read_file(dir / "cmd.out");
  r.err = read_file(dir / "cmd.err");
  std::filesystem::remove(dir / "cmd.out");
  std::filesystem::remove(dir / "cmd.err");
  return r;
}

// A legislature on one line: member k of a congress sits at
// x = -1 + 2 (k - 1) / (n - 1) (party 100 on the left half, party 200 on the
// right), roll call j cuts at a point that moves across the line; the
// member votes yea left of the cut, a few votes flipped, every seventh
// pair not voting. Members 1..n-2 serve in every congress; the last two are
// new in each congress.
struct Tables {
  std::string members = "congress,chamber,icpsr,state_icpsr,district_code,state_abbrev,party_code,bioname\n";
  std::string votes = "congress,chamber,rollnumber,icpsr,cast_code\n";
  struct Truth {
    int congress, id;
    double x;
  };
  std::vector<Truth> truth;

  static int id_of(int c, int k, int n) { return k <= n - 2 ? 1000 + k : 5000 + 10 * c + k; }

  static Tables line(int ncong = 2, int n = 20, int nrc = 30, int first = 101) {
    Tables t;
    for (int c = first; c < first + ncong; ++c) {
      for (int k = 1; k <= n; ++k) {
        const int id = id_of(c, k, n);
        const int party = 2 * k <= n ? 100 : 200;
        t.members += std::to_string(c) + ",House," + std::to_string(id) + "," + std::to_string(k % 5 + 1) +
                     "," + std::to_string(k) + ",\"ST" + std::to_string(k % 5 + 1) + "\"," +
                     std::to_string(party) + ",\"MEMBER" + std::to_string(k) + ", A.\"\n";
        t.truth.push_back({c, id, -1.0 + 2.0 * (k - 1) / (n - 1)});
      }
      for (int j = 1; j <= nrc; ++j) {
        const double cut = -0.8 + 1.6 * (j - 1) / (nrc - 1);
        for (int k = 1; k <= n; ++k) {
          const double x = -1.0 + 2.0 * (k - 1) / (n - 1);
          int code = (x < cut) != ((j * 7 + k * 3) % 23 == 0) ? 1 : 6;
          if ((j + k) % 7 == 0) code = 9;
          t.votes += std::to_string(c) + ",House," + std::to_string(j) + "," +
                     std::to_string(id_of(c, k, n)) + "," + std::to_string(code) + "\n";
        }
      }
    }
    return t;
  }

  void write(const std::filesystem::path& dir) const {
    write_file(dir / "members.csv", members);
    write_file(dir / "votes.csv", votes);
  }
};

// The input files a failed import must not leave behind (nor their
// temporary names).
inline std::vector<std::string> files_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kestal::testing
