/*
 * Decides which icon stands for a path or item and makes it, keeping the two steps apart. The
 * choice is carried as an IconSource, which can be compared, handed to a caller as location text
 * plus index, and turned back into a source later. Only make_icon loads an image, trying the
 * module first and the built-in set after it. The COM extractor and ExtractAssociatedIconA are
 * both thin layers over these same functions.
 */
#include "shell/icons/file_icons.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include "com/builtin_class.h"
#include "kernel/process/process.h"
#include "module/module_search.h"
#include "shell/file_types.h"
#include "user/images/icon_objects.h"
#include "win/shellapi.h"
#include "win/user.h"

namespace norv::shell {
namespace {

using images::BuiltinIcon;

// Only `text` is lowered, so `tail` must be given in lower case.
bool ends_with_ignoring_case(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && lowercase(text.substr(text.size() - tail.size())) == tail;
}

// Expects the form extension_of gives, lower case with its dot; an empty or unlisted extension
// gets the plain file icon.
BuiltinIcon icon_of_extension(const std::string& extension) {
  struct Kind {
    BuiltinIcon icon;
    std::initializer_list<std::string_view> extensions;
  };
  static const Kind kKinds[] = {
      {BuiltinIcon::picture, {".bmp", ".dib", ".jpg", ".jpeg", ".jpe", ".jfif", ".jfi", ".png", ".gif", ".tif",
                              ".tiff", ".pcx", ".pcc", ".tga", ".pct", ".pict", ".pic", ".psd", ".iff", ".lbm",
                              ".ras", ".rle", ".sgi", ".rgb", ".rgba", ".wmf", ".emf", ".wpg", ".mfs"}},
      {BuiltinIcon::sound, {".wav", ".mid", ".midi", ".rmi", ".mod", ".s3m", ".mp3", ".au", ".aif", ".aiff", ".snd"}},
      {BuiltinIcon::show, {".shw", ".tlv"}},
      {BuiltinIcon::shortcut, {".lnk"}},
      {BuiltinIcon::application, {".exe", ".com", ".bat"}},
  };
  for (const Kind& kind : kKinds)
    if (std::find(kind.extensions.begin(), kind.extensions.end(), extension) != kind.extensions.end()) return kind.icon;
  return BuiltinIcon::file;
}

// The icon a file type registers: HKEY_CLASSES_ROOT\.ext names a class whose DefaultIcon holds
// "module,index".
std::optional<IconSource> registered_icon(std::string_view path, const std::string& extension, BuiltinIcon kind) {
  if (extension.empty()) return std::nullopt;
  auto type = class_text(extension);
  auto location = type ? class_text(*type + "\\DefaultIcon") : std::nullopt;
  if (!location) return std::nullopt;
  std::string text = *location;
  int index = 0;
  // The last comma is the separator, since a path may hold commas too: "C:\a,b\x.dll,-3" gives
  // module "C:\a,b\x.dll" and index -3. Without a comma the index stays 0.
  if (auto comma = text.rfind(','); comma != std::string::npos) {
    index = std::atoi(text.c_str() + comma + 1);
    text.resize(comma);
  }
  text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
  // Compared after the quotes are gone, so a quoted "%1" also stands for the file itself.
  if (text == "%1") text = std::string(path);
  if (text.empty()) return std::nullopt;
  return IconSource{text, index, kind};
}

// The host file of a module that an icon location names.
std::optional<std::filesystem::path> module_file(const std::string& module) {
  DWORD error = ERROR_SUCCESS;
  // A library and a program are looked for by different searches; whatever does not end in ".dll"
  // goes to the program search.
  if (ends_with_ignoring_case(module, ".dll")) return platform::modules::find_library_file(module, nullptr, &error);
  return platform::find_program(module, &error);
}

// Hands out one fixed source through IExtractIconA. The destructor is private, so outside code
// cannot delete the object; the befriended base can.
class ExtractIcon final : public com::SingleInterfaceObject<ExtractIcon, IExtractIconA, IID_IExtractIconA> {
 public:
  explicit ExtractIcon(IconSource source) : source_(std::move(source)) {}

  HRESULT GetIconLocation(UINT, LPSTR file, UINT size, int* index, UINT* flags) override {
    if (!file || size == 0 || !index || !flags) return E_INVALIDARG;
    std::string location = source_.module.empty() ? std::string(kBuiltinIconModule) : source_.module;
    // The terminating zero needs a place too, so a location that does not fit is refused rather
    // than cut.
    if (location.size() >= size) return E_INVALIDARG;
    std::memcpy(file, location.c_str(), location.size() + 1);
    *index = source_.index;
    *flags = GIL_NOTFILENAME | GIL_PERCLASS;
    return S_OK;
  }

