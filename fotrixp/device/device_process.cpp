// IFotrixProcess: raw frames in and out (blocks and files), the image buffer, the processing
// settings with their rules, and single lines.
#include <algorithm>

#include "device/device_dib.h"
#include "device/fotrix_device.h"
#include "frame/raw_frame_io.h"
#include "win/errors.h"
#include "win/memory.h"

namespace fotrixp {
namespace {

constexpr int kColourLow = -50, kColourHigh = 50;
constexpr int kMaxCropHeight = 278;

// An exclusive limit: left and right together must stay below it, so 897 is the largest sum
// outside HQ35ns.
int max_crop_width(int snap_mode) { return snap_mode == kFotrixSnapHQ35ns ? 913 : 898; }

// Crops whose sums leave processing at least one column and one line of the frame.
bool crops_fit(int snap_mode, unsigned left, unsigned right, unsigned top, unsigned bottom) {
  // The arguments are 16-bit values widened to unsigned, so the sums cannot wrap.
  return left + right < unsigned(max_crop_width(snap_mode)) && top + bottom < unsigned(kMaxCropHeight);
}

// Reduces the second crop of a pair, then the first, until their sum is below `limit`.
void clamp_pair(WORD& first, WORD& second, int limit) {
  // The first crop is capped on its own and the second gets what is left. With limit 898, 600 and
  // 400 become 600 and 297; 2,000 and 50 become 897 and 0.
  first = WORD(std::min<int>(first, limit - 1));
  second = WORD(std::min<int>(second, limit - 1 - first));
}

}  // namespace

// Makes the frame on first need, in the current snap mode. False means that it could not be
// created.
bool FotrixDevice::EnsureRawFrame() {
  if (!raw_frame_) raw_frame_ = FotrixRawFrame::Create(snap_mode_.load());
  return raw_frame_ != nullptr;
}

// Both callers hold lock_ here, and a new one must too, since the four crops change together.
void FotrixDevice::ClampCropsToMode() {
  clamp_pair(crop_left_, crop_right_, max_crop_width(snap_mode_.load()));
  clamp_pair(crop_top_, crop_bottom_, kMaxCropHeight);
}

// Handed to the raw loaders as a callback, to take on the mode and the negative flag a header
// names. SetSnapMode refits the very frame being loaded, which is why the loaders' callers make
// sure that a frame exists first: the reference they pass on must not be replaced midway. If the
// mode is refused, the negative flag stays as it was.
bool FotrixDevice::ApplyRawHeader(const FotrixRawHeader& header) {
  return SUCCEEDED(SetSnapMode(int(header.snap_mode))) && SUCCEEDED(SetNegative(header.negative != 0));
}

// Gives the caller a copy of the frame with its header, which the caller then owns. With no frame
// yet the result is S_OK and a null block, so callers must test both.
HRESULT FotrixDevice::GetRawData(HGLOBAL* block) {
  if (!block) return E_INVALIDARG;
  *block = nullptr;
  EnterCriticalSection(&lock_);
  HRESULT result = S_OK;
  if (raw_frame_) {
    const FotrixRawHeader header =
        MakeRawHeader(*raw_frame_, std::uint32_t(snap_mode_.load()), negative_.load() != FALSE, raw_frame_->passes);
    // A fixed block: its handle is its address.
    HGLOBAL copy = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, header.total_size);
    if (!copy) {
      result = E_OUTOFMEMORY;
    } else {
      WriteRawBlock(*raw_frame_, header, {static_cast<BYTE*>(copy), header.total_size});
      *block = copy;
    }
  }
  LeaveCriticalSection(&lock_);
  return result;
}

