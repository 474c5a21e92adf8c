// Start-up checks of the result files, made before any of them is created
// or replaced: no result file may be an input file or another result file,
// and each must be creatable.
#pragma once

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

}  // namespace kestal
