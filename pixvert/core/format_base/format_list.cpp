#include "pixvert/core/format_base/format_list.h"

#include <cstring>
#include <optional>

#include "pixvert/core/com_support.h"
#include "pixvert/core/format_base/format_registration.h"
#include "pixvert/format.h"
#include "win/com.h"
#include "win/registry.h"

namespace pixvert {
namespace {

constexpr DWORD kTextBufferSize = 262;

// Closes a registry key when it goes out of scope.
struct KeyHolder {
  HKEY key = nullptr;
  ~KeyHolder() {
    if (key != nullptr) RegCloseKey(key);
  }
};

// A text value of at most 262 bytes (any type); nullopt when missing or longer.
std::optional<std::string> read_text(HKEY key, const char* name) {
  char buffer[kTextBufferSize + 1] = {};
  DWORD size = kTextBufferSize;
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return std::string(buffer, strnlen(buffer, size));
}

// A REG_DWORD value; nullopt when missing or of another type.
std::optional<std::int32_t> read_number(HKEY key, const char* name) {
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// The entry of one subkey, or nullopt when a required value is missing or malformed.
std::optional<FormatListEntry> read_entry(HKEY formats, const char* subkey, const CLSID& clsid) {
  KeyHolder key;
  if (RegOpenKeyExA(formats, subkey, 0, KEY_QUERY_VALUE, &key.key) != ERROR_SUCCESS)
    return std::nullopt;
  FormatListEntry entry;
  entry.clsid = clsid;
  auto extensions = read_text(key.key, "Ext");
  if (!extensions) return std::nullopt;
  auto text = read_text(key.key, "Int Long Text");
  if (!text) text = read_text(key.key, "Default Long Text");
  if (!text) return std::nullopt;
  const auto loads = read_number(key.key, "Loads");
  const auto saves = read_number(key.key, "Saves");
  const auto movie = read_number(key.key, "Movie");
  const auto cache = read_number(key.key, "Cache");
  const auto priority = read_number(key.key, "Priority");
  if (!loads || !saves || !movie || !cache || !priority) return std::nullopt;
  entry.mode = (*loads != 0 ? 0x1 : 0) | (*saves != 0 ? 0x2 : 0);
  entry.movie = *movie != 0 ? 1 : 0;
  entry.cache = *cache;
  entry.priority = *priority;
  entry.useBruteForce = read_number(key.key, "UseBruteForce").value_or(1);
  entry.id = read_number(key.key, "ID").value_or(0);
  entry.longText = std::move(*text);
  entry.extensionBlock = make_extension_block(*extensions);
  entry.blockSize = static_cast<std::int32_t>(extensions->size() + 2);
  return entry;
}

// The translator's own key; nullopt when it cannot be created or does not answer.
std::optional<std::int32_t> ask_format_key(const CLSID& clsid) {
  ComPtr<IPixvertFormat4> format;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertFormat4,
                              format.put_void())) ||
      !format)
    return std::nullopt;
  DWORD key = 0;
  if (FAILED(format->GetFormatKey(&key))) return std::nullopt;
  return static_cast<std::int32_t>(key);
}

}  // namespace

std::vector<char> make_extension_block(const std::string& extensions) {
  std::vector<char> block(extensions.begin(), extensions.end());
  for (char& c : block)
    if (c == '|') c = '\0';
  block.push_back('\0');
  block.push_back('\0');
  return block;
}

FormatList& FormatList::instance() {
  static FormatList list;
  return list;
}

HRESULT FormatList::load() {
  if (loaded()) return S_OK;
  std::lock_guard<std::mutex> hold(loading_);
  if (loaded()) return S_OK;  // another thread loaded it while this one waited
  entries_.clear();
  KeyHolder formats;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFormatListKey, 0,
                    KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, &formats.key) != ERROR_SUCCESS)
    return E_FAIL;
  entries_.reserve(22);
  for (DWORD index = 0;; ++index) {
    char name[261] = {};
    DWORD length = sizeof name;
    if (RegEnumKeyExA(formats.key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    const std::optional<GUID> clsid = norv::guid_from_string(name);
    if (!clsid) continue;
    std::optional<FormatListEntry> entry = read_entry(formats.key, name, *clsid);
    if (!entry) continue;
    const std::optional<std::int32_t> key = ask_format_key(*clsid);
    if (!key) continue;
    entry->formatKey = *key;
    entries_.push_back(std::move(*entry));
  }
  loaded_.store(true, std::memory_order_release);
  return S_OK;
}

bool is_duplicate_entry(const FormatListEntry& a, const FormatListEntry& b) {
  if (a.id != 0 && b.id != 0 && a.id == b.id) return true;
  return std::strcmp(a.first_extension(), b.first_extension()) == 0 && a.longText == b.longText;
}

bool FormatList::IsDuplicateEntry(std::size_t a, std::size_t b) const {
  return is_duplicate_entry(entries_[a], entries_[b]);
}

}  // namespace pixvert