// A null block asks for an empty frame in the current mode. Otherwise the data must start at the
// beginning of a global block.
HRESULT FotrixDevice::SetRawData(const BYTE* block) {
  if (!block) {
    if (HRESULT hr = BusyCheck(); FAILED(hr)) return hr;
    EnterCriticalSection(&lock_);
    const bool made = EnsureRawFrame() && raw_frame_->Fit(snap_mode_.load());
    if (made) raw_frame_->Reset();
    LeaveCriticalSection(&lock_);
    return made ? S_OK : E_OUTOFMEMORY;
  }
  // The block's length is known only from its global block: any other address is refused, and
  // nothing past the block's size is read whatever its header says.
  HGLOBAL handle = GlobalHandle(block);
  if (!handle) return FTX_E_INVALIDBUFFER;
  // The lock serves only to learn the start address and the size. The data is read after the
  // unlock, so the caller of a movable block must keep its own lock until this method returns.
  const void* start = GlobalLock(handle);
  const SIZE_T size = GlobalSize(handle);
  GlobalUnlock(handle);
  // An address inside the block would make the size wrong: 100 bytes into a block of 1,000,
  // reading 1,000 would run 100 past the end.
  if (start != block) return FTX_E_INVALIDBUFFER;
  if (!EnsureRawFrame()) return E_OUTOFMEMORY;
  const bool loaded =
      LoadRawBlock(*raw_frame_, {block, size}, [this](const FotrixRawHeader& header) { return ApplyRawHeader(header); });
  return loaded ? S_OK : FTX_E_INVALIDBUFFER;
}

HRESULT FotrixDevice::SaveRawFile(const char* path) {
  if (!path) return E_INVALIDARG;
  EnterCriticalSection(&lock_);
  // This result stands when there is no frame to save.
  HRESULT result = FTX_E_NOTINITIALIZED;
  if (raw_frame_) {
    const FotrixRawHeader header =
        MakeRawHeader(*raw_frame_, std::uint32_t(snap_mode_.load()), negative_.load() != FALSE, 0);
    // The namespace is spelled out because the member of the same name hides the free function.
    const DWORD error = fotrixp::SaveRawFile(*raw_frame_, header, path);
    result = error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error);
  }
  LeaveCriticalSection(&lock_);
  return result;
}

HRESULT FotrixDevice::LoadRawFile(const char* path) {
  if (!path) return E_INVALIDARG;
  if (!EnsureRawFrame()) return E_OUTOFMEMORY;
  const bool loaded =
      fotrixp::LoadRawFile(*raw_frame_, path, [this](const FotrixRawHeader& header) { return ApplyRawHeader(header); });
  // A load that fails gives this one code, whatever the cause.
  return loaded ? S_OK : FTX_E_FILEINVALID;
}

// Only queues the job and returns before the picture is made. An incomplete or absent frame is
// refused here with E_FAIL.
HRESULT FotrixDevice::Process() {
  BOOL can = FALSE;
  CanProcess(&can);
  if (!can) return E_FAIL;
  SignalJob(process_job_.get(), process_pending_);
  return S_OK;
}

HRESULT FotrixDevice::CanProcess(BOOL* can) {
  if (!can) return E_INVALIDARG;
  EnterCriticalSection(&lock_);
  *can = raw_frame_ && raw_frame_->complete;
  LeaveCriticalSection(&lock_);
  return S_OK;
}

HRESULT FotrixDevice::AllocImageBuffer(HGLOBAL* dib) {
  if (!dib) return E_INVALIDARG;
  EnterCriticalSection(&lock_);
  // Width and height are read under one lock so that they belong together. The block keeps this
  // size: after a later SetFinalSize it no longer matches and ProcessInto refuses it.
  const int width = settings_.width, height = settings_.height;
  LeaveCriticalSection(&lock_);
  *dib = NewImageDib(width, height);
  return *dib ? S_OK : E_OUTOFMEMORY;
}

HRESULT FotrixDevice::FreeImageBuffer(HGLOBAL dib) {
  if (!dib) return E_INVALIDARG;
  // The worker may be writing into the current buffer: it is let go first, or not freed.
  if (dib == image_buffer_.load())
    if (HRESULT hr = SetImageBuffer(nullptr); FAILED(hr)) return hr;
  GlobalFree(dib);
  return S_OK;
}

HRESULT FotrixDevice::SetImageBuffer(HGLOBAL dib) {
  if (HRESULT hr = BusyCheck(); FAILED(hr)) return hr;
  if (dib && !IsImageDib(dib)) return E_INVALIDARG;
  // Only the handle is kept. The buffer it replaces is not freed, so whoever allocated that one
  // still has to pass it to FreeImageBuffer.
  image_buffer_.store(dib);
  return S_OK;
}

