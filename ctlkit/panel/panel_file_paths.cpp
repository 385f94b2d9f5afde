// Panel files by name: the extension rules, saving through a temporary file, loading a whole
// file or only its strings, and a panel's own file.
#include <cstdio>
#include <cstring>

#include "ctlkit/com_ref.h"
#include "ctlkit/panel_file.h"
#include "norv/temporary_file.h"
#include "norv/utf16.h"
#include "panel/norv_panel.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace ctlkit {
namespace {

// The file name buffers of the rules, terminator included.
constexpr std::size_t kPathRoom = 256;
constexpr std::size_t kStringsPathRoom = 264;
constexpr char kExtension[] = ".pnl";
// Read access that lets others read too, for the strings as for a whole load: every program
// reads the same panel files, and an exclusive open would make a program starting at the same
// moment fail its load and come up with the controls where the file does not put them.
constexpr DWORD kLoadMode = STGM_PRIORITY | STGM_SHARE_DENY_WRITE | STGM_READ;
constexpr DWORD kStringsMode = STGM_SHARE_DENY_WRITE | STGM_READ;
constexpr DWORD kCreateMode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr HRESULT kPathTooLong = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);

// Where the last '.' of the name stands when no folder separator follows it.
std::optional<std::size_t> ExtensionDot(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::size_t separator = path.find_last_of("\\/");
  if (separator != std::string_view::npos && separator > dot) return std::nullopt;
  return dot;
}

std::optional<std::string> Fitting(std::string path, std::size_t room) {
  if (path.size() + 1 > room) return std::nullopt;
  return path;
}

std::u16string Wide(const std::string& path) { return norv::platform::utf16_from_utf8(path); }

}  // namespace

std::u16string ChildStorageName(std::size_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%03zu", kChildStoragePrefix, index);
  return std::u16string(name, name + std::strlen(name));
}

std::optional<std::string> PanelFilePath(const char* path) {
  if (path == nullptr) return std::nullopt;
  std::string name = path;
  if (!ExtensionDot(name)) name += kExtension;
  return Fitting(std::move(name), kPathRoom);
}

std::optional<std::string> PanelStringsPath(const char* path) {
  if (path == nullptr) return std::nullopt;
  std::string name = path;
  if (const auto dot = ExtensionDot(name)) name.resize(*dot);
  name += kExtension;
  return Fitting(std::move(name), kStringsPathRoom);
}

HRESULT NorvPanel::SaveToFile(const char* path) {
  if (path == nullptr) return E_FAIL;
  const std::optional<std::string> file = PanelFilePath(path);
  if (!file) return kPathTooLong;
  // The old file stays byte for byte until the new one is whole.
  norv::TemporaryFile temporary(*file, "pnl");
  if (temporary.name().empty()) return HRESULT_FROM_WIN32(GetLastError());
  ComRef<IStorage> root;
  HRESULT hr = StgCreateDocfile(Wide(temporary.name()).c_str(), kCreateMode, 0, root.put());
  if (SUCCEEDED(hr) && !root) hr = E_FAIL;
  if (FAILED(hr)) return hr;
  saving_own_file_ = true;
  hr = Save(root.get());
  saving_own_file_ = false;
  if (SUCCEEDED(hr)) hr = root->Commit(STGC_DEFAULT);
  root.reset();
  if (SUCCEEDED(hr)) hr = temporary.replace(*file);
  return hr;
}

HRESULT NorvPanel::LoadFromFile(const char* path) {
  if (path == nullptr) return E_FAIL;
  SetComposite(nullptr);
  const std::optional<std::string> file = PanelFilePath(path);
  if (!file) return kPathTooLong;
  ComRef<IStorage> root;
  HRESULT hr = StgOpenStorage(Wide(*file).c_str(), nullptr, kLoadMode, nullptr, 0, root.put());
  if (SUCCEEDED(hr) && !root) hr = E_FAIL;
  if (FAILED(hr)) return hr;
  loading_own_file_ = true;
  hr = Load(root.get());
  loading_own_file_ = false;
  return hr;
}

HRESULT NorvPanel::LoadStringsFromFile(const char* path) {
  if (strings_loaded_) return S_OK;
  if (path == nullptr) return E_FAIL;
  const std::optional<std::string> file = PanelStringsPath(path);
  if (!file) return kPathTooLong;
  ComRef<IStorage> root;
  HRESULT hr = StgOpenStorage(Wide(*file).c_str(), nullptr, kStringsMode, nullptr, 0, root.put());
  if (SUCCEEDED(hr) && !root) hr = E_FAIL;
  ComRef<IStream> stream;
  if (SUCCEEDED(hr)) hr = OpenStreamIn(root.get(), kPanelStringsStream, &stream);
  if (SUCCEEDED(hr)) hr = strings_ != nullptr ? strings_->Load(stream.get()) : E_FAIL;
  strings_loaded_ = SUCCEEDED(hr);
  return hr;
}

void NorvPanel::set_panel_file(const char* path) {
  if (path == nullptr) {
    panel_file_.reset();
  } else {
    panel_file_ = path;
  }
}

HRESULT NorvPanel::SetPanelPath(const char* path) {
  if (path == nullptr) return S_OK;
  set_panel_file(path);
  const std::string file = *panel_file_;
  const HRESULT loaded = LoadFromFile(file.c_str());
  LoadStringsFromFile(file.c_str());
  for (const auto& entry : children_) {
    const POINT at{entry->position.x, entry->position.y};
    entry->control->SetPosition(&at);
  }
  // The host learns whether the file loaded; what did load stays either way.
  return loaded;
}

}  // namespace ctlkit
