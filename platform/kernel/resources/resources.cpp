// FindResourceA and friends, LoadStringA, LoadLibraryExA.
#include <cstring>
#include <string>

#include "kernel/resources/resource_bundle.h"
#include "norv/utf16.h"
#include "win/module.h"
#include "win/resource.h"

namespace norv::platform {
namespace {

// Answers the Win32 resource calls from the bundles of loaded modules. A lookup turns type and
// name into keys, searches the module's bundle and hands out the address of the found entry as the
// HRSRC. The load and size calls cast that handle back and read the entry's data span, so nothing
// is copied and a handle is good only while the bundle's entries stay in place. String loading
// goes to the string blocks directly and converts the text to UTF-8.
constexpr std::uint32_t kStringType = 6;

const ResourceEntry* entry_of(HRSRC resource) { return reinterpret_cast<const ResourceEntry*>(resource); }

HRSRC find(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
  if (type == nullptr || name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const ResourceBundle* bundle = bundle_of_module(module);
  if (bundle == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  ResourceKey type_key = resource_key(type);
  const ResourceEntry* entry = bundle->find(type_key, resource_key(name), language);
  if (entry == nullptr) {
    bool type_known = false;
    // Scans all entries so that the error can tell a missing type from a known type that lacks
    // this name.
    for (const auto& e : bundle->entries()) type_known = type_known || e.type == type_key;
    SetLastError(type_known ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(entry));
}

}  // namespace


}  // namespace norv::platform

using namespace norv::platform;

// Name comes before type here, unlike in FindResourceExA; language 0 takes the first match.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) { return find(module, type, name, 0); }

HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
  return find(module, type, name, language);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (resource == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return const_cast<std::uint8_t*>(entry_of(resource)->data.data());
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
  if (resource == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return DWORD(entry_of(resource)->data.size());
}

// FALSE is this call's success value; the data belongs to the bundle, so there is nothing to
// release.
BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  buffer[0] = '\0';
  const ResourceBundle* bundle = bundle_of_module(module);
  // Blocks hold 16 strings and are numbered from 1: id 35 lies in block (35 >> 4) + 1 = 3, behind
  // 35 & 15 = 3 other strings.
  const ResourceEntry* block =
      bundle ? bundle->find(ResourceKey{kStringType, {}}, ResourceKey{(id >> 4) + 1, {}}) : nullptr;
  if (block == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // Skip to the string: each is a count of UTF-16 units, then the units.
  auto data = block->data;
  std::size_t at = 0;
  for (UINT skip = id & 15; skip > 0; --skip) {
    if (at + 2 > data.size()) return 0;
    // The count is little-endian and in units, not bytes: a string of 5 units moves `at` by 2 + 10
    // = 12.
    at += 2 + 2 * std::size_t(data[at] | data[at + 1] << 8);
  }
  if (at + 2 > data.size()) return 0;
  std::size_t count = data[at] | data[at + 1] << 8;
  // An id without a string still has its slot in the block, with count zero, and is reported as
  // not found.
  if (at + 2 + 2 * count > data.size() || count == 0) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  std::string text = utf8_from_utf16le(data.data() + at + 2, count);
  // One byte is kept for the terminator, so a size of 8 takes at most 7 bytes of text.
  std::size_t length = std::min(text.size(), std::size_t(size - 1));
  // Never cut inside a character.
  while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return int(length);
}

HMODULE LoadLibraryExA(LPCSTR name, HANDLE, DWORD) { return LoadLibraryA(name); }
