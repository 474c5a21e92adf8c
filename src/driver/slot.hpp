// Slot: what one item of a parallel phase produces for the files of the run,
// held until the items before it are written.
//
// The item's task writes its records into the slot instead of the files,
// hands its warnings to it too (the numeric layers return theirs), and a
// stop of the item ends the task with the stop kept. The phase then replays
// the slots in item order: every record reaches its file in the order a
// one-thread run writes it, and a stop comes out after exactly the records
// that precede it there.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/files.hpp"
#include "records/stop.hpp"

namespace kestal {

class Slot {
 public:
  // Runs the item's task: a stop is kept.
  template <class Task>
  void run(Task&& task) {
    try {
      task();
    } catch (const Stop& s) {
      stop_ = s;
    }
  }

  // A record for `file`, written at replay.
  void line(OutFile& file, std::string text) { lines_.emplace_back(&file, std::move(text)); }

  // A warning for standard error, written at replay after the records.
  void warning(std::string text) { warnings_.push_back(std::move(text)); }

  bool stopped() const { return stop_.has_value(); }

  // Writes the records and then the warnings (to `warn`) in the order they
  // came, then throws the stop if the task stopped. The slot is empty
  // afterwards.
  void replay(const WarningSink& warn) {
    for (auto& [file, text] : lines_) file->line(text);
    for (const auto& w : warnings_) warn(w);
    lines_.clear();
    warnings_.clear();
    if (stop_) {
      const Stop s = *stop_;
      stop_.reset();
      throw s;
    }
  }

 private:
  std::vector<std::pair<OutFile*, std::string>> lines_;
  std::vector<std::string> warnings_;
  std::optional<Stop> stop_;
};

}  // namespace kestal
