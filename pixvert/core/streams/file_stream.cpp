/*
 * Implements a seekable byte stream over a Win32 file, with a separate block cache for each
 * direction. Open chooses the mode: plain reading goes through a 64 KiB read-ahead block, a new
 * file gathers small writes in a 256 KiB block bound for a temporary file, and read-write access
 * uses neither. Reads, seeks and size queries first push out held-back bytes through
 * write_pending. Close writes the rest and puts the temporary file in place of the target only if
 * no write failed, while Discard and the destructor drop it.
 */
#include "pixvert/core/streams/file_stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "pixvert/core/streams/byte_order.h"
#include "win/file.h"

namespace pixvert {
namespace {

// The last Win32 error as a failure; never S_OK, even when the system left no code.
HRESULT last_failure() {
  const DWORD code = GetLastError();
  return code == 0 ? E_FAIL : HRESULT_FROM_WIN32(code);
}

// The size of the blocks a new file is written in, and of those a file is read ahead in.
constexpr DWORD kWriteBlock = 256 * 1024;
constexpr DWORD kReadBlock = 64 * 1024;

// A short write leaves the file incomplete, whatever the system reported.
HRESULT short_write_failure() {
  const DWORD code = GetLastError();
  return HRESULT_FROM_WIN32(code != 0 ? code : ERROR_HANDLE_DISK_FULL);
}

}  // namespace

FileStream::FileStream(IUnknown* outer, HRESULT* result)
    : ComUtilsObject(outer, result) {}

// A write never closed was never completed: its temporary file goes.
FileStream::~FileStream() { Discard(); }

ComUtilsObject* FileStream::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) FileStream(outer, result);
}

HRESULT FileStream::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_IPixvertStream) return ComUtilsGetInterface(static_cast<IPixvertStream*>(this), ppv);
  if (iid == IID_IPixvertStreamDiscard)
    return ComUtilsGetInterface(static_cast<IPixvertStreamDiscard*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

HRESULT FileStream::Open(const char* name, DWORD access) {
  // Finishes whatever this stream had open, which may put an earlier save in place.
  Close();
  if (name == nullptr) return E_FAIL;
  switch (access) {
    case kAccessRead:
      file_.reset(CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_RANDOM_ACCESS, nullptr));
      if (file_.valid() && !ahead_) {
        try {
          // Only the bytes read into it are ever handed out.
          ahead_ = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBlock);
        } catch (const std::bad_alloc&) {
        }
      }
      // Without the block, reads still work: read_bytes then calls ReadFile directly. The block is
      // kept across Close and reused by the next Open.
      readAhead_ = file_.valid() && ahead_ != nullptr;
      break;
    case kAccessWrite: {
      // Written beside the target and renamed over it on Close, so a reader never meets a
      // half-written file.
      norv::TemporaryFile temporary(name, "pxv");
      if (temporary.name().empty()) return E_FAIL;
      file_.reset(CreateFileA(temporary.name().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_FLAG_RANDOM_ACCESS, nullptr));
      if (!file_.valid()) return E_FAIL;
      // Handed over only once the handle is open, so a set temporary_ tells write_all that it may
      // hold bytes back and Close that there is a file to rename.
      temporary_ = std::move(temporary);
      targetName_ = name;
      break;
    }
    case kAccessReadWrite:
      // An existing file keeps its contents and a missing one is created. Changes go straight to
      // the named file, so Discard cannot undo them.
      file_.reset(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
      break;
    default:
      return E_FAIL;
  }
  return file_.valid() ? S_OK : E_FAIL;
}

HRESULT FileStream::Close() {
  // A save whose last bytes could not be written is not put in place of the old file.
  HRESULT hr = file_.valid() ? write_pending() : S_OK;
  // Catches a write that failed earlier in the save, even when nothing is pending now.
  if (SUCCEEDED(hr)) hr = writeFailure_;
  // The handle was opened without delete sharing, so Windows would refuse to rename the file while
  // it is open.
  file_.close();
  if (temporary_) {
    if (SUCCEEDED(hr) && FAILED(temporary_->replace(targetName_))) hr = last_failure();
    temporary_.reset();
    targetName_.clear();
  }
  pendingBytes_ = 0;
  writeFailure_ = S_OK;
  readAhead_ = false;
  drop_ahead();
  return hr;
}

HRESULT FileStream::Discard() {
  pendingBytes_ = 0;
  writeFailure_ = S_OK;
  readAhead_ = false;
  drop_ahead();
  file_.close();
  temporary_.reset();
  targetName_.clear();
  return S_OK;
}

HRESULT FileStream::IsClosed() { return file_.valid() ? S_OK : S_FALSE; }

HRESULT FileStream::GetByteOrder(LONG* order) {
  if (order != nullptr) *order = byteOrder_;
  return S_OK;
}

