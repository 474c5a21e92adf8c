// OutFile, the files of a run, and the stop paths that flush them.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "records/files.hpp"
#include "records/run_files.hpp"
#include "records/stop.hpp"

namespace kestal {
namespace {

// A result file's text is collected and written in blocks of about this size
// (a pass writes tens of thousands of records; a block this size keeps the
// writes few and the nine buffers small).
constexpr std::size_t kBlock = std::size_t{1} << 16;

}  // namespace

OutFile::~OutFile() {
  // Only discards: a file still open here was abandoned (its owner did not
  // reach close(), the commit): the text not yet written is dropped and the
  // file closed without a report, since nobody is left to take one. What the
  // run wrote before stays: its fixed-column files are written as it goes.
  // A file the program keeps is closed through close(), which reports.
  if (mode_ == kFile && fp_ != nullptr) std::fclose(fp_);
}

bool OutFile::open(const std::string& path, const std::string& name) {
  close();
  fp_ = std::fopen(path.c_str(), "wb");
  if (!fp_) return false;
  // Unbuffered: the text is collected here in blocks (mem_), so that the C
  // library holds nothing back that the destructor would have to write.
  std::setvbuf(fp_, nullptr, _IONBF, 0);
  mode_ = kFile;
  name_ = name.empty() ? path : name;
  mem_.clear();
  mem_.reserve(kBlock + 4096);  // a record is far shorter than 4096
  return true;
}

bool OutFile::open_keeping_text(const std::string& path, const std::string& name) {
  std::string kept;
  if (mode_ == kMemory) kept.swap(mem_);
  if (!open(path, name)) return false;
  mem_.swap(kept);
  mem_.reserve(kBlock + 4096);
  if (mem_.size() >= kBlock) write_buffer(false);
  return true;
}

void OutFile::open_stdout() {
  close();
  mode_ = kStdout;
  broken_ = false;
  name_ = "standard output";
  mem_.clear();
}

void OutFile::open_memory() {
  close();
  mode_ = kMemory;
  name_ = "memory";
  mem_.clear();
}

void OutFile::line(std::string_view text) {
  switch (mode_) {
    case kClosed:
      return;
    case kStdout:
      if (broken_) return;
      // Through the C library's own buffering of standard output, so that the
      // console shows progress as it is made when it is a terminal.
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fputc('\n', stdout);
      if (std::ferror(stdout)) console_failed();
      return;
    case kMemory:
      mem_ += text;
      mem_ += '\n';
      return;
    case kFile:
      mem_ += text;
      mem_ += '\n';
      if (mem_.size() >= kBlock) write_buffer(false);
      return;
  }
}

void OutFile::write(std::string_view bytes) {
  switch (mode_) {
    case kClosed:
      return;
    case kStdout:
      if (broken_) return;
      std::fwrite(bytes.data(), 1, bytes.size(), stdout);
      if (std::ferror(stdout)) console_failed();
      return;
    case kMemory:
      mem_ += bytes;
      return;
    case kFile:
      mem_ += bytes;
      if (mem_.size() >= kBlock) write_buffer(false);
      return;
  }
}

void OutFile::write_buffer(bool to_disk) {
  const bool ok =
      std::fwrite(mem_.data(), 1, mem_.size(), fp_) == mem_.size() && (!to_disk || std::fflush(fp_) == 0);
  const int err = errno;
  mem_.clear();
  if (!ok) {
    // Closed before the stop, so that flushing the other files does not come
    // back here.
    const std::string name = name_;
    std::fclose(fp_);
    fp_ = nullptr;
    mode_ = kClosed;
    fail("cannot write " + name + ": " + std::strerror(err));
  }
}

void OutFile::console_failed() {
  const int err = errno;
  broken_ = true;
  warnings_(std::string("cannot write the console (standard output): ") + std::strerror(err) +
            "; the run goes on without it");
}

void OutFile::flush() {
  switch (mode_) {
    case kClosed:
    case kMemory:
      return;
    case kStdout:
      if (!broken_ && std::fflush(stdout) != 0) console_failed();
      return;
    case kFile:
      write_buffer(true);
      return;
  }
}

void OutFile::close() {
  if (mode_ == kFile) {
    flush();
    std::FILE* fp = fp_;
    fp_ = nullptr;
    mode_ = kClosed;
    mem_.clear();
    mem_.shrink_to_fit();
    if (fp && std::fclose(fp) != 0) fail("cannot write " + name_ + ": " + std::strerror(errno));
  } else if (mode_ == kStdout) {
    std::fflush(stdout);
  }
  // A memory file keeps its text after closing, for the tests to read.
  mode_ = kClosed;
}

std::string Files::path_of(const std::string& name) const {
  if (dir.empty() || (!name.empty() && name[0] == '/')) return name;
  return dir + "/" + name;
}

void Files::both(std::string_view text) {
  log.line(text);
  console.line(text);
}

void Files::flush_all() {
  for (OutFile* f : {&console, &log, &path, &rcest, &tally, &start, &rccoord, &legres, &grad}) {
    if (f->is_open()) f->flush();
  }
  std::fflush(stdout);
}

void Files::close_all() {
  // The run log last: a file that fails to close is still reported there.
  for (OutFile* f : {&path, &rcest, &tally, &start, &rccoord, &legres, &grad, &log}) {
    if (f->is_open()) f->close();
  }
  // A console sent to a file (a replicate's) is closed too, its failure reported.
  if (console.is_file())
    console.close();
  else
    console.flush();
  std::fflush(stdout);
}

void test_pause(std::string_view point) {
  const char* env = std::getenv("KESTAL_TEST_PAUSE");
  if (!env) return;
  const std::string_view spec(env);
  const std::size_t colon = spec.find(':');
  if (colon == std::string_view::npos || spec.substr(0, colon) != point) return;
  const std::string fifo(spec.substr(colon + 1));
  int fd;
  do {
    fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  char buf[64];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  ::close(fd);
}

void stop(std::string_view console_line) { throw Stop{Stop::kConsole, std::string(console_line), false}; }

void fail(std::string_view message) { throw Stop{Stop::kError, std::string(message), false}; }

std::string stop_text(const Stop& s) {
  if (s.kind == Stop::kInterrupted) {
    const char* why = s.signal == SIGTERM ? "SIGTERM" : s.signal == SIGINT ? "SIGINT" : "a signal";
    return std::string("interrupted by ") + why + "; the results hold what was finished before it";
  }
  if (s.kind == Stop::kConsole) {
    const std::size_t b = s.message.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.message.substr(b);
  }
  return s.message;
}

int finish_stopped(const Stop& s, Files& files) {
  if (s.kind == Stop::kConsole) {
    if (!s.message.empty()) {
      if (!files.console.is_open()) files.console.open_stdout();
      files.console.line(s.message);
      // Also on standard error, where a console sent elsewhere leaves it seen.
      const std::string said = stop_text(s);
      std::fputs("kestal: ", stderr);
      std::fwrite(said.data(), 1, said.size(), stderr);
      std::fputc('\n', stderr);
    }
  } else {
    const std::string said = stop_text(s);
    std::fputs("kestal: ", stderr);
    std::fwrite(said.data(), 1, said.size(), stderr);
    std::fputc('\n', stderr);
    // A run log cut short says so in its last line.
    if (files.log.is_file()) files.log.line(" THE RUN DID NOT FINISH: " + s.message);
  }
  // Every file that can still be written is; one that cannot is reported
  // and ends the run with status 2.
  int status = s.status();
  for (int tries = 0; tries < 16; ++tries) {
    try {
      files.close_all();
      break;
    } catch (const Stop& e) {
      std::fputs("kestal: ", stderr);
      std::fwrite(e.message.data(), 1, e.message.size(), stderr);
      std::fputc('\n', stderr);
      if (files.log.is_file()) files.log.line(" THE RUN DID NOT FINISH: " + e.message);
      status = e.status();
    }
  }
  return status;
}

void warn(std::string_view message) {
  std::fputs("kestal: warning: ", stderr);
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
}

void WarningSink::operator()(std::string_view message) const {
  if (held_) {
    held_->emplace_back(message);
  } else {
    warn(message);
  }
}

}  // namespace kestal
