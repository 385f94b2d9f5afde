/*
 * Writes one shortcut per found picture into the results folder and picks a file name that does
 * not displace another picture's shortcut. The constructor lists the names already there; Make
 * checks each candidate name against that list and opens an existing shortcut only when the name
 * is taken.
 */
#include "search/result_shortcut.h"

#include <cstdio>
#include <cctype>
#include <cstring>

#include "norv/folder_entries.h"
#include "win/com.h"
#include "win/crt.h"

namespace imageroamer {

namespace {

// Paths are the system's narrow text; each byte widens to one character.
std::u16string Wide(const std::string& text) {
  std::u16string wide;
  // The cast keeps bytes from 0x80 up from being sign-extended where char is signed: 0xE9 becomes
  // U+00E9, not U+FFE9.
  for (const char c : text) wide.push_back(static_cast<unsigned char>(c));
  return wide;
}

// A shell link and its file interface, made once.
bool MakeLink(ctlkit::ComRef<IShellLinkA>& link, ctlkit::ComRef<IPersistFile>& file) {
  if (link && file) return true;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void())) ||
      !link)
    return false;
  return SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.put_void())) && file;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

ResultShortcuts::ResultShortcuts(std::string results) : results_(std::move(results)) {
  // A folder that cannot be listed leaves the set empty, and every name then counts as free.
  if (const auto entries = norv::list_folder_entries(results_))
    for (const norv::FolderEntry& entry : *entries) taken_.insert(Lowered(entry.name));
}

bool ResultShortcuts::ReadTarget(const std::string& path, std::string* target) {
  if (!MakeLink(reader_, reader_file_)) return false;
  // Loading replaces everything the reader held from the shortcut before.
  const std::u16string wide = Wide(path);
  // Resolve runs without a dialog and fails when the target cannot be found, so a dead shortcut
  // counts as unreadable and Make reuses its name.
  if (FAILED(reader_file_->Load(reinterpret_cast<LPCOLESTR>(wide.c_str()), 0)) ||
      FAILED(reader_->Resolve(nullptr, SLR_NO_UI)))
    return false;
  char found[MAX_PATH]{};
  if (FAILED(reader_->GetPath(found, MAX_PATH, nullptr, 0))) return false;
  *target = found;
  return true;
}

int ResultShortcuts::Make(const std::string& picture) {
  if (!MakeLink(link_, link_file_)) return -1;
  const std::size_t slash = picture.rfind('\\');
  const std::string name = slash == std::string::npos ? picture : picture.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? std::string() : picture.substr(0, slash);
  // Every field a shortcut of the search holds is set anew for each picture.
  link_->SetPath(picture.c_str());
  link_->SetDescription(("Shortcut to " + name).c_str());
  link_->SetWorkingDirectory(folder.c_str());

  const std::size_t dot = name.rfind('.');
  // Only the last extension goes: "a.b.jpg" gives "a.b".
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  std::string file = stem + ".lnk";
  for (int n = 1;;) {
    std::string target;
    // Ends on a free name, or on a taken one that yields no target, which is then written over.
    if (!taken_.contains(Lowered(file)) || !ReadTarget(results_ + "\\" + file, &target)) break;
    ++n;
    // The shortcut already leads to this picture, so it is rewritten under the same name.
    // Otherwise, with "cat.lnk" leading elsewhere, n is now 2 and "cat(2).lnk" is tried, then
    // "cat(3).lnk".
    if (_stricmp(target.c_str(), picture.c_str()) == 0) break;
    char number[16];
    std::snprintf(number, sizeof number, "(%d)", n);
    file = stem + number + ".lnk";
  }
  const std::u16string wide = Wide(results_ + "\\" + file);
  if (FAILED(link_file_->Save(reinterpret_cast<LPCOLESTR>(wide.c_str()), TRUE))) return -1;
  // Recorded only after a successful save, so that a later picture of the same name in this search
  // sees it as taken.
  taken_.insert(Lowered(file));
  return 0;
}

}  // namespace imageroamer