// Makes one line on the calling thread, without the worker. The frame need not be complete, unlike
// in ProcessInto. bits must have room for a row of the current final width, which cannot be
// checked here.
HRESULT FotrixDevice::ProcessLine(int line, BYTE* bits) {
  if (HRESULT hr = BusyCheck(); FAILED(hr)) return hr;
  EnterCriticalSection(&lock_);
  HRESULT result = S_OK;
  const DeviceServices& services = device_services();
  // Comparing as unsigned covers negative lines too: -1 turns into 65,535, which is above the
  // largest height of 1,125.
  if (!raw_frame_ || !bits || std::uint16_t(line) >= std::uint16_t(settings_.height)) {
    result = E_INVALIDARG;
  } else if (!services.prepare_processing || !services.produce_line) {
    result = E_NOTIMPL;
  } else {
    // Runs again for each single line, while ProcessInto prepares once for the whole picture.
    services.prepare_processing(*this, *raw_frame_);
    services.produce_line(*this, *raw_frame_, std::uint16_t(line), bits);
  }
  LeaveCriticalSection(&lock_);
  return result;
}

HRESULT FotrixDevice::SetProcessFilter(int filter) {
  if (HRESULT hr = BusyCheck(); FAILED(hr)) return hr;
  // A filter this library does not know processes as Standard.
  process_filter_ =
      std::int16_t(filter >= kFotrixFilterStandard && filter <= kFotrixFilterSlow ? filter : kFotrixFilterStandard);
  return S_OK;
}

// Null pointers are skipped, so a caller can ask for just one of the values. The depth is fixed at
// 24, the only one SetFinalSize takes.
HRESULT FotrixDevice::GetFinalSize(short* width, short* height, short* bits) {
  EnterCriticalSection(&lock_);
  if (width) *width = settings_.width;
  if (height) *height = settings_.height;
  LeaveCriticalSection(&lock_);
  if (bits) *bits = 24;
  return S_OK;
}

// The ranges are those of IsSnapDib, so SnapInto can pass on the size of a block it has accepted.
// An image buffer set earlier is not resized.
HRESULT FotrixDevice::SetFinalSize(short width, short height, short bits) {
  if (HRESULT hr = BusyCheck(); FAILED(hr)) return hr;
  if (width < 16 || width > 1500 || height < 16 || height > 1125 || bits != 24) return E_INVALIDARG;
  EnterCriticalSection(&lock_);
  settings_.width = width;
  settings_.height = height;
  LeaveCriticalSection(&lock_);
  return S_OK;
}

HRESULT FotrixDevice::GetCrop(short* left, short* top, short* right, short* bottom) {
  EnterCriticalSection(&lock_);
  if (left) *left = short(crop_left_);
  if (top) *top = short(crop_top_);
  if (right) *right = short(crop_right_);
  if (bottom) *bottom = short(crop_bottom_);
  LeaveCriticalSection(&lock_);
  return S_OK;
}

// The crops are tested against the mode in force now; a later SetSnapMode may reduce them. In
// HQ35ns 900 and 10 fit, but a change to HQ makes them 897 and 0.
HRESULT FotrixDevice::SetCrop(short left, short top, short right, short bottom) {
  if (HRESULT hr = BusyCheck(); FAILED(hr)) return hr;
  // Crops are unsigned: a negative value is a very large crop and never fits.
  if (!crops_fit(snap_mode_.load(), WORD(left), WORD(right), WORD(top), WORD(bottom))) return E_INVALIDARG;
  EnterCriticalSection(&lock_);
  crop_left_ = WORD(left);
  crop_right_ = WORD(right);
  crop_top_ = WORD(top);
  crop_bottom_ = WORD(bottom);
  LeaveCriticalSection(&lock_);
  return S_OK;
}

// Returns the limits themselves, which a pair of crops must stay below and may not reach.
HRESULT FotrixDevice::GetMaxCrop(short* width, short* height) {
  if (width) *width = short(max_crop_width(snap_mode_.load()));
  if (height) *height = short(kMaxCropHeight);
  return S_OK;
}

