/*
 * Carries one save over a borrowed stream, which is closed normally on commit and otherwise told
 * to drop its bytes if it can.
 */
#include "pixvert/core/streams/save_target.h"

#include "pixvert/core/com_support.h"

namespace pixvert {

void discard_stream(IPixvertStream* stream) {
  if (stream == nullptr) return;
  ComPtr<IPixvertStreamDiscard> discard;
  if (SUCCEEDED(stream->QueryInterface(IID_IPixvertStreamDiscard, reinterpret_cast<void**>(discard.put()))) &&
      discard) {
    discard->Discard();
    return;
  }
  if (stream->IsClosed() == S_OK) stream->Close();
}

HRESULT SaveTarget::open(const char* name) {
  const HRESULT hr = stream_->Open(name, kAccessWrite);
  if (FAILED(hr)) return hr;
  // Set before the check below, so the destructor still discards a stream that opened but reports
  // itself closed.
  open_ = true;
  return stream_->IsClosed() == S_OK ? S_OK : E_FAIL;
}

HRESULT SaveTarget::commit() {
  if (!open_) return E_FAIL;
  // Cleared first, so a failed close is not followed by a discard.
  open_ = false;
  return stream_->Close();
}

HRESULT SaveTarget::write(std::span<const std::uint8_t> bytes) {
  DWORD count = static_cast<DWORD>(bytes.size());
  const HRESULT hr = stream_->Write(bytes.data(), &count);
  return FAILED(hr) || count != bytes.size() ? E_FAIL : S_OK;
}

}  // namespace pixvert
