/*
 * Compresses the files of a table into a package one behind the other and then appends the
 * directory that locates them. WriteStreams works serially or hands over to ParallelWriter, where
 * workers compress into memory and the calling thread alone writes to the target. Both ways fill
 * in each entry's sizes, checksum and position, which WriteFooter later turns into offsets from
 * the end of the file. The streams must therefore be finished before the footer is written, and
 * nothing may be appended after it.
 */
#include "packager/archive_writer.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>

#include "catalog/nzip_directory.h"
#include "catalog/player_package.h"
#include "norv/owned_handle.h"
#include "packager/zlib_stream.h"
#include "win/file.h"
#include "win/thread.h"
#include "win/wait.h"

namespace tellarion::packager {

namespace {

using catalog::PackageEntry;

// A file to pack, open for reading in one pass.
norv::OwnedHandle OpenSource(const std::string& path) {
  // Sharing for reading alone keeps others from changing the file while it is packed; a file
  // already open for writing elsewhere fails to open.
  return norv::OwnedHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// A time that cannot be read becomes zero and does not fail the file. The version is looked up for
// program entries alone, so the kind must be set before.
void describe_source(HANDLE source, PackageEntry& entry) {
  FILETIME written{};
  entry.time = GetFileTime(source, nullptr, nullptr, &written) ? written : FILETIME{};
  entry.version = entry.kind == catalog::kKindProgram ? catalog::GetFileVersion(entry.source_path) : 0;
}

// Takes the position where the stream begins, not where it ends. Positions above 0x7FFFFFFF are
// refused because the directory stores signed 32-bit offsets.
HRESULT finish_entry(PackageEntry& entry, const StreamResult& result, std::uint64_t position) {
  if (position > 0x7FFFFFFFull) return E_FAIL;
  entry.size = static_cast<std::uint32_t>(result.source_bytes);
  entry.compressed_size = static_cast<std::uint32_t>(result.compressed_bytes);
  entry.checksum = result.checksum;
  entry.data_position = static_cast<std::uint32_t>(position);
  return S_OK;
}

HRESULT write_serially(const ArchiveJob& job, std::vector<PackageEntry*>& entries, std::uint64_t* packed,
                       ArchiveFailure* failure) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    PackageEntry& entry = *entries[i];
    // Set before the first step that can fail, so that the caller can name the file on every error
    // return.
    failure->entry = i;
    const norv::OwnedHandle source = OpenSource(entry.source_path);
    if (!source.valid()) {
      failure->opening = true;
      return LastErrorResult();
    }
    describe_source(source.get(), entry);
    StreamResult result;
    if (const HRESULT hr = CompressFile(job.target, source.get(), job.cancel, nullptr, &result); FAILED(hr)) return hr;
    // *packed still excludes this stream here. With a stub of 1000 bytes and a first stream of
    // 300, the positions are 1000 and 1300.
    if (const HRESULT hr = finish_entry(entry, result, job.stub_length + *packed); FAILED(hr)) return hr;
    *packed += result.compressed_bytes;
    if (job.written) job.written(i, *packed);
  }
  return S_OK;
}

// Files are compressed into memory by the workers and written by the caller in table order;
// a worker starts a file only while few enough finished ones wait, so memory stays bounded.
class ParallelWriter {
 public:
  ParallelWriter(const ArchiveJob& job, std::vector<PackageEntry*>& entries)
      : job_(job), entries_(entries), slots_(entries.size()), window_(job.threads * 2) {}

  HRESULT Run(std::uint64_t* packed, ArchiveFailure* failure) {
    std::vector<HANDLE> workers;
    for (unsigned i = 0; i < job_.threads && i < entries_.size(); ++i) {
      HANDLE thread = CreateThread(nullptr, 0, &ParallelWriter::Work, this, 0, nullptr);
      if (thread != nullptr) workers.push_back(thread);
    }
    // One started worker is enough to get through all entries; fewer threads than asked for only
    // make it slower.
    HRESULT hr = workers.empty() ? E_FAIL : S_OK;
    for (std::size_t i = 0; SUCCEEDED(hr) && i < entries_.size(); ++i) {
      Slot slot;
      {
        std::unique_lock lock(mutex_);
        // Waits for this very index, as later files may well be finished earlier.
        ready_.wait(lock, [&] { return slots_[i].has_value(); });
        slot = std::move(*slots_[i]);
        slots_[i].reset();
        // Counts the entry as soon as its slot is emptied, before the write to the target, so a
        // waiting worker can start the next file meanwhile.
        written_ = i + 1;
      }
      space_.notify_all();
      failure->entry = i;
      failure->opening = slot.opening;
      hr = slot.result;
      if (SUCCEEDED(hr)) hr = WriteAll(job_.target, slot.bytes);
      if (SUCCEEDED(hr)) hr = finish_entry(*entries_[i], slot.stream, job_.stub_length + *packed);
      if (SUCCEEDED(hr)) {
        *packed += slot.stream.compressed_bytes;
        if (job_.written) job_.written(i, *packed);
      }
    }
    {
      std::lock_guard lock(mutex_);
      // Needed after success and failure alike. The workers use this object, so Run may not return
      // until each has finished its current file and left.
      stop_ = true;
    }
    space_.notify_all();
    for (HANDLE thread : workers) {
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
    }
    return hr;
  }

