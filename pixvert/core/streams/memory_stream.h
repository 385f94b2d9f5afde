// A byte stream over a growable heap block or over a caller's buffer.
#pragma once

#include <cstdint>

#include "pixvert/core/com_support.h"
#include "pixvert/stream.h"

namespace pixvert {

// One position serves both reads and writes, and a successful Open sets it back to zero. The block
// is tied to the object and not to an open session.
class MemoryStream final : public ComUtilsObject, public IPixvertMemoryStream {
 public:
  MemoryStream(IUnknown* outer, HRESULT* result);
  ~MemoryStream() override;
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
  // Sets the size of the first block only; later growth is worked out from the capacity and the
  // write.
  HRESULT SetGrowBy(LONG bytes) override;
  HRESULT GetBuffer(void** data, LONG* size) override;
  HRESULT SetBuffer(void* data, DWORD capacity, DWORD size) override;

  // The process-wide first-allocation hint: a running average of closed streams' buffers.
  static std::int32_t capacity_hint();
  static void set_capacity_hint(std::int32_t bytes);

 private:
  HRESULT grow_to_cover(std::uint64_t end);
  HRESULT first_allocation();
  void free_own_buffer();
  template <class T>
  HRESULT read_value(T* value);
  template <class T>
  HRESULT write_value(T value);
  HRESULT write_bytes(const void* data, std::uint32_t count);
  // SetByteOrder stores its argument unchecked, so any value other than kBigEndian counts as
  // little-endian.
  bool big_endian() const { return byteOrder_ == kBigEndian; }

  LONG byteOrder_ = kLittleEndian;
  bool open_ = false;
  // True while buffer_ is lent by a caller, which bars growing and freeing it here.
  bool external_ = false;
  // May lie beyond size_ after a Seek; reads of values then fail.
  std::uint32_t position_ = 0;
  std::uint32_t capacity_ = 0;
  // End of the valid data and the limit for reads; bytes from here up to capacity_ may hold
  // anything.
  std::uint32_t size_ = 0;
  // Zero means that the shared hint decides.
  std::int32_t firstAllocation_ = 0;
  std::uint8_t* buffer_ = nullptr;
};

}  // namespace pixvert
