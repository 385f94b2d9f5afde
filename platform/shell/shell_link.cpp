// The shell link object: IShellLinkA over the link's fields, IPersistFile over .lnk files.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "com/builtin_class.h"
#include "norv/utf16.h"
#include "kernel/files/path_map.h"
#include "kernel/files/whole_file_save.h"
#include "norv/whole_file.h"
#include "norv/builtin_modules.h"
#include "shell/link_format.h"
#include "win/com.h"
#include "win/file.h"
#include "win/process.h"
#include "win/shellapi.h"
#include "win/shlobj.h"
#include "win/storage.h"

namespace norv::platform {

// Real links are a few hundred bytes.
constexpr DWORD kLargestLinkFile = 1 << 20;

// Three outcomes share the return value and *error: a parsed link; nullopt with an error code,
// when the file could not be read; and nullopt with ERROR_SUCCESS, when it was read or sized but
// is no link. Callers must look at both, as Load does to choose between a Win32 failure and
// E_FAIL.
std::optional<ShellLinkFields> read_shell_link_file(const std::string& path, DWORD* error) {
  *error = ERROR_SUCCESS;
  auto bytes = read_whole_file(path, kLargestLinkFile, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!bytes) {
    *error = GetLastError();
    // A file too large to be a link is no link, not a failure to read it.
    if (*error == ERROR_INVALID_DATA) *error = ERROR_SUCCESS;
    return std::nullopt;
  }
  return parse_shell_link(*bytes);
}

}  // namespace norv::platform

