// What an earlier import or run left in the directory of an import: its
// input files and its results.
#include <algorithm>
#include <system_error>

#include "codec/control_file.hpp"
#include "import/import.hpp"
#include "records/records.hpp"
#include "results/schema.hpp"

namespace kestal::import {

namespace {

bool present(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found && !ec;
}

// The result files named on control lines 2 and 4 of DIR's control file,
// when they lie in DIR (a name with a directory part or /dev/null is not
// this import's to judge).
std::vector<std::string> named_results(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  InFile ctl;
  if (!ctl.open((dir / "KESTALSTART.DAT").string())) return out;
  std::string line;
  for (int n = 1; n <= 4 && ctl.next(line); ++n) {
    if (n != 2 && n != 4) continue;
    const std::string name = codec::name_of(line);
    if (!name.empty() && name.find('/') == std::string::npos) out.push_back(name);
  }
  return out;
}

}  // namespace

EarlierRun earlier_run(const std::filesystem::path& dir) {
  EarlierRun e;
  static const char* const kInputs[] = {"KESTALSTART.DAT",   "CONGRESS.DAT", "RCSTART.DAT",
                                        "RCVOTES.DAT",       "LEGSTART.DAT", "LEGVOTES.DAT",
                                        "import_report.txt", "members.csv",  "rollcall_info.csv"};
  // The fixed-column results of a run; the CSV results, the bootstrap's
  // files and its replicates (bootstrap/) come from the results schema (the
  // bootstrap was drawn from the earlier run's results: it goes with them).
  static const char* const kRecords[] = {"KESTL21.DAT", "KESTL26.DAT",  "KESTL28.DAT",   "KESTL29.DAT",
                                         "KESTL40.DAT", "RCRESULT.DAT", "LEGRESULT.DAT", "fort.27"};
  for (const char* n : kInputs)
    if (present(dir / n)) e.inputs.emplace_back(n);
  std::vector<std::string> results(std::begin(kRecords), std::end(kRecords));
  for (const std::string& n : kestal::results::file_names(kestal::results::Writer::kRun))
    results.push_back(n);
  results.emplace_back("run.json");
  for (const std::string& n : kestal::results::file_names(kestal::results::Writer::kBootstrap))
    results.push_back(n);
  results.emplace_back(kestal::results::kReplicateFolder);
  for (const std::string& n : named_results(dir))
    if (std::find(results.begin(), results.end(), n) == results.end()) results.push_back(n);
  for (const std::string& n : results) {
    // An input file named as a result (a control file made by hand) stays.
    if (std::find(e.inputs.begin(), e.inputs.end(), n) != e.inputs.end()) continue;
    if (present(dir / n)) e.results.push_back(n);
  }
  return e;
}

std::string joined(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) {
    if (!s.empty()) s += ", ";
    s += n;
  }
  return s;
}

void remove_results(const std::filesystem::path& dir, const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    std::error_code ec;
    // A directory of results (bootstrap/) goes whole; a link only as a link.
    std::filesystem::remove_all(dir / n, ec);
    if (ec) throw ImportError("cannot remove the earlier result " + (dir / n).string() + ": " + ec.message());
  }
}

}  // namespace kestal::import
