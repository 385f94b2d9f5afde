// Mail of the control's picture or movie: written in the save type to a file of its own in the
// temporary folder and sent through Simple MAPI with the sound note as a second attachment. The
// control's own mail class sends it, showing a box when no mail system is installed.
#pragma once

#include <string>

#include "foundation/mapi_library.h"
#include "saving/picture_saver.h"
#include "win/types.h"

namespace fotrix {

class CMail {
 public:
  // `no_mail_text` and `no_mail_caption` are the box shown when no mail system is installed.
  CMail(std::string no_mail_text, std::string no_mail_caption)
      : no_mail_text_(std::move(no_mail_text)), no_mail_caption_(std::move(no_mail_caption)) {}
  CMail(const CMail&) = delete;
  CMail& operator=(const CMail&) = delete;

  // Whether the system names a Simple MAPI client.
  static bool IsMapiInstalled() { return norv::foundation::MapiLibrary::IsInstalled(); }
  // The client's library and its twelve entries; false when any is missing.
  bool LoadMapi() { return library_.Load(); }
  // Attaches (file, name) and, when given, (file2, name2), with the recipient and note when
  // given, and hands the message to the client (its dialog shown when asked). What happens is
  // written to the debug output; only a missing mail system is shown to the user.
  void SendWithFile(const char* file, const char* name, const char* file2, const char* name2, const char* recipient,
                    const char* note, bool dialog);

 private:
  std::string no_mail_text_, no_mail_caption_;
  norv::foundation::MapiLibrary library_;
};

// The attachment's name: the save name's file part when it has an extension, else that part
// followed by a dot and `extension`.
std::string AttachmentName(const std::string& save_name, const std::string& extension);

// Sends the picture (or the movie) of `host` in the save type `format` through `mail`.
// False when nothing could be written to send.
bool EmailPicture(SaveHost& host, FileTypeCatalog& catalog, IPixvertFormat4* format, CMail& mail);

}  // namespace fotrix
