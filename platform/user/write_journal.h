// The rectangles written into one top-level window's surface, numbered in the order they were
// written, so that a caller that copied a picture into the surface can later ask what has been
// written over it since. The journal is bounded: it forgets its oldest writes, and says so to a
// caller whose mark reaches back to them. A writer may note more than it wrote, never less.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "win/types.h"

namespace norv::platform::user {

class WriteJournal {
 public:
  static constexpr std::size_t kEntries = 32;

  // The number of the last write: what a caller keeps to ask about the writes after it.
  std::uint64_t mark() const { return last_; }
  // Notes a write into `rect` (an empty rectangle is no write).
  void note(const RECT& rect);
  // The rectangles written after `mark`, or nullopt when the journal no longer holds them all.
  std::optional<std::vector<RECT>> since(std::uint64_t mark) const;

 private:
  struct Entry {
    std::uint64_t number;
    RECT rect;
  };
  std::vector<Entry> entries_;
  std::uint64_t last_ = 0;
  std::uint64_t forgotten_ = 0;  // the newest write no longer held
};

}  // namespace norv::platform::user
