/*
 * Saves an options record to a stream and loads it back, treating a partial transfer as a failure.
 * Loading checks the tag and the size before it touches the record data, and the caller's record
 * changes only once everything has succeeded. The position helpers let a caller remember where it
 * was and return there after a failed load.
 */
#include "pixvert/core/options/options_stream.h"

#include <algorithm>
#include <cstring>

#include "win/storage.h"

namespace pixvert {
namespace {

constexpr std::int32_t kLargestStoredSize = 999;

HRESULT write_exact(IStream* stream, const void* data, ULONG bytes) {
  ULONG written = 0;
  const HRESULT hr = stream->Write(data, bytes, &written);
  // A stream can report success after moving fewer bytes, so the count is compared too.
  return FAILED(hr) || written != bytes ? E_FAIL : S_OK;
}

HRESULT read_exact(IStream* stream, void* data, ULONG bytes) {
  ULONG read = 0;
  const HRESULT hr = stream->Read(data, bytes, &read);
  return FAILED(hr) || read != bytes ? E_FAIL : S_OK;
}

}  // namespace

HRESULT stream_position(IStream* stream, ULARGE_INTEGER* position) {
  // Moving by zero from the current place changes nothing but reports the position.
  LARGE_INTEGER zero{};
  return FAILED(stream->Seek(zero, STREAM_SEEK_CUR, position)) ? E_FAIL : S_OK;
}

HRESULT seek_stream_to(IStream* stream, const ULARGE_INTEGER& position) {
  LARGE_INTEGER target{};
  target.QuadPart = static_cast<LONGLONG>(position.QuadPart);
  return stream->Seek(target, STREAM_SEEK_SET, nullptr);
}

HRESULT write_options_stream(IStream* stream, const PixvertOptions& record) {
  const std::int32_t size = kOptionsFullSize;
  PixvertOptions full = record;
  full.size = kOptionsFullSize;
  if (FAILED(write_exact(stream, kOptionsStreamTag, sizeof kOptionsStreamTag)) ||
      FAILED(write_exact(stream, &size, sizeof size)) ||
      FAILED(write_exact(stream, &full, sizeof full)))
    return E_FAIL;
  return S_OK;
}

HRESULT read_options_stream(IStream* stream, PixvertOptions* record) {
  char tag[4];
  std::int32_t size = 0;
  if (FAILED(read_exact(stream, tag, sizeof tag)) ||
      std::memcmp(tag, kOptionsStreamTag, sizeof tag) != 0 ||
      FAILED(read_exact(stream, &size, sizeof size)) || size < 0 || size > kLargestStoredSize)
    return E_FAIL;
  // Records are written with 90 bytes; a shorter one replaces only the fields it holds and a
  // longer one is read in part and skipped past.
  const std::int32_t taken = std::min(size, kOptionsFullSize);
  // Reading over a copy keeps the current values of fields that a shorter record lacks.
  PixvertOptions stored = *record;
  if (FAILED(read_exact(stream, &stored, static_cast<ULONG>(taken)))) return E_FAIL;
  if (size > taken) {
    LARGE_INTEGER rest{};
    // A stored size of 120 reads 90 bytes and skips 30.
    rest.QuadPart = size - taken;
    if (FAILED(stream->Seek(rest, STREAM_SEEK_CUR, nullptr))) return E_FAIL;
  }
  *record = stored;
  // The bytes just read may have put another size here.
  record->size = kOptionsFullSize;
  return S_OK;
}

}  // namespace pixvert
