// Start-up checks of the result files, made before any of them is created
// or replaced: no result file may be an input file or another result file,
// and each must be creatable.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestal {

// A file of the run, for the checks and their messages.
struct RunFile {
  std::string path;
  std::string role;  // "legislator file", "run log", ...
  int line = 0;      // the control line naming it; 0 for a fixed name
};

// Stops the run (exit status 2) when a result file is the same file as an
// input file or as another result file: the same device and inode where the
// file exists (a symbolic link or another spelling of the name is seen
// through), else the same normalised path. The message names both files and
// the control lines (of `control`) that name them. Character devices such as
// /dev/null are never counted as one file: writing to them destroys nothing.
void check_result_paths(const std::string& control, const std::vector<RunFile>& inputs,
                        const std::vector<RunFile>& results);

// Why the file cannot be created or replaced ("" when it can), found without
// creating or changing anything: a directory of that name, a file that cannot
// be opened for writing, or a missing or unwritable directory.
std::string why_not_creatable(const std::string& path);

// The files of the run in `dir`, input and results: the control file
// KESTALSTART.DAT and the seven files its first lines name (the import's
// names where it has none), the result files of fixed names, the CSV
// results, run.json, the bootstrap's files and what the import wrote beside
// them (members.csv, import_report.txt). Paths as the run opens them.
std::vector<RunFile> files_of_run(const std::filesystem::path& dir);

// Stops (exit status 2) when the file `path` (given with `option`, e.g.
// "--out"), which a command would create, replace or remove, is one of
// files_of_run(dir) (the same file, as check_result_paths() sees it): the
// message names the option, the file and its role in the run, then `advice`.
void check_not_run_file(const std::string& option, const std::string& path, const std::filesystem::path& dir,
                        const std::string& advice);

}  // namespace kestal