HRESULT FileStream::SetByteOrder(LONG order) {
  // Any value other than kLittleEndian selects most significant byte first.
  byteOrder_ = order;
  return S_OK;
}

HRESULT FileStream::Seek(LONG offset, LONG origin) {
  if (!file_.valid()) return E_FAIL;
  // Held-back bytes belong at the old position, so they go out before it moves.
  if (HRESULT hr = write_pending(); FAILED(hr)) return hr;
  DWORD method = origin == kSeekFromEnd ? FILE_END : origin == kSeekFromCurrent ? FILE_CURRENT : FILE_BEGIN;
  if (readAhead_ && aheadBytes_ != 0 && method != FILE_END) {
    // A place inside the block is reached without the file; any other from the block's place.
    const long long target =
        (method == FILE_BEGIN ? 0LL : static_cast<long long>(aheadStart_) + aheadAt_) + static_cast<long long>(offset);
    // With a block at 0 and 100 bytes handed out, an offset of -60 from the current place gives
    // 40, and only aheadAt_ changes. The block's end counts as inside: the block is then used up
    // and the next read continues from the file's own position.
    if (target >= aheadStart_ && target <= static_cast<long long>(aheadStart_) + aheadBytes_) {
      aheadAt_ = static_cast<DWORD>(target - aheadStart_);
      return S_OK;
    }
    // The file's own position is at the end of the block, not where the caller stands, so a
    // relative move is turned into an absolute one.
    if (method == FILE_CURRENT) {
      offset = static_cast<LONG>(target);
      method = FILE_BEGIN;
      if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return last_failure();
      }
    }
  }
  // INVALID_SET_FILE_POINTER can also be a real low half of a position, so only a last error set
  // after this point marks a failure.
  SetLastError(0);
  const DWORD at = SetFilePointer(file_.get(), offset, nullptr, method);
  if (at == INVALID_SET_FILE_POINTER && GetLastError() != 0) return last_failure();
  drop_ahead();
  // Must follow drop_ahead(), which zeroes aheadStart_.
  aheadStart_ = at;
  return S_OK;
}

BOOL FileStream::read_bytes(void* data, DWORD count, DWORD* read) {
  *read = 0;
  if (!readAhead_) return ReadFile(file_.get(), data, count, read, nullptr);
  auto* into = static_cast<std::uint8_t*>(data);
  // Each pass either hands out bytes from the block or refills it. With 4 bytes left and 10
  // wanted, it copies 4, reads the next block and copies 6.
  while (*read < count) {
    if (aheadAt_ < aheadBytes_) {
      const DWORD taken = std::min(count - *read, aheadBytes_ - aheadAt_);
      std::memcpy(into + *read, ahead_.get() + aheadAt_, taken);
      aheadAt_ += taken;
      *read += taken;
      continue;
    }
    // Taken before the fields change: the next block starts where this one ended.
    const DWORD end = aheadStart_ + aheadBytes_;  // where the file's own position is
    DWORD got = 0;
    if (count - *read >= kReadBlock) {
      // A large read goes straight to the caller.
      if (!ReadFile(file_.get(), into + *read, count - *read, &got, nullptr)) return FALSE;
      *read += got;
      aheadStart_ = end + got;
      aheadBytes_ = aheadAt_ = 0;
      return TRUE;
    }
    if (!ReadFile(file_.get(), ahead_.get(), kReadBlock, &got, nullptr)) return FALSE;
    aheadStart_ = end;
    aheadBytes_ = got;
    aheadAt_ = 0;
    // Still returns TRUE, so callers recognise the end by a short count.
    if (got == 0) break;  // the end of the file
  }
  return TRUE;
}

template <class T>
HRESULT FileStream::read_value(T* value) {
  if (value == nullptr) return E_INVALIDARG;
  if (!file_.valid()) return E_FAIL;
  if (HRESULT hr = write_pending(); FAILED(hr)) return hr;
  std::uint8_t bytes[sizeof(T)] = {};
  DWORD read = 0;
  if (!read_bytes(bytes, sizeof(T), &read)) return last_failure();
  // A word read with one byte left consumes that byte and leaves *value untouched.
  if (read != sizeof(T)) return S_FALSE;  // the end of the file, nothing assembled
  *value = load_ordered<T>(bytes, little_endian());
  return S_OK;
}

HRESULT FileStream::ReadByte(BYTE* value) { return read_value(value); }
HRESULT FileStream::ReadWord(WORD* value) { return read_value(value); }
HRESULT FileStream::ReadLong(DWORD* value) { return read_value(value); }

HRESULT FileStream::Read(void* buffer, DWORD* count) {
  if (buffer == nullptr || count == nullptr) return E_INVALIDARG;
  if (!file_.valid()) {
    *count = 0;
    return E_FAIL;
  }
  if (HRESULT hr = write_pending(); FAILED(hr)) {
    *count = 0;
    return hr;
  }
  DWORD read = 0;
  const BOOL ok = read_bytes(buffer, *count, &read);
  *count = read;
  if (!ok) return last_failure();
  // A short read is still S_OK with the smaller count; S_FALSE means no bytes at all, which
  // includes a request for 0.
  return read == 0 ? S_FALSE : S_OK;
}

