// CHelpErrorReporter: turns every failure of the help server into one of the library's
// messages. A message page is shown in the help window itself; a fatal text goes to the UI
// library's message box.
#pragma once

#include <cstdint>
#include <string>

#include "directory/directory_host.h"
#include "directory/message_pages.h"
#include "help/help_server.h"
#include "win/types.h"

namespace help {

class CHelpErrorReporter {
 public:
  // E_FAIL without a directory or without a panel (the directory is kept all the same, so
  // message pages can be shown before the panel is there).
  HRESULT Init(HelpMessagePages* directory, HelpDirectoryHost* ui);
  // Shows what `error` names at a level of 0 to 6 (other levels show nothing). A message page
  // that cannot be shown falls back to the general fatal text. Returns the display's result;
  // E_FAIL with no record, since a caller's failure must not come back as success.
  HRESULT Report(long reserved, long level, const char* text, const HelpError* error);
  HRESULT ShowMessage(std::int32_t number, HRESULT hr);
  HRESULT ShowFatal(std::int32_t code, HRESULT hr);

 private:
  HelpMessagePages* directory_ = nullptr;
  HelpDirectoryHost* ui_ = nullptr;
};

}  // namespace help
