// Unins.stg: the compound file of an install's records.
#include <cstring>

#include "common/ascii.h"
#include "norv/utf16.h"
#include "setup/install_paths.h"
#include "setup/uninstall_records.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/com.h"
#include "win/storage.h"

namespace setup {

namespace {

using norv::platform::utf16_from_utf8;

// Streams inside a compound file can only be opened with exclusive sharing, so one mode fits both
// the file and its streams.
constexpr DWORD kStorageMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

template <class Interface>
void ReleaseInto(Interface*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// A write can succeed and still store fewer bytes than asked, so the count is compared too.
bool WriteAll(IStream* stream, const void* bytes, ULONG count) {
  ULONG written = 0;
  return SUCCEEDED(stream->Write(bytes, count, &written)) && written == count;
}

// The header of the storage, or nullopt when it has none that reads whole.
std::optional<UninsStgHeader> ReadHeader(IStorage* storage) {
  IStream* stream = nullptr;
  const std::u16string name = utf16_from_utf8(kUninstallHeaderStream);
  if (FAILED(storage->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) return std::nullopt;
  UninsStgHeader header{};
  ULONG got = 0;
  // Reading past the end of a short stream is no error; only the byte count shows that the whole
  // header arrived.
  const bool whole = SUCCEEDED(stream->Read(&header, sizeof header, &got)) && got == sizeof header;
  stream->Release();
  if (!whole) return std::nullopt;
  return header;
}

// The comparison reads up to a terminator, so one must first be found inside the field; a
// signature that fills it completely is refused.
bool SignedAsUninstallLog(const UninsStgHeader& header) {
  const void* end = std::memchr(header.signature, '\0', sizeof header.signature);
  return end != nullptr && EqualsNoCase(header.signature, kUninstallSignature);
}

}  // namespace

UninstallStorage::UninstallStorage() = default;

UninstallStorage::~UninstallStorage() { Release(); }

// Replaces a file already at `path` and writes the header at once, because Find and
// ReadUninstallRecords pass over a storage without one. On failure no storage stays open.
bool UninstallStorage::Create(const std::string& path, std::int32_t build_number) {
  Release();
  const std::u16string wide = utf16_from_utf8(path);
  if (FAILED(StgCreateDocfile(wide.c_str(), STGM_CREATE | kStorageMode, 0, &storage_))) {
    storage_ = nullptr;
    return false;
  }
  UninsStgHeader header{};
  std::memcpy(header.signature, kUninstallSignature, sizeof kUninstallSignature);
  header.build_number = build_number;
  IStream* stream = nullptr;
  const std::u16string name = utf16_from_utf8(kUninstallHeaderStream);
  const bool written = SUCCEEDED(storage_->CreateStream(name.c_str(), STGM_CREATE | kStorageMode, 0, 0, &stream)) &&
                       WriteAll(stream, &header, sizeof header);
  ReleaseInto(stream);
  if (!written) Release();
  return written;
}

// Keeps the first signed `*.stg` of the folder open for BeginSection, in the order the file search
// yields them. `path` may be null and is written only on success.
bool UninstallStorage::Find(const std::string& folder, std::string* path) {
  Release();
  const std::string base = WithSlash(folder);
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((base + "*.stg").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool opened = false;
  do {
    // In a do loop `continue` jumps to the condition, so a skipped entry still moves the search
    // on.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    const std::string candidate = base + found.cFileName;
    const std::u16string wide = utf16_from_utf8(candidate);
    IStorage* storage = nullptr;
    if (FAILED(StgOpenStorage(wide.c_str(), nullptr, kStorageMode, nullptr, 0, &storage))) continue;
    const auto header = ReadHeader(storage);
    if (header && SignedAsUninstallLog(*header)) {
      storage_ = storage;
      if (path) *path = candidate;
      opened = true;
    } else {
      storage->Release();
    }
  } while (!opened && FindNextFileA(search, &found));
  FindClose(search);
  return opened;
}

// Closes the section before it. STGM_CREATE replaces a stream of the same name, so beginning a tag
// again drops its earlier records.
bool UninstallStorage::BeginSection(const std::string& tag) {
  ReleaseInto(section_);
  if (storage_ == nullptr) return false;
  const std::u16string name = utf16_from_utf8(tag);
  if (FAILED(storage_->CreateStream(name.c_str(), STGM_CREATE | kStorageMode, 0, 0, &section_))) section_ = nullptr;
  return section_ != nullptr;
}

// Records have a fixed size and are padded with zeros. A path of kUninstallRecordBytes - 1
// characters still fits, as one byte must remain for the terminator the reader looks for.
bool UninstallStorage::AddRecord(const std::string& path) {
  if (section_ == nullptr || path.size() >= kUninstallRecordBytes) return false;
  char record[kUninstallRecordBytes] = {};
  std::memcpy(record, path.data(), path.size());
  return WriteAll(section_, record, sizeof record);
}

void UninstallStorage::EndSection() { ReleaseInto(section_); }

// The section goes first because its stream lives inside the storage. Create, Find and the
// destructor all come through here, also with nothing open.
void UninstallStorage::Release() {
  ReleaseInto(section_);
  if (storage_ != nullptr) storage_->Commit(0);
  ReleaseInto(storage_);
}

// Returns nullopt when the file cannot be opened, is not signed or cannot be enumerated; an empty
// list means a signed file without usable records.
std::optional<std::vector<std::string>> ReadUninstallRecords(const std::string& path) {
  const std::u16string wide = utf16_from_utf8(path);
  IStorage* storage = nullptr;
  if (FAILED(StgOpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &storage)))
    return std::nullopt;
  std::optional<std::vector<std::string>> paths;
  IEnumSTATSTG* elements = nullptr;
  const auto header = ReadHeader(storage);
  if (header && SignedAsUninstallLog(*header) && SUCCEEDED(storage->EnumElements(0, nullptr, 0, &elements))) {
    paths.emplace();
    const std::u16string header_name = utf16_from_utf8(kUninstallHeaderStream);
    STATSTG element{};
    while (elements->Next(1, &element, nullptr) == S_OK) {
      const bool is_section = element.type == STGTY_STREAM && element.pwcsName != nullptr &&
                              std::u16string_view(element.pwcsName) != header_name;
      IStream* stream = nullptr;
      if (is_section && SUCCEEDED(storage->OpenStream(element.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) {
        char record[kUninstallRecordBytes];
        ULONG got = 0;
        // The first short read ends the section: a stream two and a half records long yields two.
        while (SUCCEEDED(stream->Read(record, sizeof record, &got)) && got == sizeof record) {
          // A record without a terminator is skipped and the reading goes on with the next.
          const void* end = std::memchr(record, '\0', sizeof record);
          if (end != nullptr) paths->emplace_back(record, std::size_t(static_cast<const char*>(end) - record));
        }
        stream->Release();
      }
      // The enumerator allocates each name and the caller frees it, for skipped elements too.
      if (element.pwcsName != nullptr) CoTaskMemFree(element.pwcsName);
    }
    elements->Release();
  }
  storage->Release();
  return paths;
}

}  // namespace setup
