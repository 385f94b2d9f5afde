#include "pixvert/core/format_base/format_list.h"

#include <cstring>
#include <optional>

#include "pixvert/core/com_support.h"
#include "pixvert/core/format_base/format_registration.h"
#include "pixvert/format.h"
#include "norv/registry_subkeys.h"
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

// A text value of at most 262 bytes (any type), up to its first NUL; nullopt when missing or
// longer.
std::optional<std::string> read_text(const norv::RegistrySubkey& key, const char* name) {
  const norv::RegistryValue* value = key.Find(name);
  if (value == nullptr || value->data.size() > kTextBufferSize) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(value->data.data());
  return std::string(text, strnlen(text, value->data.size()));
}

// A REG_DWORD value; nullopt when missing or of another type.
std::optional<std::int32_t> read_number(const norv::RegistrySubkey& key, const char* name) {
  const norv::RegistryValue* value = key.Find(name);
  DWORD number = 0;
  if (value == nullptr || value->type != REG_DWORD || value->data.size() != sizeof number) return std::nullopt;
  std::memcpy(&number, value->data.data(), sizeof number);
  return static_cast<std::int32_t>(number);
}

// The entry of one subkey, or nullopt when a required value is missing or malformed.
std::optional<FormatListEntry> read_entry(const norv::RegistrySubkey& key, const CLSID& clsid) {
  FormatListEntry entry;
  entry.clsid = clsid;
  auto extensions = read_text(key, "Ext");
  if (!extensions) return std::nullopt;
  auto text = read_text(key, "Int Long Text");
  if (!text) text = read_text(key, "Default Long Text");
  if (!text) return std::nullopt;
  const auto loads = read_number(key, "Loads");
  const auto saves = read_number(key, "Saves");
  const auto movie = read_number(key, "Movie");
  const auto cache = read_number(key, "Cache");
  const auto priority = read_number(key, "Priority");
  if (!loads || !saves || !movie || !cache || !priority) return std::nullopt;
  entry.mode = (*loads != 0 ? 0x1 : 0) | (*saves != 0 ? 0x2 : 0);
  entry.movie = *movie != 0 ? 1 : 0;
  entry.cache = *cache;
  entry.priority = *priority;
  entry.useBruteForce = read_number(key, "UseBruteForce").value_or(1);
  entry.id = read_number(key, "ID").value_or(0);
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
  // The whole list in one read of the registry: every translator's key and values.
  std::vector<norv::RegistrySubkey> subkeys;
  if (norv::RegistrySubkeysWithValues(formats.key, subkeys) != ERROR_SUCCESS) return E_FAIL;
  entries_.reserve(subkeys.size());
  for (const norv::RegistrySubkey& subkey : subkeys) {
    const std::optional<GUID> clsid = norv::guid_from_string(subkey.name);
    if (!clsid) continue;
    std::optional<FormatListEntry> entry = read_entry(subkey, *clsid);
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
