#pragma once
// The closing verdict of engine start-up on the analysed modes: which warning (if any) the client
// gets, with the line the log shows for it.

#include <string>

#include "analysis/mode_ranking.h"
#include "win/types.h"

namespace vireo {

struct Conclusion {
  HRESULT code = 0;
  std::string line;  // "Vireo_Initialization = ..." without the separator; empty for no line
};

// First matching rule wins; `forceNoIdealModes` is the test hook that asks for the last warning
// without a line.
Conclusion ConcludeInitialization(const ModeRecords& records, double maxAllowedRefresh, bool forceNoIdealModes);

}  // namespace vireo