HRESULT FileStream::write_all(const void* data, DWORD count, DWORD* written) {
  *written = 0;
  if (!file_.valid()) return E_FAIL;
  if (!temporary_) return write_through(data, count, written);
  // After one failure the rest of the save is refused, as later bytes would follow a gap.
  if (FAILED(writeFailure_)) return writeFailure_;
  // Held-back bytes go out first to keep the file in order: 200,000 held plus 100,000 new exceeds
  // 262,144, so the 200,000 are written and the new ones held.
  if (pendingBytes_ + count > kWriteBlock) {
    if (HRESULT hr = write_pending(); FAILED(hr)) return hr;
  }
  if (count < kWriteBlock && !pending_) {
    try {
      // Only the bytes written into it are ever written out.
      pending_ = std::make_unique_for_overwrite<std::uint8_t[]>(kWriteBlock);
    } catch (const std::bad_alloc&) {
    }
  }
  // Large writes skip the block, and so do small ones when it could not be allocated.
  if (count >= kWriteBlock || !pending_) {
    const HRESULT hr = write_through(data, count, written);
    if (FAILED(hr)) writeFailure_ = hr;
    return hr;
  }
  if (count != 0) std::memcpy(pending_.get() + pendingBytes_, data, count);
  // Reported as written although still in memory; a later failure surfaces through write_pending
  // and writeFailure_.
  pendingBytes_ += count;
  *written = count;
  return S_OK;
}

HRESULT FileStream::write_pending() {
  if (pendingBytes_ == 0) return S_OK;
  DWORD written = 0;
  const HRESULT hr = write_through(pending_.get(), pendingBytes_, &written);
  // Cleared on failure too, so the block is not written twice; writeFailure_ carries the error on
  // to Close.
  pendingBytes_ = 0;
  if (FAILED(hr)) writeFailure_ = hr;
  return hr;
}

HRESULT FileStream::write_through(const void* data, DWORD count, DWORD* written) {
  *written = 0;
  // Keeps a stale code from being blamed for a short write, which otherwise reports a full disk.
  SetLastError(0);
  if (!WriteFile(file_.get(), data, count, written, nullptr)) return last_failure();
  return *written == count ? S_OK : short_write_failure();
}

template <class T>
HRESULT FileStream::write_value(T value) {
  std::uint8_t bytes[sizeof(T)];
  store_ordered(value, bytes, little_endian());
  DWORD written = 0;
  return write_all(bytes, sizeof(T), &written);
}

HRESULT FileStream::WriteByte(BYTE value) { return write_value(value); }
HRESULT FileStream::WriteWord(WORD value) { return write_value(value); }
HRESULT FileStream::WriteLong(DWORD value) { return write_value(value); }

HRESULT FileStream::Write(const void* buffer, DWORD* count) {
  if (buffer == nullptr || count == nullptr) return E_INVALIDARG;
  DWORD written = 0;
  const HRESULT hr = write_all(buffer, *count, &written);
  *count = written;
  return hr;
}

HRESULT FileStream::GetSize(LONG* size) {
  if (size == nullptr) return E_INVALIDARG;
  *size = 0;
  if (!file_.valid()) return E_FAIL;
  // The system's size does not include bytes still held back.
  if (HRESULT hr = write_pending(); FAILED(hr)) return hr;
  SetLastError(0);
  const DWORD bytes = GetFileSize(file_.get(), nullptr);
  if (bytes == INVALID_FILE_SIZE && GetLastError() != 0) return last_failure();
  *size = static_cast<LONG>(bytes);
  return S_OK;
}

HRESULT FileStream::Tell(LONG* position) {
  if (position == nullptr) return E_INVALIDARG;
  *position = 0;
  if (!file_.valid()) return E_FAIL;
  SetLastError(0);
  // A move of 0 only asks for the position. After one 65,536-byte block with 100 bytes handed out,
  // the result is 65,536 - 65,436 = 100; with 262,144 bytes written and 50 held back, it is
  // 262,194.
  const DWORD at = SetFilePointer(file_.get(), 0, nullptr, FILE_CURRENT);
  if (at == INVALID_SET_FILE_POINTER && GetLastError() != 0) return last_failure();
  // The bytes held back come before the stream's place; those read ahead after it.
  *position = static_cast<LONG>(at + pendingBytes_ - (aheadBytes_ - aheadAt_));
  return S_OK;
}

// Hands the bytes to the system only; a temporary file stays under its own name until Close.
HRESULT FileStream::Flush() { return file_.valid() ? write_pending() : S_OK; }

}  // namespace pixvert
