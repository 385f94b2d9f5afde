/*
 * Keeps picons in one compound storage file per drive and picon size. Open walks a stack of nested
 * storages: the file's root, a storage for the size, then one for each component of the folder's
 * path. Read and Queue work on the deepest open level, so Open has to succeed for the right folder
 * first. Queued picons do not remember their level, which is why the queue is flushed before the
 * stack grows or shrinks.
 */
#include "cache/cache_file.h"

#include <cstdio>

#include "cache/picon_bytes.h"
#include "foundation/picon_storage.h"
#include "norv/utf16.h"
#include "win/errors.h"
#include "win/file.h"

namespace rvx {

namespace {

constexpr DWORD kOpenMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kCreateMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
// Positions in levels_. Used as a count, kSizeLevel keeps just the root, and kSizeLevel + 1 keeps
// the root and the size storage.
constexpr std::size_t kRootLevel = 0, kSizeLevel = 1;

std::u16string wide(const std::string& text) { return norv::platform::utf16_from_utf8(text); }

std::string size_name(const char* format, int width, int height) {
  // Wide enough for either format: "Icon%dx%d" with two 11-character integers takes 27 characters
  // and the terminator.
  char name[32];
  std::snprintf(name, sizeof name, format, width, height);
  return name;
}

bool held_by_another(HRESULT hr) { return hr == STG_E_SHAREVIOLATION || hr == STG_E_LOCKVIOLATION; }

}  // namespace

std::string CacheFilePath(const std::string& drive, int width, int height) {
  return drive + "\\Program Files\\Norv\\Cache\\" + size_name("Icon%dx%d", width, height);
}

// Moves the stack to the given folder and size, redoing only the stages whose key has changed.
// After a failure the keys are left so that the next call tries that stage again.
HRESULT PiconCacheFile::Open(const std::string& folder, int width, int height) {
  if (width == 0 || height == 0) return kCacheZeroSize;
  // The folder's drive is everything up to its first separator: "X:" or nothing.
  const std::size_t separator = folder.find('\\');
  // "C:\Photos\2003" splits into "C:" and "\Photos\2003". A network path begins with a separator,
  // so its drive is empty and it is refused below.
  const std::string drive = folder.substr(0, separator == std::string::npos ? folder.size() : separator);
  const std::string directory = separator == std::string::npos ? "" : folder.substr(separator);

  if (drive != drive_ || width != open_width_ || height != open_height_ || levels_.empty()) {
    Close();
    open_width_ = width;
    open_height_ = height;
    if (drive.size() != 2 || drive[1] != ':') return kCacheFailed;
    // CreateDirectoryA makes one level at a time, hence the three steps. Its result is ignored
    // because the folders usually exist; a real failure shows when the root is opened.
    for (const char* step : {"\\Program Files", "\\Program Files\\Norv", "\\Program Files\\Norv\\Cache"})
      CreateDirectoryA((drive + step).c_str(), nullptr);
    if (FAILED(OpenRoot(drive))) return kCacheFailed;
    drive_ = drive;
  }
  if (levels_.empty()) return kCacheFailed;
  if (level_width_ != width || level_height_ != height || levels_.size() <= kSizeLevel) {
    CloseDownTo(kSizeLevel);
    level_width_ = level_height_ = 0;
    folder_.clear();
    folder_open_ = false;
    if (FAILED(OpenInner(size_name("%d_%d", width, height)))) return kCacheFailed;
    level_width_ = width;
    level_height_ = height;
  }
  if (directory != folder_ || !folder_open_) {
    // Even a sibling folder starts again from the size storage: going from \A\B to \A\C closes
    // both A and B.
    CloseDownTo(kSizeLevel + 1);
    folder_.clear();
    folder_open_ = false;
    for (const std::string& component : norv::foundation::FolderComponents(directory)) {
      if (FAILED(OpenInner(component))) {
        // A partly opened path is dropped, so that nothing is read from or written to a parent
        // folder's storage by mistake.
        CloseDownTo(kSizeLevel + 1);
        return kCacheFailed;
      }
    }
    folder_ = directory;
    folder_open_ = true;
  }
  return S_OK;
}

HRESULT PiconCacheFile::OpenRoot(const std::string& drive) {
  Flush();
  const std::string path = CacheFilePath(drive, open_width_, open_height_);
  const std::u16string name = wide(path);
  const DWORD attributes = GetFileAttributesA(path.c_str());
  ctlkit::ComRef<IStorage> root;
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    const HRESULT hr = StgOpenStorage(name.c_str(), nullptr, kOpenMode, nullptr, 0, root.put());
    // Another live process has it open: go without the cache rather than take it away.
    if (held_by_another(hr)) return kCacheFileFailed;
    // Hidden yet free: its last user died with it open. Corrupt: made again too.
    if (FAILED(hr) || (attributes & FILE_ATTRIBUTE_HIDDEN) != 0) {
      root.reset();
      DeleteFileA(path.c_str());
    }
  }
  if (!root && FAILED(StgCreateDocfile(name.c_str(), kCreateMode, 0, root.put()))) return kCacheFileFailed;
  if (!root) return kCacheFileFailed;
  // Hidden marks the file as in use. CloseDownTo sets it back to normal, so finding it hidden but
  // free tells OpenRoot that it was not closed properly.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
  path_ = path;
  levels_.push_back({std::move(root), path});
  return S_OK;
}

