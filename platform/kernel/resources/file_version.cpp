// GetFileVersionInfoA and VerQueryValueA over the version block (VS_VERSIONINFO) of a module.
//
// The block a caller gets holds the resource's bytes, then room for the UTF-8 forms of its
// texts: VerQueryValueA writes the text it returns there, at a place fixed by the text's place
// in the block, so earlier answers stay valid.
#include <cstring>
#include <string>
#include <string_view>

#include "kernel/files/path_map.h"
#include "norv/utf16.h"
#include "kernel/resources/resource_bundle.h"
#include "win/resource.h"

namespace norv::platform {

namespace {

constexpr std::uint32_t kVersionType = 16;
// Layout of the caller's block: a size word, the resource, then the text area.
constexpr std::size_t kPrefix = 8;

std::uint32_t u16_at(const std::uint8_t* p) { return std::uint32_t(p[0] | p[1] << 8); }

std::shared_ptr<const ResourceBundle> bundle_for(LPCSTR file) {
  if (file == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD error = ERROR_SUCCESS;
  auto host = to_host_path(file, &error);
  if (!host) {
    SetLastError(error);
    return nullptr;
  }
  auto bundle = bundle_of_file(*host);
  if (!bundle) SetLastError(std::filesystem::exists(*host) ? ERROR_RESOURCE_DATA_NOT_FOUND : ERROR_FILE_NOT_FOUND);
  return bundle;
}

const ResourceEntry* version_entry(const ResourceBundle& bundle) {
  return bundle.find(ResourceKey{kVersionType, {}}, ResourceKey{1, {}});
}

struct Node {
  const std::uint8_t* start;
  std::size_t length;
  std::size_t value_length;
  std::uint32_t type;
  std::u16string key;
  const std::uint8_t* value;
  const std::uint8_t* children;
};

// Reads the node at `p` inside [p, end); false when malformed.
bool read_node(const std::uint8_t* p, const std::uint8_t* end, Node& node) {
  if (end - p < 6) return false;
  node.start = p;
  node.length = u16_at(p);
  node.value_length = u16_at(p + 2);
  node.type = u16_at(p + 4);
  if (node.length < 6 || node.length > std::size_t(end - p)) return false;
  const std::uint8_t* limit = p + node.length;
  const std::uint8_t* q = p + 6;
  node.key.clear();
  while (true) {
    if (limit - q < 2) return false;
    char16_t c = char16_t(u16_at(q));
    q += 2;
    if (c == 0) break;
    node.key += c;
  }
  q = p + ((q - p + 3) & ~std::ptrdiff_t(3));
  std::size_t value_bytes = node.type == 1 ? node.value_length * 2 : node.value_length;
  if (q > limit || value_bytes > std::size_t(limit - q)) return false;
  node.value = q;
  const std::uint8_t* after = q + value_bytes;
  node.children = p + std::min<std::size_t>(((after - p) + 3) & ~std::size_t(3), node.length);
  return true;
}

bool same_key(const std::u16string& key, std::string_view text) {
  if (key.size() != text.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    char16_t a = key[i] < 128 ? char16_t(std::tolower(key[i])) : key[i];
    char16_t b = char16_t(std::tolower(static_cast<unsigned char>(text[i])));
    if (a != b) return false;
  }
  return true;
}

}  // namespace
}  // namespace norv::platform

using namespace norv::platform;

DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle) {
  if (handle) *handle = 0;
  auto bundle = bundle_for(file);
  if (!bundle) return 0;
  const ResourceEntry* entry = version_entry(*bundle);
  if (entry == nullptr) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
  }
  // UTF-8 needs at most three bytes for a two-byte UTF-16 unit.
  return DWORD(kPrefix + entry->data.size() + entry->data.size() * 3 / 2 + 8);
}

BOOL GetFileVersionInfoA(LPCSTR file, DWORD, DWORD size, LPVOID data) {
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto bundle = bundle_for(file);
  if (!bundle) return FALSE;
  const ResourceEntry* entry = version_entry(*bundle);
  if (entry == nullptr) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  DWORD needed = GetFileVersionInfoSizeA(file, nullptr);
  if (size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* out = static_cast<std::uint8_t*>(data);
  std::memset(out, 0, needed);
  std::uint32_t length = std::uint32_t(entry->data.size());
  std::memcpy(out, &length, 4);
  std::memcpy(out + kPrefix, entry->data.data(), entry->data.size());
  return TRUE;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR sub_block, LPVOID* buffer, UINT* length) {
  if (block == nullptr || sub_block == nullptr || buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto* base = static_cast<const std::uint8_t*>(block);
  std::uint32_t size;
  std::memcpy(&size, base, 4);
  const std::uint8_t* data = base + kPrefix;
  Node node;
  if (!read_node(data, data + size, node)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  // Walk the path one key at a time through the children.
  std::string_view path = sub_block;
  while (!path.empty()) {
    while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
    if (path.empty()) break;
    auto end_of_key = path.find('\\');
    std::string_view key = path.substr(0, end_of_key);
    path = end_of_key == std::string_view::npos ? std::string_view() : path.substr(end_of_key);
    const std::uint8_t* child = node.children;
    const std::uint8_t* limit = node.start + node.length;
    bool found = false;
    Node candidate;
    while (child < limit && read_node(child, limit, candidate)) {
      if (same_key(candidate.key, key)) {
        found = true;
        break;
      }
      child += (candidate.length + 3) & ~std::size_t(3);
    }
    if (!found) {
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      return FALSE;
    }
    node = candidate;
  }
  if (node.type == 1 && node.value_length > 0) {
    // A text: give its UTF-8 form from the text area.
    std::size_t units = node.value_length;
    while (units > 0 && u16_at(node.value + 2 * (units - 1)) == 0) --units;
    std::string text = utf8_from_utf16le(node.value, units);
    auto* area = const_cast<std::uint8_t*>(data) + size + 4 + std::size_t(node.value - data) * 3 / 2;
    std::memcpy(area, text.c_str(), text.size() + 1);
    *buffer = area;
    if (length) *length = UINT(text.size() + 1);
    return TRUE;
  }
  *buffer = const_cast<std::uint8_t*>(node.value);
  if (length) *length = UINT(node.value_length);
  return TRUE;
}
