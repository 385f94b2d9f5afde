// The picon cache file of one picon size on one drive, "\Program Files\Norv\Cache\IconWxH": a
// compound file whose root holds one storage per picon size ("64_48"), and below it one storage
// per component of a picture's folder, outermost first, each picture a stream named by its file
// name (cache/picon_bytes.h). The open storages form a stack of levels: the root, the size level,
// then the folder's components; a picture's stream lives in the newest.
//
// While this object has the root open the file carries the hidden attribute and is held with an
// exclusive share lock, which the layer keeps across processes. A hidden file that can be opened
// was left open by a process that died, so it is made again; one that another live process
// holds is left alone, and this object goes without the cache until it can be opened.
//
// Written picons wait in a queue of 16, which is written into the newest level before any level
// changes, when a 17th comes and at Close.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ctlkit/com_ref.h"
#include "foundation/picon_write_queue.h"
#include "win/storage.h"

namespace rvx {

inline constexpr HRESULT kCacheFailed = -1;
inline constexpr HRESULT kCacheZeroSize = HRESULT(0x80000016);
inline constexpr HRESULT kCacheStorageFailed = HRESULT(0x8000000D);
inline constexpr HRESULT kCacheNoStream = HRESULT(0x8000000E);
inline constexpr HRESULT kCacheFileFailed = HRESULT(0x8000000F);
inline constexpr HRESULT kCacheStreamFailed = HRESULT(0x80000010);
inline constexpr HRESULT kCacheWriteFailed = HRESULT(0x80000011);
inline constexpr HRESULT kCacheStale = HRESULT(0x8000001B);

class PiconCacheFile {
 public:
  PiconCacheFile() = default;
  PiconCacheFile(const PiconCacheFile&) = delete;
  PiconCacheFile& operator=(const PiconCacheFile&) = delete;
  ~PiconCacheFile() { Close(); }

  // Opens the levels of `folder` ("D:\Photos\", drive and directory) for picons of width x
  // height: 0, kCacheZeroSize, or kCacheFailed when the drive is not "X:", the file cannot be
  // opened or made, or a folder component cannot be a storage (then only the levels down to the
  // size stay open, and nothing is read or written for that folder).
  HRESULT Open(const std::string& folder, int width, int height);
  // Writes the queue, closes every level and forgets the drive, folder and size level.
  void Close();

  // True when the levels of the folder last opened are all open.
  bool folder_open() const { return folder_open_; }
  // The size of the last Open that got past the size check (64 x 48 before any).
  int open_width() const { return open_width_; }
  int open_height() const { return open_height_; }
  int level_width() const { return level_width_; }
  int level_height() const { return level_height_; }
  const std::string& path() const { return path_; }

  // The whole stream named `name` in the newest level; kCacheNoStream when there is none.
  HRESULT Read(const std::string& name, std::vector<std::uint8_t>* bytes) const;
  // Queues a picon of the size level's size (width x height x 3 bytes, rows top first) made from
  // a picture with last-write time `time`; a full queue is written first.
  void Queue(std::string name, std::uint64_t time, std::vector<std::uint8_t> pixels);
  // Writes every queued picon into the newest level, replacing an older stream of the name; a
  // stream that cannot be written whole is destroyed. The first failure, else 0.
  HRESULT Flush();
  std::size_t queued() const { return queue_.size(); }

 private:
  struct Level {
    ctlkit::ComRef<IStorage> storage;
    std::string name;
  };
  struct Entry {
    std::string name;
    std::uint64_t time;
    std::vector<std::uint8_t> pixels;
  };

  // Writes one queued picon into the newest level.
  norv::foundation::PiconStreamWrite WriteEntry(const Entry& entry);
  HRESULT OpenRoot(const std::string& drive);
  HRESULT OpenInner(const std::string& name);
  // Closes the newest levels until `keep` are left.
  void CloseDownTo(std::size_t keep);

  std::vector<Level> levels_;  // [0] the root, [1] the size level, then the folder's components
  norv::foundation::PiconWriteQueue<Entry> queue_;
  std::string drive_;
  std::string folder_;
  std::string path_;
  bool folder_open_ = false;
  int open_width_ = 64, open_height_ = 48;
  int level_width_ = 0, level_height_ = 0;
};

// "D:\Program Files\Norv\Cache\Icon64x48" for a drive "D:".
std::string CacheFilePath(const std::string& drive, int width, int height);

}  // namespace rvx
