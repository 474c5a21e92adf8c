#include "parallel/workers.hpp"

#include <sched.h>

#include <cstdlib>
#include <string>

namespace kestal {

Workers::Workers(int threads) {
  const int n = threads < 1 ? 1 : threads;
  threads_.reserve(static_cast<std::size_t>(n - 1));
  for (int w = 1; w < n; ++w) threads_.emplace_back([this, w] { serve(w); });
}

Workers::~Workers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void Workers::for_each(std::size_t n, const std::function<void(std::size_t, int)>& body) {
  if (n == 0) return;
  if (threads_.empty() || n == 1) {
    for (std::size_t i = 0; i < n; ++i) body(i, 0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    body_ = &body;
    count_ = n;
    next_ = 0;
    failure_ = nullptr;
    busy_ = static_cast<int>(threads_.size());
    ++generation_;
  }
  wake_.notify_all();
  work(0);
  std::exception_ptr failure;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
    body_ = nullptr;
    failure = failure_;
    failure_ = nullptr;
  }
  if (failure) std::rethrow_exception(failure);
}

void Workers::serve(int worker) {
  long seen = 0;
  while (true) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
      if (quit_) return;
      seen = generation_;
    }
    work(worker);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --busy_;
    }
    done_.notify_one();
  }
}

void Workers::work(int worker) {
  while (true) {
    std::size_t item;
    const std::function<void(std::size_t, int)>* body;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (next_ >= count_) return;
      item = next_++;
      body = body_;
    }
    try {
      (*body)(item, worker);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_ || item < failed_item_) {
        failure_ = std::current_exception();
        failed_item_ = item;
      }
      next_ = count_;  // start nothing more
    }
  }
}

int parse_thread_count(const char* text) {
  if (!text || !*text) return 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*end != '\0' || v < 1 || v > 4096) return 0;
  return static_cast<int>(v);
}

int default_thread_count(const std::optional<std::string>& setting, std::string* error) {
  if (setting) {
    const int n = parse_thread_count(setting->c_str());
    if (n > 0) return n;
    // 0 (or nothing) asks for the default, as --threads 0 does.
    if (error && *setting != "0" && !setting->empty())
      *error = "KESTAL_THREADS=" + *setting + " is not a thread count from 1 to 4096";
  }
  return processor_count();
}

int processor_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned hw = std::thread::hardware_concurrency();
  return hw > 0 ? static_cast<int>(hw) : 1;
}

}  // namespace kestal
