#include "records/interrupt.hpp"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <mutex>

#include "records/stop.hpp"

namespace kestal {

namespace {

std::atomic<int> noted{0};         // the first signal
std::atomic<int> holds{0};         // SignalsHeld alive
std::atomic<bool> handled{false};  // an InterruptHandling is installed
std::atomic<int> deferred{0};      // a second signal that came during a hold
struct sigaction previous_int, previous_term;

void end_now(int sig) {
  static const char kMsg[] = "kestal: interrupted again; ending now\n";
  [[maybe_unused]] const ssize_t n = ::write(2, kMsg, sizeof kMsg - 1);
  ::_exit(128 + sig);
}

extern "C" void on_signal(int sig) {
  int none = 0;
  if (noted.compare_exchange_strong(none, sig)) return;
  if (holds.load() > 0) {
    deferred.store(sig);
    return;
  }
  end_now(sig);
}

// Runs in one process (the tests) share the handlers: the first installs
// them, the last puts the earlier ones back.
std::mutex handling_mutex;
int handling_count = 0;

}  // namespace

InterruptHandling::InterruptHandling() {
  const std::lock_guard<std::mutex> lock(handling_mutex);
  if (handling_count++ > 0) return;
  noted.store(0);
  deferred.store(0);
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, &previous_int);
  sigaction(SIGTERM, &sa, &previous_term);
  handled.store(true);
}

InterruptHandling::~InterruptHandling() {
  const std::lock_guard<std::mutex> lock(handling_mutex);
  if (--handling_count > 0) return;
  handled.store(false);
  sigaction(SIGINT, &previous_int, nullptr);
  sigaction(SIGTERM, &previous_term, nullptr);
}

int interrupt_signal() { return noted.load(std::memory_order_relaxed); }

void stop_if_interrupted() {
  const int sig = interrupt_signal();
  if (sig == 0) return;
  Stop s;
  s.kind = Stop::kInterrupted;
  s.message = "interrupted";
  s.signal = sig;
  throw s;
}

SignalsHeld::SignalsHeld() {
  holds.fetch_add(1);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGHUP);
  // Under the program's handlers SIGINT and SIGTERM are noted, and a second
  // one deferred to the hold's end; without them they wait here too.
  if (!handled.load()) {
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
  }
  blocked_ = pthread_sigmask(SIG_BLOCK, &set, &previous_) == 0;
}

SignalsHeld::~SignalsHeld() {
  if (blocked_) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  if (holds.fetch_sub(1) == 1) {
    const int sig = deferred.exchange(0);
    if (sig != 0) end_now(sig);
  }
}

}  // namespace kestal
