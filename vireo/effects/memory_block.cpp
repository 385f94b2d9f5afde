/*
 * Holds one block of bytes, taken from VirtualAlloc or lent by the caller, and can fill it from a
 * file. Allocate, Attach and LoadFile each begin with Free, so the old contents are gone even when
 * the new request fails.
 */
#include "effects/memory_block.h"

#include "base/diagnostics.h"
#include "norv/owned_handle.h"
#include "vireo/vireo_codes.h"
#include "win/file.h"
#include "win/memory.h"

namespace vireo {
namespace {

constexpr const char* kModule = "CMemoryBlock";
constexpr std::size_t kPage = 4096;

HRESULT LastErrorResult() {
  const DWORD error = GetLastError();
  // HRESULT_FROM_WIN32(0) is S_OK, so a missing error code must become E_FAIL or the failure would
  // read as success.
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

}  // namespace

void TouchPages(const void* data, std::size_t size) {
  const volatile std::uint8_t* bytes = static_cast<const volatile std::uint8_t*>(data);
  std::uint8_t sink = 0;
  for (std::size_t offset = 0; offset < size; offset += kPage) sink = std::uint8_t(sink ^ bytes[offset]);
  // The range need not start on a page boundary: 200 bytes starting 4000 into a page end in the
  // next one, which the loop misses.
  if (size) sink = std::uint8_t(sink ^ bytes[size - 1]);
  (void)sink;
}

CMemoryBlock::~CMemoryBlock() { Free(); }

HRESULT CMemoryBlock::Free() {
  if (data_ && !borrowed_) {
    // On failure the fields stay as they are, so the block still knows its memory.
    if (!VirtualFree(data_, 0, MEM_RELEASE)) return Report(LastErrorResult(), kModule, __LINE__);
  }
  data_ = nullptr;
  size_ = 0;
  borrowed_ = false;
  return 0;
}

HRESULT CMemoryBlock::Allocate(std::uint32_t size) {
  if (HRESULT hr = Free(); hr < 0) return hr;
  if (size == 0) return 0;
  void* memory = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!memory) return Report(LastErrorResult(), kModule, __LINE__);
  data_ = static_cast<std::uint8_t*>(memory);
  size_ = size;
  borrowed_ = false;
  return 0;
}

HRESULT CMemoryBlock::Attach(void* data, std::uint32_t size) {
  if (HRESULT hr = Free(); hr < 0) return hr;
  data_ = static_cast<std::uint8_t*>(data);
  size_ = size;
  // The caller must keep this memory alive for as long as the block refers to it.
  borrowed_ = true;
  return 0;
}

void CMemoryBlock::Touch() const { TouchPages(data_, size_); }

HRESULT CMemoryBlock::LoadFile(const char* path) {
  if (HRESULT hr = Free(); hr < 0) return hr;
  HANDLE file = path ? CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr)
                     : INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE) return Report(VIREO_E_FILE_OPEN, kModule, __LINE__);
  norv::OwnedHandle closer(file);
  const DWORD size = SetFilePointer(file, 0, nullptr, FILE_END);
  if (size == INVALID_SET_FILE_POINTER) return Report(VIREO_E_FILE_SEEK, kModule, __LINE__);
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0) return Report(VIREO_E_FILE_POSITION, kModule, __LINE__);
  if (HRESULT hr = Allocate(size); hr < 0) return hr;
  DWORD read = 0;
  // A short read counts as failure, and the block is emptied rather than left half filled. An
  // empty file succeeds with no data.
  if (size && (!ReadFile(file, data_, size, &read, nullptr) || read != size)) {
    Free();
    return Report(VIREO_E_FILE_READ, kModule, __LINE__);
  }
  // Closed by hand because a failed close is reported, which the destructor of closer could not
  // do.
  if (!closer.close()) {
    Free();
    return Report(VIREO_E_FILE_CLOSE, kModule, __LINE__);
  }
  return 0;
}

}  // namespace vireo
