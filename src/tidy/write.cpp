// Writing the four tidy CSV files of a pass: each under a temporary name,
// written whole and synced, then the four renamed over the old ones.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "records/run_files.hpp"
#include "records/stop.hpp"
#include "store/arrays.hpp"
#include "tidy/csv_out.hpp"
#include "tidy/tidy.hpp"

namespace kestal {

namespace tidy_detail {

CsvOut::CsvOut(const std::filesystem::path& dir, const std::string& name) {
  // The working directory is not named in messages.
  const bool here = dir.empty() || dir == ".";
  final_ = here ? std::filesystem::path(name) : dir / name;
  tmp_ = here ? std::filesystem::path("." + name + ".tmp") : dir / ("." + name + ".tmp");
  fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) failed("create");
}

CsvOut::~CsvOut() {
  if (fd_ >= 0) ::close(fd_);
  if (!done_) {
    std::error_code ec;
    std::filesystem::remove(tmp_, ec);
  }
}

void CsvOut::finish() {
  drain();
  const int fd = fd_;
  fd_ = -1;
  const bool synced = ::fsync(fd) == 0;
  const int err = errno;
  const bool closed = ::close(fd) == 0;
  if (!synced || !closed) {
    errno = synced ? errno : err;
    failed("write");
  }
}

void CsvOut::replace() {
  if (std::rename(tmp_.c_str(), final_.c_str()) != 0) failed("replace");
  done_ = true;
}

void CsvOut::drain() {
  std::size_t done = 0;
  while (done < buf_.size()) {
    const ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed("write");
    }
    done += to_size(n);
  }
  buf_.clear();
}

void CsvOut::failed(const char* what) {
  const std::string reason = std::strerror(errno);
  fail(std::string("cannot ") + what + " " + final_.string() + ": " + reason +
       " (the previous file is left as it was)");
}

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