  HRESULT Extract(LPCSTR file, UINT index, HICON* large, HICON* small, UINT sizes) override {
    if (!file) return E_INVALIDARG;
    // The index travels unsigned through the interface; the cast brings a negative one such as -3
    // back.
    IconSource source = source_of_location(file, int(index));
    // The location this object gave keeps its own fallback.
    if (source.module == source_.module && source.index == source_.index) source = source_;
    // The low word holds the large size and the high word the small one; 0 asks for the system's
    // size.
    int large_size = LOWORD(sizes) ? LOWORD(sizes) : GetSystemMetrics(SM_CXICON);
    int small_size = HIWORD(sizes) ? HIWORD(sizes) : GetSystemMetrics(SM_CXSMICON);
    HICON made_large = large ? make_icon(source, large_size) : nullptr;
    HICON made_small = small ? make_icon(source, small_size) : nullptr;
    // Both requested icons or none: if one fails, the other is destroyed and the caller's handles
    // are left unwritten.
    if ((large && !made_large) || (small && !made_small)) {
      if (made_large) DestroyIcon(made_large);
      if (made_small) DestroyIcon(made_small);
      return E_FAIL;
    }
    if (large) *large = made_large;
    if (small) *small = made_small;
    return S_OK;
  }

 private:
  friend class com::SingleInterfaceObject<ExtractIcon, IExtractIconA, IID_IExtractIconA>;
  ~ExtractIcon() = default;

  IconSource source_;
};

}  // namespace

IconSource icon_of_path(std::string_view windows_path, bool folder) {
  if (folder) {
    // Two or three characters with a colon second, as in "C:" or "C:\"; "C:\x" is already a
    // folder.
    bool drive_root = windows_path.size() <= 3 && windows_path.size() >= 2 && windows_path[1] == ':';
    return IconSource{{}, int(drive_root ? BuiltinIcon::drive : BuiltinIcon::folder), BuiltinIcon::folder};
  }
  std::string extension = extension_of(windows_path);
  BuiltinIcon kind = icon_of_extension(extension);
  // A registered icon wins over the built-in choice, even for programs; `kind` goes along as its
  // fallback.
  if (auto registered = registered_icon(windows_path, extension, kind)) return *registered;
  // A program shows its own first icon, as though it registered "%1".
  if (kind == BuiltinIcon::application && extension == ".exe") return IconSource{std::string(windows_path), 0, kind};
  return IconSource{{}, int(kind), kind};
}

IconSource icon_of_item(const Location& parent, const ShellItem& item) {
  switch (item.kind) {
    case ItemKind::drives:
    case ItemKind::drive: return IconSource{{}, int(BuiltinIcon::drive), BuiltinIcon::drive};
    case ItemKind::entry: break;
  }
  auto path = item_path(parent, item);
  // An item without a path still has a name, whose extension is enough to choose by.
  return icon_of_path(path ? *path : item.name, item.is_folder());
}

IconSource source_of_location(std::string_view file, int index) {
  const std::string name = lowercase(file);
  // The built-in module by its name alone or at the end of a path.
  const std::size_t before = name.size() - std::min(name.size(), kBuiltinIconModule.size());
  // Taking the smaller size above keeps `before` from wrapping on short names. For
  // "c:\windows\shell32.dll" it is 11 and the character at 10 is a backslash, so the built-in set
  // is meant; "myshell32.dll" has 'y' there and stays an ordinary module.
  if (name.ends_with(kBuiltinIconModule) && (before == 0 || name[before - 1] == '\\'))
    return IconSource{{}, index, BuiltinIcon::file};
  return IconSource{std::string(file), index, BuiltinIcon::file};
}

HICON make_icon(const IconSource& source, int size) {
  std::optional<images::IconImage> image;
  if (!source.module.empty()) {
    auto host = module_file(source.module);
    auto bundle = host ? platform::bundle_of_file(*host) : nullptr;
    if (bundle) image = images::icon_by_index(*bundle, source.index, size, size);
  }
  if (!image) {
    // With no module the index itself picks the built-in icon; with one, the index belongs to that
    // module, so the fallback is used instead.
    int builtin = source.module.empty() ? source.index : int(source.fallback);
    if (builtin < 0 || builtin >= int(BuiltinIcon::count)) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    image = images::builtin_icon(BuiltinIcon(builtin), size, size);
  }
  return image ? images::insert_icon(std::move(*image), false) : nullptr;
}

IExtractIconA* new_extract_icon(IconSource source) { return new (std::nothrow) ExtractIcon(std::move(source)); }

}  // namespace norv::shell

using namespace norv::shell;

HICON ExtractAssociatedIconA(HINSTANCE, LPSTR path, WORD* index) {
  if (!path || !index) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD attributes = GetFileAttributesA(path);
  // A path whose attributes cannot be read is treated as a file, so its extension still chooses an
  // icon.
  bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  IconSource source = icon_of_path(path, folder);
  HICON icon = make_icon(source, GetSystemMetrics(SM_CXICON));
  if (!icon) return nullptr;
  // The caller learns where the icon came from: a module's path, or the layer's set.
  std::string location = source.module.empty() ? std::string(kBuiltinIconModule) : source.module;
  // `path` is also the output and comes without a size, so the caller's buffer must have room for
  // MAX_PATH bytes. A longer location leaves the text as it was.
  if (location.size() < MAX_PATH) std::memcpy(path, location.c_str(), location.size() + 1);
  *index = WORD(source.index);
  return icon;
}
