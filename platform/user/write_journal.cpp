#include "user/write_journal.h"

#include <algorithm>

#include "win/user.h"

namespace norv::platform::user {

void WriteJournal::note(const RECT& rect) {
  if (rect.left >= rect.right || rect.top >= rect.bottom) return;
  ++last_;
  // The same rectangles come back with every frame: a write of one already held renews it. (A
  // write inside a larger one renewing that would have a single large write, a whole copy, stand
  // for every small one after it.)
  for (Entry& entry : entries_)
    if (EqualRect(&rect, &entry.rect)) {
      entry.number = last_;
      return;
    }
  if (entries_.size() == kEntries) {
    auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                   [](const Entry& a, const Entry& b) { return a.number < b.number; });
    forgotten_ = std::max(forgotten_, oldest->number);
    entries_.erase(oldest);
  }
  entries_.push_back({last_, rect});
}

std::optional<std::vector<RECT>> WriteJournal::since(std::uint64_t mark) const {
  if (mark < forgotten_ || mark > last_) return std::nullopt;
  std::vector<RECT> written;
  for (const Entry& entry : entries_)
    if (entry.number > mark) written.push_back(entry.rect);
  return written;
}

}  // namespace norv::platform::user