 private:
  struct Slot {
    HRESULT result = S_OK;
    bool opening = false;
    StreamResult stream;
    std::vector<std::uint8_t> bytes;
  };

  static DWORD Work(LPVOID self) {
    static_cast<ParallelWriter*>(self)->Loop();
    return 0;
  }

  void Loop() {
    for (;;) {
      std::size_t index = 0;
      {
        std::unique_lock lock(mutex_);
        // With 4 threads the window is 8: indexes 0 to 7 may start at once, and index 8 once the
        // writer has taken entry 0. The other two conditions wake a sleeping worker so that it can
        // leave.
        space_.wait(lock, [&] { return stop_ || next_ >= entries_.size() || next_ < written_ + window_; });
        if (stop_ || next_ >= entries_.size()) return;
        // Claimed under the lock, so no two workers get the same entry; the compression itself
        // runs outside it.
        index = next_++;
      }
      Slot slot = Compress(*entries_[index]);
      {
        std::lock_guard lock(mutex_);
        slots_[index] = std::move(slot);
      }
      ready_.notify_all();
    }
  }

  // Failures travel in the slot and surface in table order: if file 5 fails while file 2 is still
  // being compressed, files 2 to 4 are written first and the error names file 5.
  Slot Compress(PackageEntry& entry) const {
    Slot slot;
    const norv::OwnedHandle source = OpenSource(entry.source_path);
    if (!source.valid()) {
      slot.opening = true;
      slot.result = LastErrorResult();
      return slot;
    }
    describe_source(source.get(), entry);
    slot.result = CompressStream(
        source.get(),
        [&slot](std::span<const std::uint8_t> bytes) {
          slot.bytes.insert(slot.bytes.end(), bytes.begin(), bytes.end());
          return S_OK;
        },
        job_.cancel, nullptr, &slot.stream);
    return slot;
  }

  const ArchiveJob& job_;
  std::vector<PackageEntry*>& entries_;
  // Guards slots_, next_, written_ and stop_.
  std::mutex mutex_;
  // ready_ tells the writer that a slot was filled; space_ tells the workers that the window moved
  // or that they should stop.
  std::condition_variable ready_, space_;
  std::vector<std::optional<Slot>> slots_;
  std::size_t next_ = 0, written_ = 0;
  const std::size_t window_;
  bool stop_ = false;
};

// Copies the value as it lies in memory, so T must have exactly the layout and byte order of the
// file format.
template <typename T>
void put(std::vector<std::uint8_t>& bytes, const T& value) {
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
  bytes.insert(bytes.end(), raw, raw + sizeof value);
}

}  // namespace

HRESULT WriteStreams(const ArchiveJob& job, std::vector<PackageEntry*>& entries, std::uint64_t* packed,
                     ArchiveFailure* failure) {
  if (job.threads <= 1 || entries.size() <= 1) return write_serially(job, entries, packed, failure);
  ParallelWriter writer(job, entries);
  return writer.Run(packed, failure);
}

HRESULT WriteFooter(HANDLE target, std::uint64_t stub_length, const std::vector<const PackageEntry*>& entries,
                    std::uint32_t created) {
  // The size has to be known before the first byte is built, because each offset depends on the
  // final length. The 4 is the closing size field.
  std::uint64_t directory_size = sizeof(catalog::NzipHeader) + 4;
  for (const PackageEntry* entry : entries) directory_size += catalog::kLeastEntryBytes + entry->package_name.size();
  LARGE_INTEGER end{};
  if (!SetFilePointerEx(target, LARGE_INTEGER{}, &end, FILE_END)) return E_FAIL;
  const std::uint64_t length = std::uint64_t(end.QuadPart) + directory_size;
  // Every offset is counted back from the end of the file in a signed 32-bit field.
  if (length > 0x7FFFFFFFull || entries.size() > 0xFFFFFFFFull) return E_FAIL;
  // In a finished file of 1500 bytes, position 1000 is stored as -500 and position 1300 as -200.
  const auto back = [length](std::uint64_t position) { return static_cast<std::int32_t>(std::int64_t(position) - std::int64_t(length)); };

  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(directory_size));
  catalog::NzipHeader header{};
  std::memcpy(header.magic, "NZIP", 4);
  header.data_start = back(stub_length);
  header.created = created;
  header.entry_count = static_cast<std::uint32_t>(entries.size());
  put(bytes, header);
  for (const PackageEntry* entry : entries) {
    // Checked before the length is narrowed to its 16-bit field.
    if (entry->package_name.size() > catalog::kLongestName) return E_FAIL;
    catalog::NzipEntryFixed fixed{};
    fixed.flags = entry->kind;
    fixed.data_offset = back(entry->data_position);
    fixed.time = (std::uint64_t(entry->time.dwHighDateTime) << 32) | entry->time.dwLowDateTime;
    fixed.version = entry->version;
    fixed.name_length = static_cast<std::uint16_t>(entry->package_name.size());
    put(bytes, fixed);
    bytes.insert(bytes.end(), entry->package_name.begin(), entry->package_name.end());
    put(bytes, catalog::NzipEntrySizes{entry->size, entry->compressed_size, entry->checksum});
  }
  // The last four bytes hold the negated directory size: for a directory of 120 bytes they hold
  // -120, and a seek by that from the end of the file lands on the header.
  put(bytes, static_cast<std::int32_t>(-std::int64_t(directory_size)));
  return WriteAll(target, bytes);
}

}  // namespace tellarion::packager