HRESULT PiconCacheFile::OpenInner(const std::string& name) {
  // Must come before the push: WriteEntry writes to the last level, so picons queued for the
  // parent would otherwise land in the child.
  Flush();
  ctlkit::ComRef<IStorage> storage(norv::foundation::OpenPiconStorage(levels_.back().storage.get(), name, true, false));
  if (!storage) return kCacheStorageFailed;
  levels_.push_back({std::move(storage), name});
  return S_OK;
}

// Here keep is the number of levels to leave open. They are closed deepest first, after the queue
// has been written to the level it belongs to.
void PiconCacheFile::CloseDownTo(std::size_t keep) {
  if (levels_.size() > keep) Flush();
  while (levels_.size() > keep) {
    // The attribute goes back while the file is still held, so that no other process can take
    // it for one left by a crash in between.
    if (levels_.size() == kRootLevel + 1) SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    levels_.pop_back();
  }
}

// The open_ sizes may stay as they are, since an empty levels_ alone makes Open start afresh.
void PiconCacheFile::Close() {
  CloseDownTo(0);
  drive_.clear();
  folder_.clear();
  folder_open_ = false;
  level_width_ = level_height_ = 0;
}

// Looks only in the deepest open storage, so a picon still waiting in the queue is not found. On
// failure bytes is left empty; an empty stream counts as success.
HRESULT PiconCacheFile::Read(const std::string& name, std::vector<std::uint8_t>* bytes) const {
  bytes->clear();
  if (levels_.empty()) return kCacheNoStream;
  const std::u16string wide_name = wide(name);
  ctlkit::ComRef<IStream> stream;
  if (FAILED(levels_.back().storage->OpenStream(wide_name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                                stream.put())) ||
      !stream)
    return kCacheNoStream;
  STATSTG stat{};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return kCacheNoStream;
  // No picon stream is larger than the time and a picon of the largest size a record can ask.
  if (stat.cbSize.QuadPart > (std::uint64_t{1} << 31)) return kCacheNoStream;
  bytes->resize(std::size_t(stat.cbSize.QuadPart));
  ULONG read = 0;
  // A short read counts as a failure, so the caller does not get a picon with its end missing.
  if (!bytes->empty() && (FAILED(stream->Read(bytes->data(), ULONG(bytes->size()), &read)) || read != bytes->size())) {
    bytes->clear();
    return kCacheNoStream;
  }
  return S_OK;
}

// The queue is handed the writer as well, so that Add itself can write entries out.
void PiconCacheFile::Queue(std::string name, std::uint64_t time, std::vector<std::uint8_t> pixels) {
  queue_.Add({std::move(name), time, std::move(pixels)}, [this](const Entry& entry) { return WriteEntry(entry); });
}

HRESULT PiconCacheFile::Flush() {
  using norv::foundation::PiconStreamWrite;
  switch (queue_.Flush([this](const Entry& entry) { return WriteEntry(entry); })) {
    case PiconStreamWrite::written:
      return S_OK;
    case PiconStreamWrite::not_created:
      return kCacheStreamFailed;
    case PiconStreamWrite::not_written:
      return kCacheWriteFailed;
  }
  return kCacheWriteFailed;
}

norv::foundation::PiconStreamWrite PiconCacheFile::WriteEntry(const Entry& entry) {
  // With no level open there is nowhere to make the stream.
  if (levels_.empty()) return norv::foundation::PiconStreamWrite::not_created;
  return norv::foundation::WritePiconStream(levels_.back().storage.get(), entry.name,
                                            FormatCacheStream(entry.time, entry.pixels));
}

}  // namespace rvx
