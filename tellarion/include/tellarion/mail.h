// CMail: sends files as attachments of a message through the user's Simple MAPI mail program,
// which shows its own compose window.
#pragma once

#include <string>

#include "foundation/mapi_library.h"
#include "win/errors.h"
#include "win/types.h"

namespace tellarion {

class CMail {
 public:
  CMail() = default;
  virtual ~CMail() = default;
  CMail(const CMail&) = delete;
  CMail& operator=(const CMail&) = delete;

  // Whether the system names a Simple MAPI client.
  static bool IsMapiAvailable();
  bool LoadMapi();
  // Attaches (path 1, name 1) and, when path 2 is given, (path 2, name 2). Answers S_OK only when
  // the message was handed over; every other way out is a failure: kPackageMailUnavailable when
  // no client is configured or its library is missing or incomplete, else the Simple MAPI result
  // of the logon or the send (a user abort included), which is also reported.
  HRESULT SendWithFile(const char* path1, const char* name1, const char* path2, const char* name2,
                       const char* recipient, const char* note, bool show_dialog);

 private:
  norv::foundation::MapiLibrary library_;
};

// A failure result for a Simple MAPI result (1 user abort, 2 failure, ...).
HRESULT MapiResultCode(unsigned long mapi_result);

}  // namespace tellarion
