// The queue in which both bin browsers' picon caches hold picons until they are written: at
// most 16, written oldest first into the folder the cache has open, before that folder changes,
// when another comes to a full queue and when the cache closes. What an entry holds and how it
// becomes a stream (its record, its file) stays with each cache, which passes its write step.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "foundation/picon_storage.h"

namespace norv::foundation {

inline constexpr std::size_t kPiconWriteQueueLength = 16;

template <typename Entry>
class PiconWriteQueue {
 public:
  // Adds `entry`, writing the queue through `write` first when it is full.
  template <typename Write>
  void Add(Entry entry, Write&& write) {
    if (entries_.size() >= kPiconWriteQueueLength) Flush(write);
    entries_.push_back(std::move(entry));
  }

  // Hands every entry, oldest first, to `write` (an Entry to a PiconStreamWrite) and empties
  // the queue; the first outcome that is not `written`, else `written`. The queue is empty
  // before the first write, so a write step that reads the cache sees no stale entry.
  template <typename Write>
  PiconStreamWrite Flush(Write&& write) {
    std::vector<Entry> entries = std::move(entries_);
    entries_.clear();
    PiconStreamWrite first_failure = PiconStreamWrite::written;
    for (const Entry& entry : entries) {
      const PiconStreamWrite outcome = write(entry);
      if (first_failure == PiconStreamWrite::written) first_failure = outcome;
    }
    return first_failure;
  }

  // The newest entry that `matches`, or nullptr: a queued picon is the newest of its name.
  template <typename Match>
  const Entry* Newest(Match&& matches) const {
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry)
      if (matches(*entry)) return &*entry;
    return nullptr;
  }

  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<Entry> entries_;
};

}  // namespace norv::foundation
