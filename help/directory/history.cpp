/*
 * Keeps the visited pages in one vector with an index for the shown page: moving back or forward
 * changes only the index, while a new page cuts off whatever lay ahead. The pointers handed out
 * point into that vector, so an Add can leave them dangling.
 */
#include "directory/history.h"

#include <utility>

namespace help {

void HelpHistory::Add(HelpPageRecord record) {
  // With A, B, C stored and B current, adding D leaves A, B, D. On an empty history the resize
  // would create a blank record.
  if (!records_.empty()) records_.resize(current_ + 1);
  records_.push_back(std::move(record));
  current_ = records_.size() - 1;
}

const HelpPageRecord* HelpHistory::First() {
  current_ = 0;
  return Current();
}

const HelpPageRecord* HelpHistory::Previous() {
  if (current_ > 0) --current_;
  return Current();
}

const HelpPageRecord* HelpHistory::Next() {
  if (current_ + 1 < records_.size()) ++current_;
  return Current();
}

const HelpPageRecord* HelpHistory::Current() const { return records_.empty() ? nullptr : &records_[current_]; }

int HelpHistory::GetState(bool reported) const {
  if (reported) return records_.empty() ? kHistoryReportedEmpty : kHistoryReportedWithPage;
  if (records_.empty()) return kHistoryMiddle;
  const bool hasNext = current_ + 1 < records_.size();
  if (current_ == 0) return hasNext ? kHistoryFirstOfMany : kHistoryOnlyPage;
  if (!hasNext) return kHistoryLast;
  return kHistoryBothWays;
}

}  // namespace help
