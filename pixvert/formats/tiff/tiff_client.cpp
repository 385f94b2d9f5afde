#include "formats/tiff/tiff_client.h"

#include <climits>
#include <cstdint>
#include <utility>

#include "pixvert/results.h"

namespace pixvert {
namespace {

IPixvertStream* stream_of(thandle_t handle) { return *static_cast<IPixvertStream**>(handle); }

tmsize_t read_proc(thandle_t handle, void* buffer, tmsize_t size) {
  if (size < 0 || size > LONG_MAX) return 0;
  DWORD count = static_cast<DWORD>(size);
  return stream_of(handle)->Read(buffer, &count) == S_OK ? static_cast<tmsize_t>(count) : 0;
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

// The stream is closed by TiffHandle::close, which needs the close's answer.
int close_proc(thandle_t) { return 0; }

toff_t size_proc(thandle_t handle) {
  LONG size = 0;
  return SUCCEEDED(stream_of(handle)->GetSize(&size)) ? static_cast<toff_t>(size) : 0;
}

int map_proc(thandle_t, void**, toff_t*) { return 0; }
void unmap_proc(thandle_t, void*, toff_t) {}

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
  if (FAILED(stream->Open(name, access))) {
    TIFFErrorExt(nullptr, "TIFFOpen", "%s: Cannot open", name);
    return;
  }
  stream->SetByteOrder(kLittleEndian);
  // The client record starts with the stream, which is all the procedures read.
  tiff_ = TIFFClientOpen(name, mode, static_cast<thandle_t>(&client_.stream), read_proc,
                         write_proc, seek_proc, close_proc, size_proc, map_proc, unmap_proc);
  if (tiff_ == nullptr) stream->Close();
}

HRESULT TiffHandle::close() {
  if (tiff_ == nullptr) return client_.closed;
  TIFFClose(std::exchange(tiff_, nullptr));
  client_.closed = client_.stream->Close();
  return client_.closed;
}

}  // namespace pixvert
