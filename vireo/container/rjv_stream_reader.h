#pragma once
// The picture library's byte-stream interface over one stream of an open container. One
// process-wide object: the picture loader sets the container, and the picture library opens
// and reads the named stream through it. It serves one stream at a time.

#include "pixvert/stream.h"
#include "vireo/rjv_container.h"

namespace vireo {

class RJVStreamReader final : public IPixvertStream {
 public:
  // The one reader of the process.
  static RJVStreamReader& Instance();

  // The container that Open reads from (none: Open fails).
  void SetContainer(RjvContainer* container) { container_ = container; }

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return 0; }
  ULONG Release() override { return 0; }
  HRESULT Open(const char* name, DWORD access) override;
  HRESULT Close() override;
  HRESULT IsClosed() override { return handle_ ? 0 : 1; }
  HRESULT GetByteOrder(LONG* order) override;
  HRESULT SetByteOrder(LONG order) override;
  HRESULT Seek(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT ReadByte(BYTE*) override { return E_NOTIMPL; }
  HRESULT ReadWord(WORD*) override { return E_NOTIMPL; }
  HRESULT ReadLong(DWORD*) override { return E_NOTIMPL; }
  HRESULT Read(void* buffer, DWORD* count) override;
  HRESULT WriteByte(BYTE) override { return E_NOTIMPL; }
  HRESULT WriteWord(WORD) override { return E_NOTIMPL; }
  HRESULT WriteLong(DWORD) override { return E_NOTIMPL; }
  HRESULT Write(const void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetSize(LONG*) override { return E_NOTIMPL; }
  HRESULT Tell(LONG*) override { return E_NOTIMPL; }
  HRESULT Flush() override { return 0; }

  RJVStreamReader() = default;
  ~RJVStreamReader();
  RJVStreamReader(const RJVStreamReader&) = delete;
  RJVStreamReader& operator=(const RJVStreamReader&) = delete;

 private:
  LONG byteOrder_ = 0;
  RjvContainer* container_ = nullptr;
  RjvContainer* handleOwner_ = nullptr;
  RjvStreamHandle* handle_ = nullptr;
};

}  // namespace vireo