HRESULT FotrixDevice::GetColourValue(std::int16_t field, int* value) {
  if (!value) return E_INVALIDARG;
  *value = field;
  return S_OK;
}

// The one rule for the nine colour settings below: -50 to 50, refused outside that range and not
// clamped. field refers to a member of settings_, so it is written under the lock that processing
// holds while it reads them.
HRESULT FotrixDevice::SetColourValue(std::int16_t& field, int value) {
  if (HRESULT hr = BusyCheck(); FAILED(hr)) return hr;
  if (value < kColourLow || value > kColourHigh) return E_INVALIDARG;
  EnterCriticalSection(&lock_);
  field = std::int16_t(value);
  LeaveCriticalSection(&lock_);
  return S_OK;
}

HRESULT FotrixDevice::GetTint(int* value) { return GetColourValue(settings_.tint, value); }
HRESULT FotrixDevice::SetTint(int value) { return SetColourValue(settings_.tint, value); }
HRESULT FotrixDevice::GetRed(int* value) { return GetColourValue(settings_.red, value); }
HRESULT FotrixDevice::SetRed(int value) { return SetColourValue(settings_.red, value); }
HRESULT FotrixDevice::GetGreen(int* value) { return GetColourValue(settings_.green, value); }
HRESULT FotrixDevice::SetGreen(int value) { return SetColourValue(settings_.green, value); }
HRESULT FotrixDevice::GetBlue(int* value) { return GetColourValue(settings_.blue, value); }
HRESULT FotrixDevice::SetBlue(int value) { return SetColourValue(settings_.blue, value); }
HRESULT FotrixDevice::GetSaturation(int* value) { return GetColourValue(settings_.saturation, value); }
HRESULT FotrixDevice::SetSaturation(int value) { return SetColourValue(settings_.saturation, value); }
HRESULT FotrixDevice::GetBrightness(int* value) { return GetColourValue(settings_.brightness, value); }
HRESULT FotrixDevice::SetBrightness(int value) { return SetColourValue(settings_.brightness, value); }
HRESULT FotrixDevice::GetContrast(int* value) { return GetColourValue(settings_.contrast, value); }
HRESULT FotrixDevice::SetContrast(int value) { return SetColourValue(settings_.contrast, value); }
HRESULT FotrixDevice::GetGamma(int* value) { return GetColourValue(settings_.gamma, value); }
HRESULT FotrixDevice::SetGamma(int value) { return SetColourValue(settings_.gamma, value); }
HRESULT FotrixDevice::GetSharpness(int* value) { return GetColourValue(settings_.sharpness, value); }
HRESULT FotrixDevice::SetSharpness(int value) { return SetColourValue(settings_.sharpness, value); }

// The values are copied under the lock and written after it is released, so slow storage does not
// hold up other threads. The process filter is not among them.
HRESULT FotrixDevice::SaveProcessOptions() {
  ProcessOptions options;
  EnterCriticalSection(&lock_);
  options.settings = settings_;
  options.crop_left = crop_left_;
  options.crop_right = crop_right_;
  options.crop_top = crop_top_;
  options.crop_bottom = crop_bottom_;
  LeaveCriticalSection(&lock_);
  WriteProcessOptions(options);
  return S_OK;
}

// The crops are fitted to the mode in force at this moment, so a stored mode should be loaded
// first: 500 and 400 suit HQ35ns, but loaded under HQ they become 500 and 397, and a later change
// of mode does not bring the 400 back.
HRESULT FotrixDevice::LoadProcessOptions() {
  const ProcessOptions options = ReadProcessOptions();
  EnterCriticalSection(&lock_);
  settings_ = options.settings;
  crop_left_ = options.crop_left;
  crop_right_ = options.crop_right;
  crop_top_ = options.crop_top;
  crop_bottom_ = options.crop_bottom;
  // Each stored crop is within the frame on its own; together they must leave some picture.
  ClampCropsToMode();
  LeaveCriticalSection(&lock_);
  return S_OK;
}

}  // namespace fotrixp
