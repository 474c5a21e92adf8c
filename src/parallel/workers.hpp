// Workers: a fixed team of threads that runs the independent items of a loop.
//
// The estimation is parallel only where its items are independent (the roll
// calls of a congress, the legislators, the rows of the vote matrix). Each
// item writes only its own slot; whatever depends on the order of the items
// (the records of the result files, sums whose rounding depends on their
// order) is done afterwards, in item order, by the caller. Which thread runs
// which item therefore never changes a result: the output is the same for
// every number of threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestal {

class Workers {
 public:
  // A team of `threads` (at least 1): the calling thread and threads - 1
  // others, started here and kept until destruction.
  explicit Workers(int threads = 1);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Threads of the team, the caller included.
  int size() const { return static_cast<int>(threads_.size()) + 1; }

  // Calls body(item, worker) once for every item in [0, n) and returns when
  // all are done; `worker` in [0, size()) names the thread, so that a caller
  // can give each thread its own scratch. Items are handed out in ascending
  // order as threads become free. An exception escaping an item is rethrown
  // here once all threads are back (the first one by item order); the items
  // not yet started are skipped.
  void for_each(std::size_t n, const std::function<void(std::size_t item, int worker)>& body);

 private:
  void serve(int worker);
  void work(int worker);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  // The loop in progress (guarded by mutex_).
  const std::function<void(std::size_t, int)>* body_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  long generation_ = 0;
  int busy_ = 0;
  bool quit_ = false;
  std::size_t failed_item_ = 0;
  std::exception_ptr failure_;
};

// The number of threads a command uses by default, from `setting` (the
// value of KESTAL_THREADS, when set): a whole number from 1 up when it is
// one, otherwise (also for 0, empty or not set) every processor this process
// may run on (its CPU affinity). `error` receives a message when the setting
// is something else (the default is used then).
int default_thread_count(const std::optional<std::string>& setting, std::string* error = nullptr);

// The processors this process may run on (its CPU affinity), at least 1.
int processor_count();

// Parses a thread count ("1", "8", ...): 0 when `text` is not a whole number
// from 1 to 4096.
int parse_thread_count(const char* text);

}  // namespace kestal