namespace norv::shell {
namespace {

using platform::ShellLinkFields;


// Text that doesn't fit is cut, still with S_OK, and the result always ends in a NUL: with cch 5,
// "C:\a.txt" comes out as "C:\a". A null buffer or a cch below 1 is refused, which also keeps the
// subtraction below from wrapping around.
HRESULT copy_out(const std::string& text, LPSTR buffer, int cch) {
  if (buffer == nullptr || cch <= 0) return E_INVALIDARG;
  std::size_t length = std::min(text.size(), std::size_t(cch) - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return S_OK;
}

// The limit counts the terminator, so with a MAX_PATH of 260 a text of 259 bytes is taken and one
// of 260 is refused. On refusal the field keeps its old value.
HRESULT take_text(LPCSTR text, std::size_t limit, std::string* field) {
  if (text == nullptr) return E_INVALIDARG;
  std::size_t length = std::strlen(text);
  if (length >= limit) return E_INVALIDARG;
  field->assign(text, length);
  return S_OK;
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
// High 1 and low 2 give 0x100000002.
std::uint64_t file_time(const FILETIME& time) { return (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

// One object serves both interfaces over the same fields_: the IShellLinkA setters change them in
// memory and set dirty_, and the IPersistFile side replaces them from a file or writes them out.
// Nothing reaches the disk until Save, or a Resolve that is asked to update.
class ShellLink final : public IShellLinkA, public IPersistFile {
 public:
  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    // Both bases derive from IUnknown, so a direct cast would be ambiguous. IUnknown always goes
    // through IShellLinkA because COM clients compare that pointer to tell whether two interfaces
    // belong to one object.
    if (riid == IID_IUnknown || riid == IID_IShellLinkA) *ppv = static_cast<IShellLinkA*>(this);
    else if (riid == IID_IPersistFile || riid == IID_IPersist) *ppv = static_cast<IPersistFile*>(this);
    else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    // The count is taken from the decrement itself, so only one thread can see zero, and the local
    // copy can still be returned after the object is deleted.
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IShellLinkA
  HRESULT GetPath(LPSTR file, int cch, WIN32_FIND_DATAA* found, DWORD) override {
    // The path goes out first, so a bad buffer returns before anything is written to the find
    // data.
    if (HRESULT hr = copy_out(fields_.local_path, file, cch); FAILED(hr)) return hr;
    if (found) {
      *found = {};
      found->dwFileAttributes = fields_.file_attributes;
      found->nFileSizeLow = fields_.file_size;
      // Each 64-bit time is split into its low and high halves, the reverse of file_time.
      found->ftCreationTime = {DWORD(fields_.creation_time), DWORD(fields_.creation_time >> 32)};
      found->ftLastAccessTime = {DWORD(fields_.access_time), DWORD(fields_.access_time >> 32)};
      found->ftLastWriteTime = {DWORD(fields_.write_time), DWORD(fields_.write_time >> 32)};
      std::string_view path = fields_.local_path;
      // The name is what follows the last separator of either kind: "C:\docs\a.txt" gives "a.txt",
      // and a path without a separator is used whole.
      auto slash = path.find_last_of("\\/");
      copy_out(std::string(slash == std::string_view::npos ? path : path.substr(slash + 1)), found->cFileName,
               int(sizeof found->cFileName));
    }
    // A link without a local path still succeeds, with an empty string in the buffer, and S_FALSE
    // tells the caller so.
    return fields_.local_path.empty() ? S_FALSE : S_OK;
  }
  HRESULT GetIDList(LPITEMIDLIST* list) override {
    // The output is cleared even though the call isn't supported, so a caller that frees the list
    // regardless doesn't use a stale pointer.
    if (list) *list = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetIDList(LPCITEMIDLIST) override { return E_NOTIMPL; }
  HRESULT GetDescription(LPSTR name, int cch) override { return copy_out(fields_.description, name, cch); }
  HRESULT SetDescription(LPCSTR name) override { return set(name, INFOTIPSIZE, &fields_.description); }
  HRESULT GetWorkingDirectory(LPSTR folder, int cch) override { return copy_out(fields_.working_folder, folder, cch); }
  HRESULT SetWorkingDirectory(LPCSTR folder) override { return set(folder, MAX_PATH, &fields_.working_folder); }
  HRESULT GetArguments(LPSTR arguments, int cch) override { return copy_out(fields_.arguments, arguments, cch); }
  HRESULT SetArguments(LPCSTR arguments) override { return set(arguments, INFOTIPSIZE, &fields_.arguments); }
  HRESULT GetHotkey(WORD* key) override {
    if (key == nullptr) return E_INVALIDARG;
    *key = fields_.hot_key;
    return S_OK;
  }
  HRESULT SetHotkey(WORD key) override {
    fields_.hot_key = key;
    dirty_ = true;
    return S_OK;
  }
  HRESULT GetShowCmd(int* show) override {
    if (show == nullptr) return E_INVALIDARG;
    *show = int(fields_.show_command);
    return S_OK;
  }
  HRESULT SetShowCmd(int show) override {
    fields_.show_command = std::uint32_t(show);
    dirty_ = true;
    return S_OK;
  }
  HRESULT GetIconLocation(LPSTR path, int cch, int* index) override {
    if (index == nullptr) return E_INVALIDARG;
    *index = fields_.icon_index;
    return copy_out(fields_.icon_path, path, cch);
  }
  HRESULT SetIconLocation(LPCSTR path, int index) override {
    fields_.icon_index = index;
    // A null path counts as an empty one and clears the icon path, unlike the other text setters,
    // where null is refused.
    return set(path ? path : "", MAX_PATH, &fields_.icon_path);
  }
  HRESULT SetRelativePath(LPCSTR path, DWORD) override { return set(path, MAX_PATH, &fields_.relative_path); }
  HRESULT Resolve(HWND, DWORD flags) override;
  HRESULT SetPath(LPCSTR file) override;

  // IPersistFile
  HRESULT GetClassID(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = CLSID_ShellLink;
    return S_OK;
  }
  HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  HRESULT Load(LPCOLESTR name, DWORD mode) override;
  HRESULT Save(LPCOLESTR name, BOOL remember) override;
  HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
  HRESULT GetCurFile(LPOLESTR* name) override;

 private:
  // Private, so that the object can be destroyed only by its own Release and never lives on the
  // stack.
  ~ShellLink() = default;
  // The text setters share this path: a refused text leaves both the field and dirty_ as they
  // were.
  HRESULT set(LPCSTR text, std::size_t limit, std::string* field) {
    HRESULT hr = take_text(text, limit, field);
    if (SUCCEEDED(hr)) dirty_ = true;
    return hr;
  }
  // Takes the target's attributes, size and times; false when it is missing.
  bool read_target_details(ShellLinkFields* fields);
  HRESULT write_file(const std::string& name);

  // Starts at one, the reference held by whoever created the object.
  std::atomic<ULONG> references_{1};
  ShellLinkFields fields_;
  // UTF-8 name of the file last loaded or saved under; empty for a link that has neither, which
  // Save, Resolve and GetCurFile all test.
  std::string current_file_;
  bool dirty_ = false;
};

// Fields are written only after the query succeeds, so on false they are unchanged and
// GetLastError still holds the reason, which Resolve reads. Only the low 32 bits of the size are
// kept: a 5 GiB target is recorded as 1 GiB.
bool ShellLink::read_target_details(ShellLinkFields* fields) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(fields->local_path.c_str(), GetFileExInfoStandard, &data)) return false;
  fields->file_attributes = data.dwFileAttributes;
  fields->file_size = data.nFileSizeLow;
  fields->creation_time = file_time(data.ftCreationTime);
  fields->access_time = file_time(data.ftLastAccessTime);
  fields->write_time = file_time(data.ftLastWriteTime);
  return true;
}

HRESULT ShellLink::SetPath(LPCSTR file) {
  if (file == nullptr) return E_INVALIDARG;
  char full[MAX_PATH];
  DWORD length = *file ? GetFullPathNameA(file, MAX_PATH, full, nullptr) : 0;
  // GetFullPathNameA returns 0 on failure and the needed size when the buffer is too small, so
  // both cases are refused here. An empty string skips the call and clears the target.
  if (*file && (length == 0 || length >= MAX_PATH)) return E_INVALIDARG;
  ShellLinkFields updated = fields_;
  updated.local_path = *file ? full : "";
  // The old target's details are cleared first; otherwise a new target that can't be found would
  // keep the attributes, size and times of the previous one.
  updated.file_attributes = 0;
  updated.file_size = 0;
  updated.creation_time = updated.access_time = updated.write_time = 0;
  if (!updated.local_path.empty()) read_target_details(&updated);
  fields_ = updated;
  dirty_ = true;
  // A target that does not exist yet is kept as given, as the system does.
  return S_OK;
}

// Refreshes the recorded details of the stored path. It doesn't search for a target that has
// moved: a missing one is reported as an error and the fields stay as they were.
HRESULT ShellLink::Resolve(HWND, DWORD flags) {
  if (fields_.local_path.empty()) return E_FAIL;
  ShellLinkFields updated = fields_;
  if (!read_target_details(&updated)) {
    DWORD error = GetLastError();
    // A missing folder keeps its own code; any other failure is reported as file not found.
    return HRESULT_FROM_WIN32(error == ERROR_PATH_NOT_FOUND ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
  }
  // The access time is left out of the comparison, so a target that was merely read doesn't make
  // the link dirty or cause a rewrite. The new time is still stored in memory.
  bool changed = updated.file_attributes != fields_.file_attributes || updated.file_size != fields_.file_size ||
                 updated.write_time != fields_.write_time;
  fields_ = updated;
  if (changed) dirty_ = true;
  // The file is rewritten only when something changed, SLR_UPDATE is given without SLR_NOUPDATE,
  // and the link has a file. Otherwise the change stays in memory with dirty_ set.
  if (changed && (flags & SLR_UPDATE) && !(flags & SLR_NOUPDATE) && !current_file_.empty())
    return write_file(current_file_);
  return S_OK;
}

HRESULT ShellLink::Load(LPCOLESTR name, DWORD) {
  if (name == nullptr) return E_INVALIDARG;
  std::string path = platform::utf8_from_utf16(name);
  DWORD error = ERROR_SUCCESS;
  auto parsed = platform::read_shell_link_file(path, &error);
  // The read error is tested before the missing result, because both cases return no fields and
  // only the first has a Win32 code to pass on.
  if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
  if (!parsed) return E_FAIL;
  // The object changes only from here on, so a failed load keeps the earlier fields, file name and
  // dirty state.
  fields_ = std::move(*parsed);
  current_file_ = path;
  dirty_ = false;
  return S_OK;
}

// Shared by Save and Resolve. dirty_ is cleared only after the whole file is in place, so a failed
// write can be tried again; the error goes out both as the HRESULT and through GetLastError.
HRESULT ShellLink::write_file(const std::string& name) {
  const std::vector<std::uint8_t> bytes = platform::write_shell_link(fields_);
  // Written beside the target under a temporary name, then renamed over it, so a reader never
  // sees half a link.
  const DWORD error = platform::save_whole_file(name, bytes);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return HRESULT_FROM_WIN32(error);
  }
  dirty_ = false;
  return S_OK;
}

// A null name means the current file. If the link has none either, there is nowhere to write and
// the call is refused.
HRESULT ShellLink::Save(LPCOLESTR name, BOOL remember) {
  std::string path = name ? platform::utf8_from_utf16(name) : current_file_;
  if (path.empty()) return E_INVALIDARG;
  HRESULT hr = write_file(path);
  // With a name given and remember false this writes a copy, and the link stays tied to its
  // earlier file.
  if (SUCCEEDED(hr) && (remember || name == nullptr)) current_file_ = path;
  return hr;
}

HRESULT ShellLink::GetCurFile(LPOLESTR* name) {
  if (name == nullptr) return E_POINTER;
  *name = nullptr;
  std::u16string text = platform::utf16_from_utf8(current_file_);
  // The string comes from the COM task allocator because the caller frees it with CoTaskMemFree.
  // One extra unit holds the terminator: "C:\a.lnk" has 8 units and takes 18 bytes.
  auto* copy = static_cast<OLECHAR*>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
  if (copy == nullptr) return E_OUTOFMEMORY;
  std::copy(text.begin(), text.end(), copy);
  copy[text.size()] = 0;
  *name = copy;
  // Without a current file the caller still gets an allocated empty string, which it must free,
  // along with S_FALSE.
  return current_file_.empty() ? S_FALSE : S_OK;
}

HRESULT create(REFIID riid, void** ppv) { return com::query_new<IShellLinkA>(new ShellLink, riid, ppv); }

com::BuiltinClassFactory g_factory(CLSID_ShellLink, &create);

HRESULT get_class_object(REFCLSID clsid, REFIID riid, LPVOID* ppv) { return g_factory.get_class_object(clsid, riid, ppv); }
// S_FALSE tells COM to keep the module loaded, whatever objects are alive.
HRESULT can_unload_now() { return S_FALSE; }

// The casts to FARPROC drop the signatures, so the compiler can't check these pairs: each name
// must stand beside the function whose parameters and calling convention its callers expect.
const norv::builtin::Exports shell32_exports(
    "SHELL32", {{"DllGetClassObject", reinterpret_cast<FARPROC>(&get_class_object)},
                {"DllCanUnloadNow", reinterpret_cast<FARPROC>(&can_unload_now)},
                {"ShellExecuteA", reinterpret_cast<FARPROC>(&ShellExecuteA)},
                {"ShellExecuteExA", reinterpret_cast<FARPROC>(&ShellExecuteExA)},
                {"SHGetFileInfoA", reinterpret_cast<FARPROC>(&SHGetFileInfoA)},
                {"SHFileOperationA", reinterpret_cast<FARPROC>(&SHFileOperationA)},
                {"SHGetSpecialFolderPathA", reinterpret_cast<FARPROC>(&SHGetSpecialFolderPathA)}});
const norv::builtin::Classes shell32_classes("SHELL32", {CLSID_ShellLink});

}  // namespace
}  // namespace norv::shell
