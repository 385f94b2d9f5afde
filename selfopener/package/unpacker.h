// Unpacking a package: every file of its directory inflated and checked into a staging name
// beside its target, packed sounds expanded, file times set, and only when every file is good
// all of them moved into place. A failed or cancelled unpack removes what it wrote and puts back
// the files it replaced; a package without a show file is refused before anything is written.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "package/package_directory.h"

namespace selfopener {

struct UnpackRequest {
  std::string package_path;
  std::string unpack_folder;     // the show's files (made with the folders above it)
  std::string installer_folder;  // the player installer's files
  std::string show_name;         // the show file is unpack folder\show name.tlv
  // Cleared by another party (the dialog's Cancel) to stop before the next file.
  const std::atomic<bool>* running = nullptr;
  // Called before each file: the place to let the dialog handle one message.
  std::function<void()> between_files;
  // Bytes written over all files and the total stated size.
  std::function<void(std::uint64_t written, std::uint64_t total)> progress;
};

struct UnpackResult {
  int message = kMessageNone;   // the message to show; none on success or cancel
  std::string message_text;     // the path a message names, when it names one
  DWORD system_error = 0;       // for messages shown with the system's text
  bool cancelled = false;
  bool carries_player = false;
  std::string show_path;                    // empty when the package holds no show file
  std::vector<std::string> installer_files; // as unpacked

  bool ok() const { return message == kMessageNone && !cancelled; }
};

UnpackResult UnpackPackage(const UnpackRequest& request);

}  // namespace selfopener
