/*
 * Keeps picons as streams in one compound file per drive. Open builds levels_, a stack of
 * storages: the file, its "root" storage, then one storage for each component of the folder. Read
 * and the writing methods work on the last level, so Open must succeed first. Queue holds pictures
 * back and Flush passes them to WriteEntry, while Read looks in the queue before the file. When
 * the file could be opened just for reading, writable_ is false and Write and Queue refuse.
 */
#include "picon/icon_cache.h"

#include <cctype>
#include <cstring>

#include "foundation/picon_storage.h"
#include "norv/utf16.h"
#include "win/errors.h"
#include "win/file.h"

namespace binsrv {

namespace {

constexpr DWORD kWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// The file read only: other programs may read it at the same time, none may write it.
constexpr DWORD kReadFile = STGM_READ | STGM_SHARE_DENY_WRITE;
// Elements inside a file are always opened exclusively.
constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// Index of the "root" storage in levels_, above the file at 0. A size of 1 or less means it is not
// open, and keeping kRootLevel + 1 levels keeps the file and the root.
constexpr std::size_t kRootLevel = 1;

std::u16string wide(const std::string& text) { return norv::platform::utf16_from_utf8(text); }

bool held_elsewhere(HRESULT hr) { return hr == STG_E_SHAREVIOLATION || hr == STG_E_LOCKVIOLATION; }
// A file that is there but is no compound file, or a broken one.
bool damaged(HRESULT hr) { return hr == STG_E_DOCFILECORRUPT || hr == STG_E_FILEALREADYEXISTS; }

// ParsePiconRecord picks raw or coded data by the size alone, as the record has no mark for it.
// Changing these limits would make records already on disk be read the wrong way.
bool raw_size(int width, int height) { return width < kSmallestCodedWidth || !PiconCodable(width, height); }

}  // namespace

// `drive` is a letter and a colon without a backslash. The last part of the path is the compound
// file itself, not a folder.
std::string IconCachePath(const std::string& drive) { return drive + "\\Program Files\\Norv\\Cache\\Icons"; }

std::vector<std::uint8_t> FormatPiconRecord(const PiconCodec& codec, std::uint64_t stamp, const Picon24& picon) {
  PiconRecordHeader header{};
  std::vector<std::uint8_t> data;
  const BinImageDescriptor image{1, SHORT(picon.width), SHORT(picon.height),
                                 const_cast<BYTE*>(picon.pixels.data()), LONG(picon.width * 3)};
  if (raw_size(picon.width, picon.height) || codec.Encode(image, &header, &data) != S_OK) {
    header = PiconRecordHeader{};
    header.format = kPiconFormatCoded;
    header.width = std::uint16_t(picon.width);
    header.height = std::uint16_t(picon.height);
    header.dataLength = std::uint32_t(picon.pixels.size());
    data = picon.pixels;
  }
  // Set after both branches, since the raw one starts again from an empty header.
  header.stamp = stamp;
  std::vector<std::uint8_t> record(sizeof header);
  WritePiconHeader(header, std::span<std::uint8_t, 32>(record.data(), 32));
  record.insert(record.end(), data.begin(), data.end());
  return record;
}

// The outputs are written only on success, so a refused record leaves the caller's values alone.
bool ParsePiconRecord(const PiconCodec& codec, std::span<const std::uint8_t> record, std::uint64_t* stamp,
                      Picon24* picon) {
  const std::optional<PiconRecordHeader> header = ReadPiconHeader(record);
  if (!header || header->format != kPiconFormatCoded || header->width == 0 || header->height == 0) return false;
  const std::span<const std::uint8_t> data = record.subspan(sizeof(PiconRecordHeader));
  // Without the cast the two 16-bit sizes would multiply as int and could overflow. A 10 by 4
  // picture gives 120 bytes.
  const std::size_t bytes = std::size_t(header->width) * header->height * 3;
  Picon24 out{header->width, header->height, {}};
  if (raw_size(header->width, header->height)) {
    // The stated length must match exactly, but extra bytes after the pixels are ignored.
    if (header->dataLength != bytes || data.size() < bytes) return false;
    out.pixels.assign(data.begin(), data.begin() + std::ptrdiff_t(bytes));
  } else {
    out.pixels.resize(bytes);
    if (codec.Decode(*header, data, out.pixels) != S_OK) return false;
  }
  *stamp = header->stamp;
  *picon = std::move(out);
  return true;
}

// Works in two stages, so a change of folder on the same drive keeps the file and the root open,
// and a repeated call with the same arguments does nothing.
HRESULT IconCache::Open(const std::string& drive, const std::string& folder) {
  if (drive != drive_ || levels_.size() <= kRootLevel) {
    Close();
    if (drive.size() != 2 || !std::isalpha(static_cast<unsigned char>(drive[0])) || drive[1] != ':') return E_FAIL;
    // CreateDirectoryA makes one level at a time, so the steps run from the outermost in. Results
    // are ignored because an existing folder also reports failure; a real problem shows when the
    // file is opened.
    for (const char* step : {"\\Program Files", "\\Program Files\\Norv", "\\Program Files\\Norv\\Cache"})
      CreateDirectoryA((drive + step).c_str(), nullptr);
    if (const HRESULT hr = OpenFile(drive); FAILED(hr)) return hr;
    if (const HRESULT hr = OpenInner("root"); FAILED(hr)) {
      Close();
      return hr;
    }
    // Stored only once the root is open, so a failed attempt is tried again by the next call.
    drive_ = drive;
  }
  if (folder != folder_ || !folder_open_) {
    CloseDownTo(kRootLevel + 1);
    folder_ = folder;
    // folder_ already has the new name here, so this flag is what makes the next call retry after
    // a component fails to open.
    folder_open_ = false;
    for (const std::string& component : norv::foundation::FolderComponents(folder))
      if (const HRESULT hr = OpenInner(component); FAILED(hr)) {
        CloseDownTo(kRootLevel + 1);
        return hr;
      }
    folder_open_ = true;
  }
  return S_OK;
}

HRESULT IconCache::OpenFile(const std::string& drive) {
  Flush();
  const std::string path = IconCachePath(drive);
  const std::u16string name = wide(path);
  IStorage* file = nullptr;
  // hr keeps the result of this first attempt. The read-only attempt below does not overwrite it,
  // so held_elsewhere still judges why writing was refused.
  HRESULT hr = StgOpenStorage(name.c_str(), nullptr, kWrite, nullptr, 0, &file);
  writable_ = SUCCEEDED(hr) && file != nullptr;
  if (!writable_) {
    if (damaged(hr)) {
      DeleteFileA(path.c_str());
    } else if (SUCCEEDED(StgOpenStorage(name.c_str(), nullptr, kReadFile, nullptr, 0, &file)) && file != nullptr) {
      levels_.emplace_back(file);
      return S_OK;
    } else if (held_elsewhere(hr)) {
      // Another process writes it: go without the cache rather than take the file away.
      return PICON_E_CACHE_FILE;
    }
    // Reached when a damaged file was deleted or when there is no file yet. STGM_CREATE replaces
    // what is there, so the case of a file in use has to return earlier.
    if (FAILED(StgCreateDocfile(name.c_str(), kCreate, 0, &file)) || file == nullptr) return PICON_E_CACHE_FILE;
    writable_ = true;
  }
  levels_.emplace_back(file);
  return S_OK;
}

HRESULT IconCache::OpenInner(const std::string& name) {
  Flush();
  IStorage* storage = norv::foundation::OpenPiconStorage(levels_.back().get(), name, writable_, true);
  if (storage == nullptr) return PICON_E_STORAGE;
  levels_.emplace_back(storage);
  return S_OK;
}

void IconCache::CloseDownTo(std::size_t keep) {
  // WriteEntry writes to the last level, so waiting picons must go out before that level is
  // popped.
  if (levels_.size() > keep) Flush();
  while (levels_.size() > keep) levels_.pop_back();
}

void IconCache::Close() {
  // Comes before the resets below, because WriteEntry refuses once folder_open_ or writable_ is
  // false.
  CloseDownTo(0);
  drive_.clear();
  folder_.clear();
  folder_open_ = false;
  writable_ = false;
}

bool IconCache::Read(const std::string& name, std::size_t most, std::vector<std::uint8_t>* bytes) const {
  bytes->clear();
  if (!folder_open_) return false;
  // A picon still waiting to be written is the newest record of its name.
  if (const Entry* entry = queue_.Newest([&name](const Entry& queued) { return queued.name == name; })) {
    *bytes = FormatPiconRecord(codec_, entry->stamp, entry->picon);
    return bytes->size() <= most;
  }
  const std::u16string wide_name = wide(name);
  IStream* stream = nullptr;
  if (FAILED(levels_.back()->OpenStream(wide_name.c_str(), nullptr, kRead, 0, &stream)) || stream == nullptr)
    return false;
  STATSTG stat{};
  // The size is checked before the buffer grows, so a stream larger than `most` costs no memory.
  // STATFLAG_NONAME spares a name that would have to be freed.
  bool ok = SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart <= most;
  if (ok) {
    bytes->resize(std::size_t(stat.cbSize.QuadPart));
    ULONG read = 0;
    // A read can succeed with fewer bytes than asked for, which counts as failure. An empty stream
    // succeeds without a read.
    ok = bytes->empty() || (SUCCEEDED(stream->Read(bytes->data(), ULONG(bytes->size()), &read)) && read == bytes->size());
  }
  stream->Release();
  if (!ok) bytes->clear();
  return ok;
}

bool IconCache::Write(const std::string& name, std::span<const std::uint8_t> bytes) {
  if (!folder_open_ || !writable_) return false;
  return norv::foundation::WritePiconStream(levels_.back().get(), name, bytes) ==
         norv::foundation::PiconStreamWrite::written;
}

// True means the picon was accepted, not that it is on disk; a write that fails later is not
// reported here.
bool IconCache::Queue(std::string name, std::uint64_t stamp, Picon24 picon) {
  if (!folder_open_ || !writable_) return false;
  queue_.Add({std::move(name), stamp, std::move(picon)}, [this](const Entry& entry) { return WriteEntry(entry); });
  return true;
}

void IconCache::Flush() {
  queue_.Flush([this](const Entry& entry) { return WriteEntry(entry); });
}

// The picture is encoded here rather than in Queue, so entries wait in the queue as plain pixels.
norv::foundation::PiconStreamWrite IconCache::WriteEntry(const Entry& entry) {
  if (!folder_open_ || !writable_) return norv::foundation::PiconStreamWrite::not_created;
  return norv::foundation::WritePiconStream(levels_.back().get(), entry.name,
                                            FormatPiconRecord(codec_, entry.stamp, entry.picon));
}

}  // namespace binsrv
