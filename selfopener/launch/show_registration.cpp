/*
 * Records an unpacked show: it settles the content drive from the registry, writing the value when
 * none is usable, then saves a shell link to the show in that drive's Shows folder. RegisterShow
 * chooses the drive and paths, and CreateShowShortcut looks for a link name that is_free_for
 * accepts. The calling thread must have COM initialised, since the links are COM objects. Both
 * public functions answer the saved link's path, or an empty string on failure.
 */
#include "launch/show_registration.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "package/entry_name.h"
#include "win/com.h"
#include "win/file.h"
#include "win/registry.h"
#include "win/shlobj.h"
#include "win/storage.h"

namespace selfopener {

namespace {

constexpr char kSuiteKey[] = "SOFTWARE\\Norv\\Wexlo";
constexpr int kMostTries = 32000;

// Owns one reference and releases it on scope exit, so early returns need no clean-up. Copying is
// barred because two owners would release it twice. out() does not release an earlier pointer, so
// fill each object only once.
template <typename T>
class ComPointer {
 public:
  ComPointer() = default;
  ComPointer(const ComPointer&) = delete;
  ComPointer& operator=(const ComPointer&) = delete;
  ~ComPointer() {
    if (pointer_) pointer_->Release();
  }
  T* operator->() const { return pointer_; }
  T* get() const { return pointer_; }
  void** out() { return reinterpret_cast<void**>(&pointer_); }

 private:
  T* pointer_ = nullptr;
};

std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Whether the shortcut at `path` may take the show's link: missing, unreadable, or already
// leading to the same show.
bool is_free_for(const std::string& path, const std::string& target) {
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  ComPointer<IShellLinkA> link;
  ComPointer<IPersistFile> file;
  // Without a link object the file cannot be examined, so it counts as taken and is not
  // overwritten.
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.out())) ||
      FAILED(link->QueryInterface(IID_IPersistFile, file.out())))
    return false;
  if (FAILED(file->Load(wide(path).c_str(), STGM_READ))) return true;
  // With SLR_NO_UI the high word is a time limit in milliseconds, here 100, so a lost target
  // cannot stall the search. A link that does not resolve may be replaced.
  if (FAILED(link->Resolve(nullptr, SLR_NO_UI | SLR_UPDATE | (100u << 16)))) return true;
  char resolved[MAX_PATH] = {};
  if (FAILED(link->GetPath(resolved, MAX_PATH, nullptr, SLGP_UNCPRIORITY))) return true;
  return SameNameIgnoringCase(resolved, target);
}

}  // namespace

// Tries "Demo.tlv.lnk", then "Demo (2).tlv.lnk" and so on. Unpacking the same show to the same
// place again reuses its link instead of adding another.
std::string CreateShowShortcut(const std::string& folder, const std::string& show_name, const std::string& target,
                               const std::string& icon, const std::string& working_folder) {
  std::string path;
  for (int attempt = 1; attempt <= kMostTries; ++attempt) {
    std::string candidate = folder + "\\" + show_name;
    if (attempt > 1) candidate += " (" + std::to_string(attempt) + ")";
    candidate += ".tlv.lnk";
    // Later candidates are never shorter, so there is no point in trying on.
    if (candidate.size() > kLongestPath) return {};
    if (is_free_for(candidate, target)) {
      path = std::move(candidate);
      break;
    }
  }
  if (path.empty()) return {};
  ComPointer<IShellLinkA> link;
  ComPointer<IPersistFile> file;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.out())) ||
      FAILED(link->QueryInterface(IID_IPersistFile, file.out())))
    return {};
  if (FAILED(link->SetPath(target.c_str())) || FAILED(link->SetIconLocation(icon.c_str(), 0)) ||
      FAILED(link->SetWorkingDirectory(working_folder.c_str())) || FAILED(file->Save(wide(path).c_str(), TRUE)))
    return {};
  return path;
}

std::string RegisterShow(const std::string& player_folder, const std::string& unpack_folder,
                         const std::string& show_name, const std::string& show_path) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSuiteKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return {};
  char content[MAX_PATH] = {};
  // Leaves the last byte of the zeroed buffer untouched, so the text stays terminated even if the
  // stored value is not.
  DWORD size = sizeof content - 1;
  DWORD type = 0;
  char drive = 0;
  if (RegQueryValueExA(key, "Content", nullptr, &type, reinterpret_cast<LPBYTE>(content), &size) == ERROR_SUCCESS &&
      type == REG_SZ && std::isalpha(static_cast<unsigned char>(content[0]))) {
    drive = upper(content[0]);
  } else if (!player_folder.empty() && std::isalpha(static_cast<unsigned char>(player_folder[0])) &&
             player_folder.size() > 1 && player_folder[1] == ':') {
    // Without a usable "Content" value the player's drive decides: "D:\Program Files\..." records
    // "D:\Norv\Content". A player folder without a drive letter leaves `drive` at 0 and no link is
    // made.
    drive = upper(player_folder[0]);
    const std::string value = std::string(1, drive) + ":\\Norv\\Content";
    RegSetValueExA(key, "Content", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  }
  RegCloseKey(key);
  if (drive == 0) return {};
  const std::string folder = std::string(1, drive) + ":\\Norv\\Content\\Shows";
  // The link goes to the content drive, which may differ from the drive the show was unpacked to.
  return CreateShowShortcut(folder, show_name, show_path, player_folder + "\\TellarionPlayer.exe", unpack_folder);
}

}  // namespace selfopener
