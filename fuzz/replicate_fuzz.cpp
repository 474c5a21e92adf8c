// libFuzzer target: the replicate files a job array leaves and the merge of
// them. Input: two replicate files (replicate.txt of replicates 1 and 2)
// separated by 0x1E, merged for a small run of two legislator rows in two
// dimensions, one path and one roll call. A merge either stops (exit status
// 2, a message naming what is wrong) leaving no file behind, or writes its
// four files whole, one row for each row of the run.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "bootstrap/bootstrap.hpp"
#include "fuzz_support.hpp"
#include "records/records.hpp"

namespace {

namespace fs = std::filesystem;
using kestal::fuzz::check;
namespace boot = kestal::boot;

boot::FittedRun small_run() {
  boot::FittedRun run;
  run.dir = ".";
  run.fingerprint = "f";
  run.control.ns = 2;
  run.fitted.rows = {{1, "7", "A", "100", {0.25F, -0.5F}}, {1, "8", "B", "200", {-0.125F, 0.75F}}};
  boot::Fitted::Path p;
  p.id = "7";
  p.name = "A";
  p.party = "100";
  p.degree = 0;
  for (auto& d : p.coef)
    for (kestal::real& c : d) c = std::numeric_limits<kestal::real>::quiet_NaN();
  p.coef[0][0] = 0.1F;
  p.coef[1][0] = -0.2F;
  run.fitted.paths = {p};
  boot::Fitted::RollCall j;
  j.congress = 1;
  j.number = 1;
  j.estimated = true;
  j.spr[0] = 0.3F;
  j.mid[0] = 0.1F;
  j.spr[1] = 0.2F;
  run.fitted.rollcalls = {j};
  run.fitted.weight2 = 0.5F;
  run.fitted.beta = 5.0F;
  return run;
}

const char* const kMerged[] = {"bootstrap.csv", "bootstrap_paths.csv", "bootstrap_rollcalls.csv",
                               "bootstrap_weights.csv"};

// Lines in a file, and whether it ends with a line end.
std::size_t lines_of(const fs::path& p, bool& whole) {
  std::ifstream in(p, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  whole = !text.empty() && text.back() == '\n';
  std::size_t n = 0;
  for (const char c : text) n += c == '\n';
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kestal::fuzz::enter_scratch();
  fs::create_directories("bootstrap/replicate-1");
  fs::create_directories("bootstrap/replicate-2");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const boot::FittedRun run = small_run();
  const std::vector<std::string_view> parts =
      kestal::fuzz::split_parts(std::string_view(reinterpret_cast<const char*>(data), size), 2);
  kestal::fuzz::put("bootstrap/replicate-1/replicate.txt", parts[0]);
  kestal::fuzz::put("bootstrap/replicate-2/replicate.txt", parts[1]);
  for (const char* f : kMerged) fs::remove(f);
  int merged = 0;
  try {
    merged = boot::merge_replicates(run, 0);
  } catch (const kestal::Stop& s) {
    check(s.status() == 2 && !s.message.empty());
    for (const char* f : kMerged) check(!fs::exists(f));
    merged = -1;
  }
  if (merged >= 0) {
    check(merged == 2);
    const std::size_t rows[] = {3, 2, 2, 3};  // header and a row per row of the run
    for (std::size_t i = 0; i < 4; ++i) {
      bool whole = false;
      check(lines_of(kMerged[i], whole) == rows[i] && whole);
    }
  }
  for (const auto& e : fs::directory_iterator("."))
    check(e.path().filename().string().rfind(".bootstrap", 0) != 0);  // no temporary, no kept file
  return 0;
}
