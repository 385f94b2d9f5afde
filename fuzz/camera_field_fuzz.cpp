// A snap over arbitrary port data: the camera's fields are the input's bytes (repeated to fill
// each field), through the acquisition's sync search, burst measurement, frame difference and
// composite decoding. The first byte chooses the snap mode, colour and negative, the second the
// field status the camera reports.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "acquire/acquisition.h"
#include "device/fotrix_device.h"
#include "frame/raw_frame.h"
#include "null_transport.h"

namespace {

constexpr int kFieldBytes = 0x51000;

class InputCamera final : public fotrixp::test::NullTransport {
 public:
  InputCamera(std::span<const std::uint8_t> data, WORD status) : data_(data), status_(status) {}
  void SetShortLine(BOOL on) override { short_line_ = on != FALSE; }
  void RestartReadout() override { remaining_ = kFieldBytes; }
  void ReadData(BYTE* dest, WORD count) override {
    for (WORD i = 0; i < count; ++i) {
      const BYTE value = data_.empty() ? 0 : data_[position_++ % data_.size()];
      if (dest) dest[i] = value;
    }
    remaining_ -= count;
  }
  int GetBytesRemaining() override { return remaining_; }
  BOOL WaitForField() override {
    remaining_ = kFieldBytes;
    // A camera whose fields stop coming, after a while.
    return ++fields_ < 40;
  }
  WORD GetFieldStatus() override { return status_; }
  WORD GetLineLength() override { return short_line_ ? 1134 : 1135; }
  void ClearFieldStatus() override { status_ &= 0x08; }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t position_ = 0;
  int remaining_ = 0;
  int fields_ = 0;
  WORD status_;
  bool short_line_ = false;
};

fotrixp::FotrixDevice& device() {
  static fotrixp::FotrixDevice* const the_device = [] {
    HRESULT hr = S_OK;
    auto* object = fotrixp::FotrixDevice::CreateObject(nullptr, &hr);
    if (!object || FAILED(hr)) std::abort();
    object->NonDelegatingAddRef();
    return static_cast<fotrixp::FotrixDevice*>(object);
  }();
  return *the_device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t choice = size > 0 ? data[0] : 0;
  const WORD status = size > 1 ? WORD(data[1] & 0x69) : 0;
  const int mode = choice & 3;
  auto store = fotrixp::FotrixRawFrame::Create(mode);
  if (!store) return 0;
  store->BeginAcquisition(mode == 3, (choice & 4) != 0, (choice & 8) != 0);
  InputCamera camera(std::span<const std::uint8_t>(data, size).subspan(size > 2 ? 2 : size), status);
  fotrixp::AcquireRawFrame(device(), *store, camera);
  return 0;
}
