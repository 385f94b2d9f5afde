/*
 * Finds the panel files that can be offered as skins. The listing walks the folder by file
 * extension, drops help panels by name, and then opens each remaining file as a compound file to
 * check its stored version.
 */
#include "setupfiles/panel_choice.h"

#include <strings.h>

#include "ctlkit/com_ref.h"
#include "norv/utf16.h"
#include "win/file.h"
#include "win/storage.h"

namespace fotrix {

using ctlkit::ComRef;

bool IsPanelFile(const std::string& path, std::uint32_t version) {
  const std::u16string wide = norv::platform::utf16_from_utf8(path);
  // A file that is not a compound file gives S_FALSE, which FAILED would let through, hence the
  // comparison with S_OK.
  if (StgIsStorageFile(wide.c_str()) != S_OK) return false;
  ComRef<IStorage> storage;
  // Read only: another program may read the file at the same time.
  if (FAILED(StgOpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, storage.put())) ||
      !storage)
    return false;
  ComRef<IStream> stream;
  // Compound file streams have to be opened with exclusive sharing, even for reading. A stream
  // that cannot be opened means the file states no version, and it is accepted.
  if (FAILED(storage->OpenStream(u"SPVersion", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put())) ||
      !stream)
    return true;
  std::uint8_t bytes[4] = {};
  ULONG read = 0;
  // A stream too short for four bytes is treated like a missing one.
  if (FAILED(stream->Read(bytes, sizeof bytes, &read)) || read < sizeof bytes) return true;
  // The version is stored low byte first: 01 00 00 00 is version 1.
  const std::uint32_t stored = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                               std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
  return stored == version;
}

std::vector<std::string> ListPanelChoices(const std::string& install_folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA((install_folder + "Panels\\*.PNL").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = found.cFileName;
    const std::size_t dot = name.rfind('.');
    // Cuts at the last dot only, so "Blue.v2.PNL" becomes "Blue.v2".
    if (dot != std::string::npos) name.resize(dot);
    // In a do-while loop, continue goes to the condition, so the search still moves to the next
    // file. "HelpMain" is skipped; "Hel" is too short to match.
    if (name.size() >= 4 && strncasecmp(name.c_str(), "help", 4) == 0) continue;
    if (IsPanelFile(install_folder + "Panels\\" + name + ".PNL", 1)) names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

}  // namespace fotrix
