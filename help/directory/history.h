// HelpHistory: the pages shown, oldest first, and the one being shown, behind the Back,
// Forward and Home buttons.
#pragma once

#include <cstddef>
#include <vector>

#include "directory/page_record.h"

namespace help {

// What the history buttons may do: 2 Back, Forward and Home; 3 only Forward; 4 and 5 Back and
// Home; 0, 1 and 6 none.
enum HistoryState : int {
  kHistoryMiddle = 0,
  kHistoryOnlyPage = 1,
  kHistoryBothWays = 2,
  kHistoryFirstOfMany = 3,
  kHistoryLast = 4,
  kHistoryReportedWithPage = 5,
  kHistoryReportedEmpty = 6,
};

class HelpHistory {
 public:
  // Drops every record after the current one, then appends `record` and makes it current.
  void Add(HelpPageRecord record);
  // Moves and returns the current record (null when the history is empty); Back and Forward
  // stay where they are when there is nothing in that direction.
  const HelpPageRecord* First();
  const HelpPageRecord* Previous();
  const HelpPageRecord* Next();
  const HelpPageRecord* Current() const;

  int GetState(bool reported) const;
  std::size_t Count() const { return records_.size(); }

 private:
  std::vector<HelpPageRecord> records_;
  std::size_t current_ = 0;  // meaningful only while records_ is not empty
};

}  // namespace help
