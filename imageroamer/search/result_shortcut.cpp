#include "search/result_shortcut.h"

#include <cstdio>
#include <cstring>

#include "ctlkit/com_ref.h"
#include "win/com.h"
#include "win/crt.h"
#include "win/shlobj.h"
#include "win/storage.h"

namespace imageroamer {

namespace {

// Paths are the system's narrow text; each byte widens to one character.
std::u16string Wide(const std::string& text) {
  std::u16string wide;
  for (const char c : text) wide.push_back(static_cast<unsigned char>(c));
  return wide;
}

// The target of the shortcut at `path`, when one can be read there and its target is present.
bool ReadShortcutTarget(const std::string& path, std::string* target) {
  ctlkit::ComRef<IShellLinkA> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void())) ||
      !link)
    return false;
  ctlkit::ComRef<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.put_void())) || !file) return false;
  const std::u16string wide = Wide(path);
  if (FAILED(file->Load(reinterpret_cast<LPCOLESTR>(wide.c_str()), 0)) || FAILED(link->Resolve(nullptr, SLR_NO_UI))) return false;
  char found[MAX_PATH]{};
  if (FAILED(link->GetPath(found, MAX_PATH, nullptr, 0))) return false;
  *target = found;
  return true;
}

}  // namespace

int MakeResultShortcut(const std::string& picture, const std::string& results) {
  ctlkit::ComRef<IShellLinkA> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void())) ||
      !link)
    return -1;
  const std::size_t slash = picture.rfind('\\');
  const std::string name = slash == std::string::npos ? picture : picture.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? std::string() : picture.substr(0, slash);
  link->SetPath(picture.c_str());
  link->SetDescription(("Shortcut to " + name).c_str());
  link->SetWorkingDirectory(folder.c_str());

  const std::size_t dot = name.rfind('.');
  const std::string base = results + "\\" + (dot == std::string::npos ? name : name.substr(0, dot));
  std::string path = base + ".lnk";
  for (int n = 1;;) {
    std::string target;
    if (!ReadShortcutTarget(path, &target)) break;
    ++n;
    if (_stricmp(target.c_str(), picture.c_str()) == 0) break;
    char number[16];
    std::snprintf(number, sizeof number, "(%d)", n);
    path = base + number + ".lnk";
  }
  ctlkit::ComRef<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.put_void())) || !file) return -1;
  const std::u16string wide = Wide(path);
  return SUCCEEDED(file->Save(reinterpret_cast<LPCOLESTR>(wide.c_str()), TRUE)) ? 0 : -1;
}

}  // namespace imageroamer
