// A byte stream over a stream inside a compound file.
#pragma once

#include <string>

#include "pixvert/core/com_support.h"
#include "pixvert/stream.h"

// Only a pointer to IStream is needed here, so the full Windows declaration stays in the source
// file.
struct IStream;

namespace pixvert {

// Holds its own reference on the storage and owns the open inner stream. Being open means having a
// non-null stream_; there is no separate flag.
class StorageStream final : public ComUtilsObject, public IPixvertStorageStream {
 public:
  StorageStream(IUnknown* outer, HRESULT* result);
  ~StorageStream() override;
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
  // Closes whatever is open in the previous storage. Null is refused, so a storage can be replaced
  // but not taken away.
  HRESULT SetStorage(IStorage* storage) override;

 private:
  template <class T>
  HRESULT read_value(T* value);
  template <class T>
  HRESULT write_value(T value);
  // The single path for writes; *written is set on failure too.
  HRESULT write_all(const void* data, DWORD count, DWORD* written);

  // Outlives Close and Open, so an order set once holds for later streams.
  LONG byteOrder_ = kLittleEndian;
  // Name of the open inner stream, emptied by Close.
  std::u16string name_;
  // Counted reference, released on replacement and in the destructor.
  IStorage* storage_ = nullptr;
  IStream* stream_ = nullptr;
};

// The stream name an Open name stands for: the text after the last '/' or '\', as UTF-16.
std::u16string storage_stream_name(const char* name);

}  // namespace pixvert
