#include "progress/progress.hpp"

#include <algorithm>

#include <unistd.h>

#include <cmath>
#include <utility>

namespace kestal {

namespace {

long long ns_between(Progress::Clock::time_point a, Progress::Clock::time_point b) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count();
}

double seconds_between(Progress::Clock::time_point a, Progress::Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

Progress::Progress(bool enabled, std::FILE* out, bool terminal, Now now)
    : enabled_(enabled),
      out_(out),
      terminal_(terminal),
      now_(std::move(now)),
      interval_(terminal ? 1000 : 10000),
      start_(now_()),
      phase_start_(start_),
      pass_start_(start_) {}

Progress Progress::on_stderr(bool enabled) { return Progress(enabled, stderr, isatty(2) == 1); }

void Progress::set_passes(int first, int last) {
  first_ = first;
  last_ = last;
}

std::string Progress::clock_text(double seconds) {
  const long long s = seconds < 0 ? 0 : static_cast<long long>(std::llround(seconds));
  char buf[32];
  if (s >= 3600) {
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", s / 60, s % 60);
  }
  return buf;
}

std::string Progress::line(Clock::time_point now) const {
  // Built by appending (GCC 12 warns falsely on "literal" + string).
  const int npass = last_ - first_ + 1;
  std::string s = "pass ";
  s += std::to_string(pass_ - first_ + 1);
  s += '/';
  s += std::to_string(npass);
  s += "  ";
  s += phase_;
  const long long done = done_.load(std::memory_order_relaxed);
  if (total_ > 0) {
    s += ' ';
    s += std::to_string(done);
    s += '/';
    s += std::to_string(total_);
  }
  s += "  elapsed ";
  s += clock_text(seconds_between(start_, now));
  // Left: the rest of this phase at its rate so far, and the passes after
  // this one at the length of the last finished pass (when there is one).
  double left = -1;
  if (total_ > 0 && done > 0 && done < total_) {
    left =
        seconds_between(phase_start_, now) * static_cast<double>(total_ - done) / static_cast<double>(done);
    if (last_pass_seconds_ >= 0) left += last_pass_seconds_ * (last_ - pass_);
  } else if (last_pass_seconds_ >= 0 && pass_ < last_) {
    left = last_pass_seconds_ * (last_ - pass_);
  }
  if (left >= 0) {
    s += "  left ~";
    s += clock_text(left);
  }
  return s;
}

void Progress::print(std::string_view text, bool transient) {
  if (terminal_) {
    // Back to the start of the line and erase it, then the text; an in-place
    // line keeps the cursor on it.
    std::fputs("\r\033[K", out_);
    std::fwrite(text.data(), 1, text.size(), out_);
    if (!transient) std::fputc('\n', out_);
    transient_shown_ = transient;
  } else {
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fputc('\n', out_);
  }
  std::fflush(out_);
}

void Progress::begin_phase(int pass, std::string_view name, long long total) {
  if (!enabled_) return;
  const std::lock_guard<std::mutex> lock(print_mutex_);
  const Clock::time_point now = now_();
  if (pass != pass_) {
    if (pass_ != 0) last_pass_seconds_ = seconds_between(pass_start_, now);
    pass_start_ = now;
    pass_ = pass;
  }
  phase_ = std::string(name);
  total_ = total;
  done_.store(0, std::memory_order_relaxed);
  phase_start_ = now;
  next_print_.store(ns_between(start_, now) + std::chrono::nanoseconds(interval_).count(),
                    std::memory_order_relaxed);
  print(line(now), false);
}

void Progress::advance(long long n) {
  if (!enabled_) return;
  done_.fetch_add(n, std::memory_order_relaxed);
  const Clock::time_point now = now_();
  const long long t = ns_between(start_, now);
  if (t < next_print_.load(std::memory_order_relaxed)) return;
  std::unique_lock<std::mutex> lock(print_mutex_, std::try_to_lock);
  if (!lock.owns_lock() || t < next_print_.load(std::memory_order_relaxed)) return;
  next_print_.store(t + std::chrono::nanoseconds(interval_).count(), std::memory_order_relaxed);
  print(line(now), terminal_);
}

void Progress::end_phase() {
  if (!enabled_ || phase_.empty()) return;
  const std::lock_guard<std::mutex> lock(print_mutex_);
  if (total_ > 0) {
    // The phase's last line only for counted phases: it shows the count
    // reached and the time taken.
    std::string s = line(now_());
    s += "  done in ";
    s += clock_text(seconds_between(phase_start_, now_()));
    print(s, false);
  } else if (terminal_ && transient_shown_) {
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
    transient_shown_ = false;
  }
  phase_.clear();
}

void Progress::note(std::string_view text) {
  if (!enabled_) return;
  const std::lock_guard<std::mutex> lock(print_mutex_);
  print(text, false);
}

void Progress::finish(int passes_run, std::string_view verdict) {
  if (!enabled_) return;
  const std::lock_guard<std::mutex> lock(print_mutex_);
  const int npass = std::max(passes_run, 0);
  std::string s = "done: ";
  s += std::to_string(npass);
  s += npass == 1 ? " pass in " : " passes in ";
  s += clock_text(seconds_between(start_, now_()));
  if (!verdict.empty()) {
    s += ", ";
    s += verdict;
  }
  print(s, false);
}

}  // namespace kestal
