// AddFontResourceA and RemoveFontResourceA: font files made usable by family name for this
// process through fontconfig's application fonts, which the font lookup (font_face.cpp) sees.
#include <map>
#include <string>

#include "gdi/font.h"
#include "gdi/font_library.h"
#include "kernel/files/path_map.h"
#include "win/gdi.h"

namespace norv::gdi {
namespace {

// Each added file with the number of times it was added; the lock is fontconfig's.
std::map<std::string, int>& added_files() {
  static std::map<std::string, int> files;
  return files;
}

std::optional<std::string> host_file(LPCSTR file) {
  if (file == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  DWORD error = ERROR_SUCCESS;
  auto host = platform::to_host_path(file, &error);
  if (!host) {
    SetLastError(error);
    return std::nullopt;
  }
  return host->string();
}

}  // namespace
}  // namespace norv::gdi

using namespace norv::gdi;

int AddFontResourceA(LPCSTR file) {
  const auto host = host_file(file);
  if (!host) return 0;
  std::lock_guard guard(fontconfig_lock());
  if (!fontconfig_ready()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  const FontconfigCalls& fc = *fontconfig_calls();
  int faces = 0;
  FcPattern* pattern = fc.FreeTypeQuery(reinterpret_cast<const FcChar8*>(host->c_str()), 0, nullptr, &faces);
  if (pattern == nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  fc.PatternDestroy(pattern);
  int& count = added_files()[*host];
  if (count == 0 && !fc.ConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(host->c_str()))) {
    added_files().erase(*host);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  ++count;
  return faces > 0 ? faces : 1;
}

BOOL RemoveFontResourceA(LPCSTR file) {
  const auto host = host_file(file);
  if (!host) return FALSE;
  std::lock_guard guard(fontconfig_lock());
  auto& files = added_files();
  auto it = files.find(*host);
  if (it == files.end()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (--it->second > 0) return TRUE;
  files.erase(it);
  const FontconfigCalls& fc = *fontconfig_calls();  // loaded when the file was added
  // fontconfig forgets application fonts only all at once: the others are added again.
  fc.ConfigAppFontClear(nullptr);
  for (const auto& [path, count] : files) fc.ConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()));
  return TRUE;
}
