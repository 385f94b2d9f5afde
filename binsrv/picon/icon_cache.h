// The picon store's cache file of one drive, "X:\Program Files\Norv\Cache\Icons": a compound file
// whose storage "root" holds one storage per folder level of the items' paths, each item's
// picon a stream named by its file name: the 32-byte record header (bytes 0-7 the source file's
// time stamp) and the picture, coded, or raw when it is narrower than 32 pixels (or of a size
// the codec does not take). The open storages form a stack: the file, "root", then the
// folder's components; records and item streams live in the newest.
//
// Picons to be written wait in a queue of 16, written into the current folder before any
// storage opens or closes, when a 17th comes and at Close; a stream that cannot be written whole
// is removed. A file that cannot be opened for writing is read only, and nothing is queued.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "binsrv/picon_store.h"
#include "foundation/picon_write_queue.h"
#include "picon/picon_codec.h"
#include "picon/picon_sources.h"
#include "win/storage.h"

namespace binsrv {

// Pictures narrower than this are stored raw.
inline constexpr int kSmallestCodedWidth = 32;
// No record read back is larger (a raw picon of 1024 x 1024 and its header).
inline constexpr std::size_t kMostRecordBytes = 32 + 1024 * 1024 * 3;

// "X:\Program Files\Norv\Cache\Icons".
std::string IconCachePath(const std::string& drive);

// The record of a picon: header with the stamp, then the data.
std::vector<std::uint8_t> FormatPiconRecord(const PiconCodec& codec, std::uint64_t stamp, const Picon24& picon);
// The picture of a record, at its stored size; false for a damaged record or another format.
bool ParsePiconRecord(const PiconCodec& codec, std::span<const std::uint8_t> record, std::uint64_t* stamp,
                      Picon24* picon);

class IconCache {
 public:
  explicit IconCache(const PiconCodec& codec) : codec_(codec) {}
  IconCache(const IconCache&) = delete;
  IconCache& operator=(const IconCache&) = delete;
  ~IconCache() { Close(); }

  // Opens the storages of `folder` ("\Pictures\Summer\") on `drive` ("C:"), the file and "root"
  // first when the drive changes. S_OK; E_FAIL for a drive that is not a letter and ':';
  // PICON_E_CACHE_FILE when the file cannot be had; PICON_E_STORAGE when a storage cannot.
  HRESULT Open(const std::string& drive, const std::string& folder);
  // Writes the queue, closes every storage and forgets the drive and folder.
  void Close();
  bool writable() const { return writable_; }

  // The stream of the current folder (or the record of a picon still queued for it), at most
  // `most` bytes; false when there is none or it is larger.
  bool Read(const std::string& name, std::size_t most, std::vector<std::uint8_t>* bytes) const;
  // Creates the stream (replacing an older one) and writes the bytes; a stream not written
  // whole is removed.
  bool Write(const std::string& name, std::span<const std::uint8_t> bytes);
  // Queues a picon for the current folder; false when the file is read only or not open.
  bool Queue(std::string name, std::uint64_t stamp, Picon24 picon);
  void Flush();

 private:
  struct Releaser {
    void operator()(IStorage* storage) const { storage->Release(); }
  };
  using StorageRef = std::unique_ptr<IStorage, Releaser>;
  struct Entry {
    std::string name;
    std::uint64_t stamp;
    Picon24 picon;
  };

  // Writes one queued picon into the current folder.
  norv::foundation::PiconStreamWrite WriteEntry(const Entry& entry);
  HRESULT OpenFile(const std::string& drive);
  HRESULT OpenInner(const std::string& name);
  void CloseDownTo(std::size_t keep);

  const PiconCodec& codec_;
  std::vector<StorageRef> levels_;  // [0] the file, [1] "root", then the folder's components
  norv::foundation::PiconWriteQueue<Entry> queue_;
  std::string drive_;
  std::string folder_;
  bool folder_open_ = false;
  bool writable_ = false;
};

}  // namespace binsrv
