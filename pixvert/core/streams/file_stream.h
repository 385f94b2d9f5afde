// A byte stream over a file. A file opened for writing is written under a temporary name
// beside it and put in place when the stream is closed; a discarded write (a save that failed
// or was stopped) leaves the old file as it was. Writes to a new file are gathered into blocks,
// and a file opened for reading is read in blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "norv/owned_handle.h"
#include "norv/temporary_file.h"
#include "pixvert/core/com_support.h"
#include "pixvert/core/streams/save_target.h"
#include "pixvert/stream.h"

namespace pixvert {

class FileStream final : public ComUtilsObject, public IPixvertStream, public IPixvertStreamDiscard {
 public:
  FileStream(IUnknown* outer, HRESULT* result);
  ~FileStream() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* result);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  HRESULT Open(const char* name, DWORD access) override;
  HRESULT Close() override;
  HRESULT IsClosed() override;
  HRESULT GetByteOrder(LONG* order) override;
  HRESULT SetByteOrder(LONG order) override;
  HRESULT Seek(LONG offset, LONG origin) override;
  HRESULT ReadByte(BYTE* value) override;
  HRESULT ReadWord(WORD* value) override;
  HRESULT ReadLong(DWORD* value) override;
  HRESULT Read(void* buffer, DWORD* count) override;
  HRESULT WriteByte(BYTE value) override;
  HRESULT WriteWord(WORD value) override;
  HRESULT WriteLong(DWORD value) override;
  HRESULT Write(const void* buffer, DWORD* count) override;
  HRESULT GetSize(LONG* size) override;
  HRESULT Tell(LONG* position) override;
  HRESULT Flush() override;

  // ---- IPixvertStreamDiscard ----
  HRESULT Discard() override;

 private:
  template <class T>
  HRESULT read_value(T* value);
  template <class T>
  HRESULT write_value(T value);
  HRESULT write_all(const void* data, DWORD count, DWORD* written);
  HRESULT write_through(const void* data, DWORD count, DWORD* written);
  // Reads up to `count` bytes at the stream's position, through the block read ahead.
  BOOL read_bytes(void* data, DWORD count, DWORD* read);
  // Writes the bytes held back; S_OK when there were none.
  HRESULT write_pending();
  bool little_endian() const { return byteOrder_ == kLittleEndian; }

  LONG byteOrder_ = kLittleEndian;
  norv::OwnedHandle file_;
  std::optional<norv::TemporaryFile> temporary_;  // set while a write goes to a temporary file
  std::string targetName_;
  // A file being written takes the small writes of a save (a row, a field) in blocks: the bytes
  // held back are written before anything that reads or moves the file position.
  std::unique_ptr<std::uint8_t[]> pending_;
  DWORD pendingBytes_ = 0;
  HRESULT writeFailure_ = S_OK;  // a held-back write that failed fails the rest of the save
  // A file opened for reading is read a block ahead, since a load asks for a few bytes at a
  // time: the block holds the file's bytes from aheadStart_, aheadAt_ of them handed out, and
  // the file's own position is at its end.
  std::unique_ptr<std::uint8_t[]> ahead_;
  DWORD aheadStart_ = 0;
  DWORD aheadBytes_ = 0;
  DWORD aheadAt_ = 0;
  bool readAhead_ = false;
  void drop_ahead() { aheadStart_ = aheadBytes_ = aheadAt_ = 0; }
};

}  // namespace pixvert
