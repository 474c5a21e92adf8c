#include "control/result_paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "codec/control_file.hpp"
#include "records/files.hpp"
#include "records/records.hpp"

namespace kestal {
namespace {

namespace fs = std::filesystem;

// The path a name leads to: symbolic links followed (also one that points to
// a file not yet there), then made absolute and normal.
fs::path resolve(const std::string& name) {
  std::error_code ec;
  fs::path p = fs::absolute(name, ec);
  if (ec) p = name;
  for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hop) {
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) break;
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  fs::path w = fs::weakly_canonical(p, ec);
  return (ec ? p : w).lexically_normal();
}

struct Identity {
  bool exists = false;
  bool device = false;  // a character device: never one file with another
  dev_t dev = 0;
  ino_t ino = 0;
  fs::path where;
};

Identity identify(const std::string& name) {
  Identity id;
  struct stat sb;
  if (stat(name.c_str(), &sb) == 0) {
    id.exists = true;
    id.device = S_ISCHR(sb.st_mode);
    id.dev = sb.st_dev;
    id.ino = sb.st_ino;
  }
  id.where = resolve(name);
  return id;
}

bool same_file(const Identity& a, const Identity& b) {
  if (a.device || b.device) return false;
  if (a.exists && b.exists) return a.dev == b.dev && a.ino == b.ino;
  if (a.exists != b.exists) return false;
  return a.where == b.where;
}

[[noreturn]] void one_file(const std::string& control, const RunFile& a, const RunFile& b) {
  std::string msg = control;
  if (a.line > 0 && b.line > 0) {
    msg += ", lines " + std::to_string(std::min(a.line, b.line)) + " and " +
           std::to_string(std::max(a.line, b.line));
  } else if (a.line > 0 || b.line > 0) {
    msg += ", line " + std::to_string(std::max(a.line, b.line));
  }
  msg += ": the " + a.role + " " + a.path + " and the " + b.role + " " + b.path +
         " are one file; a result file must be neither an input file nor another result file";
  fail(msg);
}

}  // namespace

void check_result_paths(const std::string& control, const std::vector<RunFile>& inputs,
                        const std::vector<RunFile>& results) {
  std::vector<Identity> in, out;
  for (const RunFile& f : inputs) in.push_back(identify(f.path));
  for (const RunFile& f : results) out.push_back(identify(f.path));
  for (std::size_t r = 0; r < results.size(); ++r) {
    for (std::size_t i = 0; i < inputs.size(); ++i)
      if (same_file(out[r], in[i])) one_file(control, results[r], inputs[i]);
    for (std::size_t q = 0; q < r; ++q)
      if (same_file(out[r], out[q])) one_file(control, results[q], results[r]);
  }
}

std::string why_not_creatable(const std::string& path) {
  struct stat sb;
  if (stat(path.c_str(), &sb) == 0) {
    if (S_ISDIR(sb.st_mode)) return "it is a directory";
    // Opened without truncation or creation: the file stays as it is. Not
    // blocking, so that a pipe without a reader is refused, not waited for.
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    close(fd);
    return "";
  }
  if (errno != ENOENT) return std::strerror(errno);
  // A new file: its directory must exist and take it.
  fs::path dir = resolve(path).parent_path();
  if (dir.empty()) dir = ".";
  if (access(dir.c_str(), W_OK | X_OK) != 0) {
    return std::string(std::strerror(errno)) + " (directory " + dir.string() + ")";
  }
  return "";
}

std::vector<RunFile> files_of_run(const std::filesystem::path& dir) {
  const auto in_dir = [&](const std::string& name) {
    if (dir.empty() || dir == "." || name.starts_with('/')) return name;
    return (dir / name).string();
  };
  std::vector<RunFile> files{{in_dir("KESTALSTART.DAT"), "control file", 0}};
  // The seven names of the control file; the import's where a line is
  // missing or blank (a control file that cannot be read names nothing).
  static const char* const kRoles[7] = {"roll-call start-coordinate file",
                                        "roll-call coordinate result file",
                                        "legislator file",
                                        "legislator result file",
                                        "congress table file",
                                        "legislator vote file",
                                        "roll-call vote file"};
  std::vector<std::string> named(7);
  try {
    InFile ctl;
    if (ctl.open(in_dir("KESTALSTART.DAT"))) {
      std::string line;
      for (std::size_t n = 0; n < 7 && ctl.next(line); ++n) {
        const std::string name = codec::name_of(line);
        if (name.find_first_not_of(' ') != std::string::npos && name.find('\0') == std::string::npos)
          named[n] = name;
      }
    }
  } catch (const Stop&) {  // a control file that is not one: the import's names stand
  }
  for (std::size_t n = 0; n < 7; ++n) {
    const int line = static_cast<int>(n + 1);
    if (!named[n].empty()) files.push_back({in_dir(named[n]), kRoles[n], line});
    if (named[n] != codec::kDefaultNames[n]) files.push_back({in_dir(codec::kDefaultNames[n]), kRoles[n], 0});
  }
  static const RunFile kFixed[] = {{"KESTL21.DAT", "run log", 0},
                                   {"KESTL26.DAT", "legislator time-path file", 0},
                                   {"KESTL28.DAT", "roll-call estimate file", 0},
                                   {"KESTL29.DAT", "roll-call tally file", 0},
                                   {"KESTL40.DAT", "start-value file", 0},
                                   {"fort.27", "gradient trace file", 0},
                                   {"legislators.csv", "legislator results (CSV)", 0},
                                   {"paths.csv", "time-path results (CSV)", 0},
                                   {"rollcalls.csv", "roll-call results (CSV)", 0},
                                   {"fit.csv", "fit results (CSV)", 0},
                                   {"run.json", "record of the run", 0},
                                   {"members.csv", "member table of the import", 0},
                                   {"import_report.txt", "report of the import", 0},
                                   {"rollcall_info.csv", "roll-call descriptions of the import", 0},
                                   {"bootstrap.csv", "bootstrap results (CSV)", 0},
                                   {"bootstrap_paths.csv", "bootstrap results (CSV)", 0},
                                   {"bootstrap_rollcalls.csv", "bootstrap results (CSV)", 0},
                                   {"bootstrap_weights.csv", "bootstrap results (CSV)", 0}};
  for (const RunFile& f : kFixed) files.push_back({in_dir(f.path), f.role, 0});
  return files;
}

void check_not_run_file(const std::string& option, const std::string& path, const std::filesystem::path& dir,
                        const std::string& advice) {
  const Identity out = identify(path);
  for (const RunFile& f : files_of_run(dir)) {
    if (!same_file(out, identify(f.path))) continue;
    std::string msg = option;
    msg.append(" ").append(path).append(": it is the ").append(f.role).append(" ").append(f.path);
    if (f.line > 0) msg.append(" (line ").append(std::to_string(f.line)).append(" of the control file)");
    msg.append(", a file of the run in ").append(dir.empty() ? std::string(".") : dir.string());
    msg.append(", which this command never replaces: ").append(advice);
    fail(msg);
  }
}

}  // namespace kestal
