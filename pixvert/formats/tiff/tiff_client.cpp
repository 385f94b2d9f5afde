#include "pixvert/formats/tiff/tiff_client.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <string>
#include <utility>

#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/streams/save_target.h"
#include "pixvert/formats/tiff/tiff_library.h"
#include "pixvert/results.h"

namespace pixvert {
namespace {

IPixvertStream* stream_of(thandle_t handle) { return *static_cast<IPixvertStream**>(handle); }

// A stream answers a short read with the bytes it had, whatever its result says.
tmsize_t read_proc(thandle_t handle, void* buffer, tmsize_t size) {
  if (size < 0 || size > LONG_MAX) return 0;
  DWORD count = static_cast<DWORD>(size);
  stream_of(handle)->Read(buffer, &count);
  return count <= static_cast<DWORD>(size) ? static_cast<tmsize_t>(count) : 0;
}

tmsize_t write_proc(thandle_t handle, void* buffer, tmsize_t size) {
  if (size < 0 || size > LONG_MAX) return 0;
  DWORD count = static_cast<DWORD>(size);
  return stream_of(handle)->Write(buffer, &count) == S_OK ? static_cast<tmsize_t>(count) : 0;
}

toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
  const LONG origin = whence == SEEK_CUR ? kSeekFromCurrent : whence == SEEK_END ? kSeekFromEnd
                                                                                 : kSeekFromStart;
  // Offsets arrive unsigned; a move back from the current place or the end is a wrapped
  // negative number, which the stream takes as the 32-bit value it stands for.
  const auto signedOffset = static_cast<std::int64_t>(offset);
  if (signedOffset > LONG_MAX || signedOffset < LONG_MIN) return 0;
  IPixvertStream* stream = stream_of(handle);
  if (FAILED(stream->Seek(static_cast<LONG>(signedOffset), origin))) return 0;
  LONG position = 0;
  if (FAILED(stream->Tell(&position))) return 0;
  return static_cast<toff_t>(position);
}

// The stream is closed by TiffHandle, which needs the close's answer.
int close_proc(thandle_t) { return 0; }

toff_t size_proc(thandle_t handle) {
  LONG size = 0;
  return SUCCEEDED(stream_of(handle)->GetSize(&size)) ? static_cast<toff_t>(size) : 0;
}

int map_proc(thandle_t, void**, toff_t*) { return 0; }
void unmap_proc(thandle_t, void*, toff_t) {}

// The library's reports go to the translator's reporting under the file's name, never to the
// terminal: errors become the refusal, warnings go to the debug log.
int report_error(TIFF*, void* file, const char* module, const char* format, va_list args) {
  char message[256];
  std::vsnprintf(message, sizeof message, format, args);
  refuse(E_FAIL, static_cast<const char*>(file), "TIFF %s: %s", module != nullptr ? module : "", message);
  return 1;
}

int report_warning(TIFF*, void* file, const char* module, const char* format, va_list args) {
  char message[256];
  std::vsnprintf(message, sizeof message, format, args);
  char line[300];
  std::snprintf(line, sizeof line, "%s: %s", module != nullptr ? module : "", message);
  note_library_warning(static_cast<const char*>(file), "TIFF", line);
  return 1;
}

DWORD access_for(const char* mode) {
  if (mode == nullptr) return 0;
  switch (mode[0]) {
    case 'r': return kAccessRead;
    case 'w':
    case 'a': return kAccessWrite;
    default: return 0;
  }
}

}  // namespace

std::mutex& tiff_codec_lock() {
  static std::mutex lock;
  return lock;
}

TiffHandle::TiffHandle(IPixvertStream* stream, const char* name, const char* mode)
    : client_{stream} {
  const DWORD access = access_for(mode);
  if (stream == nullptr || access == 0) return;
  std::string why;
  const TiffLibrary* tiff = load_tiff_library(&why);
  if (tiff == nullptr) {
    refuse(E_FAIL, name, "TIFF files need libtiff, which could not be loaded (%s)", why.c_str());
    return;
  }
  if (FAILED(stream->Open(name, access))) {
    refuse(E_FAIL, name, "TIFFOpen: Cannot open");
    return;
  }
  stream->SetByteOrder(kLittleEndian);
  TIFFOpenOptions* options = tiff->OpenOptionsAlloc();
  if (options == nullptr) {
    discard_stream(stream);
    return;
  }
  auto* file = const_cast<char*>(name);
  tiff->OpenOptionsSetErrorHandlerExtR(options, report_error, file);
  tiff->OpenOptionsSetWarningHandlerExtR(options, report_warning, file);
  // The client record starts with the stream, which is all the procedures read.
  tiff_ = tiff->ClientOpenExt(name, mode, static_cast<thandle_t>(&client_.stream), read_proc,
                            write_proc, seek_proc, close_proc, size_proc, map_proc, unmap_proc, options);
  tiff->OpenOptionsFree(options);
  if (tiff_ == nullptr) discard_stream(stream);
}

HRESULT TiffHandle::commit() {
  if (tiff_ == nullptr) return E_FAIL;
  tiff_calls().Close(std::exchange(tiff_, nullptr));
  return client_.stream->Close();
}

void TiffHandle::close() {
  if (tiff_ == nullptr) return;
  // The library finishes with the stream still open; what it wrote then goes with the stream.
  tiff_calls().Close(std::exchange(tiff_, nullptr));
  discard_stream(client_.stream);
}

}  // namespace pixvert
