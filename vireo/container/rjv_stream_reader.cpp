/*
 * Adapts one container stream to the picture library's stream interface. SetContainer comes first,
 * then Open by name, Read, and Close; the reader holds a single handle, which Read and Close pass
 * on to the container that issued it.
 */
#include "container/rjv_stream_reader.h"

#include "base/diagnostics.h"

namespace vireo {
namespace {
constexpr const char* kModule = "RJVStreamReader";
}

RJVStreamReader& RJVStreamReader::Instance() {
  static RJVStreamReader reader;
  return reader;
}

// A stream still open at unload is closed.
RJVStreamReader::~RJVStreamReader() { Close(); }

HRESULT RJVStreamReader::QueryInterface(REFIID, void** out) {
  if (out) *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT RJVStreamReader::Open(const char* name, DWORD /*access*/) {
  // Closing first means that a failed Open also leaves no earlier stream open.
  Close();
  if (!container_ || !name) return Report(E_FAIL, kModule, __LINE__);
  RjvStreamHandle* handle = nullptr;
  if (container_->OpenStream(kRjvAccessRead, name, &handle) < 0) return Report(E_FAIL, kModule, __LINE__);
  handle_ = handle;
  // Remembered separately, so the handle goes back to its own container even if SetContainer is
  // called in between. That container must outlive the open stream.
  handleOwner_ = container_;
  return 0;
}

HRESULT RJVStreamReader::Close() {
  if (handle_) handleOwner_->CloseStream(handle_);
  handle_ = nullptr;
  handleOwner_ = nullptr;
  return 0;
}

HRESULT RJVStreamReader::GetByteOrder(LONG* order) {
  if (order) *order = byteOrder_;
  // The stored order is also the return value, so the result is not a plain status code.
  return byteOrder_;
}

HRESULT RJVStreamReader::SetByteOrder(LONG order) {
  byteOrder_ = order;
  return 0;
}

HRESULT RJVStreamReader::Read(void* buffer, DWORD* count) {
  if (!handle_) return Report(E_FAIL, kModule, __LINE__);
  if (handleOwner_->Read(handle_, buffer, count) < 0) return Report(E_FAIL, kModule, __LINE__);
  return 0;
}

}  // namespace vireo
