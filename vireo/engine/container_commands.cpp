// Container facts and streams for clients, the play-buffer commands and the About box.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/diagnostics.h"
#include "engine/commands.h"
#include "engine/engine_runtime.h"
#include "vireo/engine.h"
#include "win/file.h"
#include "win/user.h"

namespace vireo::engine {
namespace {

// A stream larger than this is refused rather than read into memory.
constexpr std::uint64_t kMaxStreamBytes = std::uint64_t(512) << 20;

// Closes the stream and the container on every path.
struct OpenStream {
  std::unique_ptr<RjvContainer> container;
  RjvStreamHandle* handle = nullptr;
  ~OpenStream() {
    if (handle) container->CloseStream(handle);
    if (container) container->Close();
  }
};

HRESULT Fail(const char* text, HRESULT code, int line) {
  ReportText(text, kModule, line);
  return Report(code, kModule, line);
}

}  // namespace

HRESULT LoadRJVstream(const char* fileName, const char* streamName, void** data, int* byteCount) {
  if (data) *data = nullptr;
  if (byteCount) *byteCount = 0;
  if (!data || !byteCount) return Report(E_POINTER, kModule, __LINE__);
  OpenStream open;
  if (!fileName || FAILED(RjvContainer::Open(fileName, 0, open.container)))
    return Fail("RJV Open() failed", VIREO_E_FILE_OPEN, __LINE__);
  if (!streamName || FAILED(open.container->OpenStream(kRjvAccessRead, streamName, &open.handle)))
    return Fail("RJV OpenFile() failed", VIREO_E_FILE_OPEN, __LINE__);
  LONG end = 0;
  if (FAILED(open.container->Seek(open.handle, 2, &end)))
    return Fail("RJV Seek() to end failed", VIREO_E_FILE_SEEK, __LINE__);
  LONG start = 0;
  if (FAILED(open.container->Seek(open.handle, 0, &start)))
    return Fail("RJV Seek() to start failed", VIREO_E_FILE_SEEK, __LINE__);
  // The size comes from the file: counted in 64 bits, with room for the closing zero word, and
  // refused above the limit instead of wrapping to a small buffer.
  const std::uint64_t size = std::uint64_t(std::uint32_t(end));
  if (size > kMaxStreamBytes) return Fail("RJV new char failed", VIREO_E_OUT_OF_MEMORY, __LINE__);
  const std::size_t total = std::size_t(size) + sizeof(std::uint32_t);
  RjvStreamBuffer buffer(new (std::nothrow) char[total]);
  if (!buffer) return Fail("RJV new char failed", VIREO_E_OUT_OF_MEMORY, __LINE__);
  DWORD count = DWORD(size);
  if (FAILED(open.container->Read(open.handle, buffer.get(), &count)) || count != DWORD(size))
    return Fail("RJV Read()  failed", VIREO_E_FILE_READ, __LINE__);
  std::memset(buffer.get() + size, 0, sizeof(std::uint32_t));
  *byteCount = int(size);
  *data = buffer.release();
  return S_OK;
}

HRESULT GetRJVinfoCommand(const char* fileName, RJVFileInfo* info) {
  return Report(GetRJVinfo(fileName, info), kModule, __LINE__);
}

HRESULT PlayFile(const char* fileName) {
  if (!fileName) return Report(VIREO_E_FILE_OPEN, kModule, __LINE__);
  HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Report(VIREO_E_FILE_OPEN, kModule, __LINE__);
  std::vector<char> bytes;
  char chunk[65536];
  DWORD read = 0;
  HRESULT result = S_OK;
  while (true) {
    if (!ReadFile(file, chunk, sizeof chunk, &read, nullptr)) {
      result = VIREO_E_FILE_READ;
      break;
    }
    if (read == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + read);
  }
  CloseHandle(file);
  if (FAILED(result)) return Report(result, kModule, __LINE__);
  // A show format for played buffers was never defined: the buffer is read and left alone.
  return S_OK;
}

HRESULT About() {
  char text[64];
  std::snprintf(text, sizeof text, "%s %s", __DATE__, __TIME__);
  MessageBoxA(nullptr, text, "Vireo.dll = Norv Vireo Engine for Wexlo, version 1.0", MB_OK);
  return S_OK;
}

}  // namespace vireo::engine
