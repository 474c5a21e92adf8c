// Writing the four tidy CSV files of a pass: each under a temporary name,
// written whole and synced, then the four renamed over the old ones.
#include "records/run_files.hpp"
#include "records/stop.hpp"
#include "tidy/csv_out.hpp"
#include "tidy/tidy.hpp"

namespace kestal {

namespace tidy_detail {

namespace {

// The working directory is not named in messages.
std::filesystem::path target(const std::filesystem::path& dir, const std::string& name) {
  const bool here = dir.empty() || dir == ".";
  return here ? std::filesystem::path(name) : dir / name;
}

}  // namespace

CsvOut::CsvOut(const std::filesystem::path& dir, const std::string& name) : out_(target(dir, name)) {
  if (!out_.error().empty()) failed();
}

// The temporary file, when not renamed, goes with out_.
CsvOut::~CsvOut() = default;

void CsvOut::finish() {
  drain();
  if (out_.finish() != 0) failed();
}

void CsvOut::replace() {
  if (out_.publish() != 0) failed();
}

void CsvOut::drain() {
  out_.write(buf_);
  if (!out_.error().empty()) failed();
  buf_.clear();
}

void CsvOut::failed() const { fail(out_.error() + " (the previous file is left as it was)"); }

}  // namespace tidy_detail

using tidy_detail::CsvOut;

void write_tidy_csv(const Store& s, const TidyCollector& t, const std::filesystem::path& dir,
                    Workers& workers) {
  // The four files of a pass are written whole under their temporary names
  // first, then renamed one after the other: a failure before the renames
  // leaves the four of the pass before.
  CsvOut legislators(dir, "legislators.csv");
  legislators_csv(legislators, s, t, workers);
  legislators.finish();
  CsvOut paths(dir, "paths.csv");
  paths_csv(paths, s, t, workers);
  paths.finish();
  CsvOut rollcalls(dir, "rollcalls.csv");
  rollcalls_csv(rollcalls, s, t, workers);
  rollcalls.finish();
  CsvOut fit(dir, "fit.csv");
  fit_csv(fit, t);
  fit.finish();
  legislators.replace();
  test_pause("renames-" + std::to_string(t.pass()));
  paths.replace();
  rollcalls.replace();
  fit.replace();
}

}  // namespace kestal
