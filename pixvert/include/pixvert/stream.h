// The byte-stream interfaces every translator reads and writes its file through.
#pragma once

#include "pixvert/ids.h"
#include "pixvert/results.h"
#include "win/unknown.h"

// These interfaces give translators one way to reach bytes, whether they lie in a file, in memory
// or in a storage object. The derived interfaces append their own calls after the inherited ones,
// so the order of the base methods is part of the binary contract.
struct IStorage;

struct IPixvertStream : IUnknown {
  virtual HRESULT Open(const char* name, DWORD access) = 0;
  virtual HRESULT Close() = 0;
  virtual HRESULT IsClosed() = 0;
  virtual HRESULT GetByteOrder(LONG* order) = 0;
  virtual HRESULT SetByteOrder(LONG order) = 0;
  // Origins are kSeekFromStart 0, kSeekFromEnd 1 and kSeekFromCurrent 2; Win32 numbers the end and
  // the current position the other way round.
  virtual HRESULT Seek(LONG offset, LONG origin) = 0;
  virtual HRESULT ReadByte(BYTE* value) = 0;
  virtual HRESULT ReadWord(WORD* value) = 0;
  virtual HRESULT ReadLong(DWORD* value) = 0;
  virtual HRESULT Read(void* buffer, DWORD* count) = 0;
  virtual HRESULT WriteByte(BYTE value) = 0;
  virtual HRESULT WriteWord(WORD value) = 0;
  virtual HRESULT WriteLong(DWORD value) = 0;
  virtual HRESULT Write(const void* buffer, DWORD* count) = 0;
  virtual HRESULT GetSize(LONG* size) = 0;
  virtual HRESULT Tell(LONG* position) = 0;
  virtual HRESULT Flush() = 0;
};

struct IPixvertMemoryStream : IPixvertStream {
  virtual HRESULT SetGrowBy(LONG bytes) = 0;
  virtual HRESULT GetBuffer(void** data, LONG* size) = 0;
  virtual HRESULT SetBuffer(void* data, DWORD capacity, DWORD size) = 0;
};

struct IPixvertStorageStream : IPixvertStream {
  virtual HRESULT SetStorage(IStorage* storage) = 0;
};
