// The search's shortcuts in its results folder to the pictures it found: each named after the
// picture without its extension, with "(2)", "(3)" ... when another picture of that name has a
// shortcut there already, and written again when the shortcut of that name leads to this picture.
#pragma once

#include <string>
#include <unordered_set>

#include "ctlkit/com_ref.h"
#include "win/shlobj.h"
#include "win/storage.h"

namespace imageroamer {

// Makes all of one search's shortcuts with the same two shell links: one that is written, one
// that reads a shortcut already there. What the results folder holds is listed once, when the
// object is made, and kept up to date with what it writes, so that a name nothing holds yet is
// not looked for on the disk.
class ResultShortcuts {
 public:
  explicit ResultShortcuts(std::string results);

  // 0, or -1 when the shortcut cannot be made or saved.
  int Make(const std::string& picture);

 private:
  // The target of the shortcut at `path`, when one can be read there and its target is present.
  bool ReadTarget(const std::string& path, std::string* target);

  std::string results_;
  std::unordered_set<std::string> taken_;  // names in the results folder, lower case
  ctlkit::ComRef<IShellLinkA> link_, reader_;
  ctlkit::ComRef<IPersistFile> link_file_, reader_file_;
};

}  // namespace imageroamer
