// Work done in parallel whose results are used in item order: the ordered
// writers (blocks of lines formed by the team, written in order on the
// caller) and the ordered reduction (blocks evaluated by the team, summed in
// order while later blocks run). What the caller sees does not depend on the
// team: every order-dependent step happens in block order.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "parallel/workers.hpp"

namespace kestal {

// Items 0..n-1 in blocks of `per_block`: form(first, last, block) fills a
// Block (a std::string, a vector of lines, ...) from items [first, last),
// reading only data that does not change meanwhile; emit(first, block) gets
// the blocks in ascending order on the calling thread. The blocks are formed
// by `workers`, a window of two blocks per thread at a time, so that the
// blocks waiting stay few; each Block object is reused from one window to the
// next (form clears it first).
template <class Block, class Form, class Emit>
void blocks_in_order(Workers& workers, std::size_t n, std::size_t per_block, const Form& form,
                     const Emit& emit) {
  const std::size_t nblocks = (n + per_block - 1) / per_block;
  const std::size_t window = 2 * static_cast<std::size_t>(workers.size());
  std::vector<Block> blocks(std::min(window, nblocks));
  for (std::size_t b0 = 0; b0 < nblocks; b0 += window) {
    const std::size_t nb = std::min(window, nblocks - b0);
    workers.for_each(nb, [&](std::size_t q, int) {
      const std::size_t first = (b0 + q) * per_block;
      form(first, std::min(n, first + per_block), blocks[q]);
    });
    for (std::size_t q = 0; q < nb; ++q) emit((b0 + q) * per_block, blocks[q]);
  }
}

// Blocks 0..n-1 evaluated by `workers` and added up in ascending order while
// later blocks are evaluated. fill(b, slot) evaluates block b into a Slot
// taken from `slots` (made by the caller, at their largest size: no block
// allocates); add(b, slot) then gets the blocks in order, one call at a time:
// the thread that finishes the next block in order adds it and every
// finished block after it, and hands the slots back for reuse. A block
// starts only within slots.size() blocks of the next one to add, so that the
// slots suffice when the adds lag (a thread descheduled on a busy machine)
// and the next block to add never waits. An exception of fill lets go the
// blocks waiting to start and comes back from workers.for_each; `slots` holds
// every slot again when the call returns normally.
template <class Slot, class Fill, class Add>
void reduce_in_order(Workers& workers, std::size_t n, std::vector<std::unique_ptr<Slot>>& slots,
                     const Fill& fill, const Add& add) {
  const std::size_t ahead = slots.size();
  std::mutex mutex;
  std::condition_variable added;                      // next_add moved on
  std::vector<std::unique_ptr<Slot>>& spare = slots;  // slots free for a block (guarded)
  std::vector<std::unique_ptr<Slot>> held(n);         // filled blocks not yet added (guarded)
  std::size_t next_add = 0;                           // the next block to add (guarded)
  bool adding = false;                                // a thread is adding (guarded)
  bool failed = false;                                // a block threw: nothing more starts (guarded)

  workers.for_each(n, [&](std::size_t b, int) {
    std::unique_ptr<Slot> slot;
    {
      std::unique_lock<std::mutex> lock(mutex);
      added.wait(lock, [&] { return failed || b < next_add + ahead; });
      if (failed) return;
      slot = std::move(spare.back());  // one is free: at most `ahead` blocks hold one
      spare.pop_back();
    }
    try {
      fill(b, *slot);
    } catch (...) {
      // The block (a stop, or no memory) is never added: the blocks waiting
      // to start are let go.
      {
        const std::lock_guard<std::mutex> lock(mutex);
        failed = true;
      }
      added.notify_all();
      throw;
    }

    std::unique_lock<std::mutex> lock(mutex);
    held[b] = std::move(slot);
    if (adding || b != next_add) return;  // added by the thread that adds now, or later
    adding = true;
    while (next_add < n && held[next_add]) {
      std::unique_ptr<Slot> done = std::move(held[next_add]);
      lock.unlock();
      add(next_add, *done);
      lock.lock();
      spare.push_back(std::move(done));
      ++next_add;
      added.notify_all();
    }
    adding = false;
  });
}

}  // namespace kestal
