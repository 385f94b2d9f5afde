// The compound-file steps that both bin browsers' picon caches take: a folder cut into the
// components that become one storage each, a storage opened (or made) inside its parent, and a
// stream written whole or not left at all. What differs between the caches (their files, records
// and rules) stays with each.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "norv/utf16.h"
#include "win/storage.h"

namespace norv::foundation {

// "\Photos\2000\" gives Photos and 2000; doubled separators end nothing.
inline std::vector<std::string> FolderComponents(const std::string& folder) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : folder) {
    if (c != '\\') {
      current += c;
      continue;
    }
    if (!current.empty()) parts.push_back(current);
    current.clear();
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

// The storage `name` inside `parent`, opened for reading and writing when `writable`, else (with
// `read_only_too`) for reading, else made when `writable`; nullptr when none of that works.
inline IStorage* OpenPiconStorage(IStorage* parent, const std::string& name, bool writable, bool read_only_too) {
  constexpr DWORD kWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
  constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
  constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
  const std::u16string wide = norv::platform::utf16_from_utf8(name);
  IStorage* storage = nullptr;
  if (writable && SUCCEEDED(parent->OpenStorage(wide.c_str(), nullptr, kWrite, nullptr, 0, &storage)) && storage)
    return storage;
  storage = nullptr;
  if (read_only_too && SUCCEEDED(parent->OpenStorage(wide.c_str(), nullptr, kRead, nullptr, 0, &storage)) && storage)
    return storage;
  storage = nullptr;
  if (writable && SUCCEEDED(parent->CreateStorage(wide.c_str(), kCreate, 0, 0, &storage)) && storage) return storage;
  return nullptr;
}

enum class PiconStreamWrite { written, not_created, not_written };

// `bytes` as the stream `name` of `storage`, replacing an older one; a stream that cannot be
// written whole is removed, so that no cut record is read back later.
inline PiconStreamWrite WritePiconStream(IStorage* storage, const std::string& name,
                                         std::span<const std::uint8_t> bytes) {
  const std::u16string wide = norv::platform::utf16_from_utf8(name);
  IStream* stream = nullptr;
  if (FAILED(storage->CreateStream(wide.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream)) ||
      stream == nullptr)
    return PiconStreamWrite::not_created;
  ULONG written = 0;
  const HRESULT hr = stream->Write(bytes.data(), ULONG(bytes.size()), &written);
  stream->Release();
  if (SUCCEEDED(hr) && written == bytes.size()) return PiconStreamWrite::written;
  storage->DestroyElement(wide.c_str());
  return PiconStreamWrite::not_written;
}

}  // namespace norv::foundation
