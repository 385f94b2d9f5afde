// A clip on a simulated device: its record from "clip.ini", and its frames, one raw file each,
// read and written whole. Frames are kept in the line order they are handed over in.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <span>
#include <vector>

#include "norv/temporary_file.h"
#include "videodev/video_folders.h"
#include "videodev/video_objects.h"
#include "win/com.h"
#include "win/file.h"
#include "win/kernel.h"

namespace norv::videodev {
namespace {

// Writers of one process take turns over a clip's description and frame files.
std::mutex& clip_lock() {
  // One mutex for the process rather than one for each object, because several DeviceClip objects
  // may stand for the same folder.
  static std::mutex lock;
  return lock;
}

HRESULT last_error() {
  const DWORD error = GetLastError();
  // A zero error turned into an HRESULT would be S_OK, and the failure would pass for success.
  return error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

HRESULT read_file(const std::string& name, std::span<std::uint8_t> bytes) {
  HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_error();
  LARGE_INTEGER size{};
  DWORD read = 0;
  // The file must be exactly as long as the frame, so that a file of another layout is refused
  // instead of filling part of the picture. Once the file is open, each failure is reported as
  // ERROR_INVALID_DATA.
  BOOL ok = GetFileSizeEx(file, &size) && static_cast<std::uint64_t>(size.QuadPart) == bytes.size() &&
            ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size();
  CloseHandle(file);
  return ok ? S_OK : HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
}

// Written beside the target under another name, then put in its place.
HRESULT write_file(const std::string& name, std::span<const std::uint8_t> bytes) {
  norv::TemporaryFile temporary(name, "clp");
  if (temporary.name().empty()) return last_error();
  HANDLE file = CreateFileA(temporary.name().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_error();
  DWORD written = 0;
  // Flushed before it takes the target's name, so that the old frame is not given up for data that
  // has yet to reach the disk.
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size() && FlushFileBuffers(file);
  // The error is read before CloseHandle, which may change it.
  HRESULT hr = ok ? S_OK : last_error();
  // The file was opened without sharing, so the handle has to be closed before the file is moved
  // over the target.
  CloseHandle(file);
  if (SUCCEEDED(hr) && FAILED(temporary.replace(name))) hr = last_error();
  return hr;
}

// Black, with an opaque key in the keyed layouts: Cb Y (K) Cr Y (K).
void fill_black(std::span<std::uint8_t> frame, const FrameLayout& layout) {
  const std::size_t pixel = static_cast<std::size_t>(layout.pixelBytes);
  // Chroma 0x80 is neutral and luma 0x10 is video black. Two-byte pixels repeat 80 10, three-byte
  // pixels 80 10 FF; Cb and Cr take the same value, so they need no telling apart.
  for (std::size_t i = 0; i < frame.size(); ++i) {
    const std::size_t byte = i % pixel;
    frame[i] = byte == 0 ? 0x80 : byte == 1 ? 0x10 : 0xFF;
  }
}

class DeviceClip final : public IDeviceClip, public CountedObject {
 public:
  DeviceClip(std::filesystem::path folder, std::u16string name) : folder_(std::move(folder)), name_(std::move(name)) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDeviceClip) return E_NOINTERFACE;
    AddRef();
    *ppv = static_cast<IDeviceClip*>(this);
    return S_OK;
  }
  NORV_VIDEODEV_COUNTING

  HRESULT GetClipInfo(ClipInfo* info) override {
    if (info == nullptr) return E_POINTER;
    // The caller fills in `size` before the call, and a structure of another size is refused
    // before anything is written to it.
    if (info->size != sizeof(ClipInfo)) return E_INVALIDARG;
    const std::optional<ClipDescription> description = describe();
    if (!description) return missing_or_damaged();
    // Clears all that follows `size`, which has to stay the first field for this arithmetic to
    // hold.
    std::memset(reinterpret_cast<std::uint8_t*>(info) + sizeof info->size, 0, sizeof(ClipInfo) - sizeof info->size);
    std::copy_n(name_.begin(), std::min(name_.size(), kClipNameMax), info->name);
    // Two fields to a frame: 30 frames are reported as 60.
    info->fieldCount = 2 * description->frames;
    info->pixelFormat = layout_code(*description);
    // frame_layout has an answer here: read_description lets through no unknown nonzero format,
    // and standard_layout returns only codes that frame_layout knows.
    info->sourceSize = frame_layout(info->pixelFormat)->frame_bytes();
    info->components = static_cast<std::uint32_t>(description->components);
    return S_OK;
  }

  HRESULT ReadFrame(LONG frame, LONG, LONG, LONG, VideoFrameBitmap* bitmap, DWORD) override {
    // Held over both the description and the frame file, so that a WriteFrame cannot change one
    // between the two reads.
    std::lock_guard guard(clip_lock());
    const std::optional<ClipDescription> description = describe();
    if (!description) return missing_or_damaged();
    if (frame < 0 || static_cast<std::uint32_t>(frame) >= description->frames) return E_INVALIDARG;
    std::span<std::uint8_t> bits;
    if (HRESULT hr = frame_bits(bitmap, layout_code(*description), &bits); FAILED(hr)) return hr;
    const std::string file = frame_file(folder_, static_cast<std::uint32_t>(frame)).string();
    // A frame within the count may have no file: writing frame 10 first into an empty clip makes
    // the count 11 and leaves 0 to 9 unwritten. Those read as black, not as an error.
    if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
      fill_black(bits, *frame_layout(bitmap->pixelFormat));
      return S_OK;
    }
    return read_file(file, bits);
  }

  HRESULT WriteFrame(LONG frame, LONG, LONG, LONG, VideoFrameBitmap* bitmap, DWORD) override {
    std::lock_guard guard(clip_lock());
    std::optional<ClipDescription> description = describe();
    if (!description) return missing_or_damaged();
    // The highest frame allowed gives a count of kMaxFrames, the most that read_description
    // accepts.
    if (frame < 0 || static_cast<std::uint32_t>(frame) >= kMaxFrames) return E_INVALIDARG;
    // An empty clip takes the layout of its first frame; later frames must keep it.
    const DWORD format = bitmap != nullptr ? bitmap->pixelFormat : 0;
    // A null bitmap counts as format 0: in a clip with frames it fails here with E_INVALIDARG, in
    // an empty one frame_bits answers E_POINTER.
    if (description->frames != 0 && format != description->format) return E_INVALIDARG;
    std::span<std::uint8_t> bits;
    if (HRESULT hr = frame_bits(bitmap, format, &bits); FAILED(hr)) return hr;
    // The frame goes first and the description after it, so that a frame that failed to be written
    // is never counted.
    if (HRESULT hr = write_file(frame_file(folder_, static_cast<std::uint32_t>(frame)).string(), bits); FAILED(hr))
      return hr;
    description->format = format;
    // Rewriting frame 2 of 10 leaves the count at 10; writing frame 14 raises it to 15.
    description->frames = std::max(description->frames, static_cast<std::uint32_t>(frame) + 1);
    return write_description(folder_, *description) ? S_OK : HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
  }

  // Nothing is held back for closing, as WriteFrame has already written its files; this only tells
  // whether the description can still be read.
  HRESULT CloseClip() override { return describe() ? S_OK : missing_or_damaged(); }

  // The caller owns the copy and frees it with CoTaskMemFree.
  HRESULT GetClipName(char16_t** name) override {
    if (name == nullptr) return E_POINTER;
    *name = static_cast<char16_t*>(CoTaskMemAlloc((name_.size() + 1) * sizeof(char16_t)));
    if (*name == nullptr) return E_OUTOFMEMORY;
    std::copy(name_.begin(), name_.end(), *name);
    (*name)[name_.size()] = 0;
    return S_OK;
  }

 private:
  std::optional<ClipDescription> describe() const { return read_description(folder_); }
  // Called once describe has failed: a clip.ini that exists must then be unreadable or out of
  // bounds. If the check itself fails, exists returns false and the clip counts as not found.
  HRESULT missing_or_damaged() const {
    std::error_code error;
    return std::filesystem::exists(folder_ / "clip.ini", error) ? HRESULT_FROM_WIN32(ERROR_INVALID_DATA)
                                                                 : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  // Format 0 belongs to a clip without frames, which reports the layout of the system's standard
  // until its first frame settles it.
  static std::uint32_t layout_code(const ClipDescription& description) {
    return description.format != 0 ? description.format : standard_layout(system_standard());
  }
  // The bitmap's pixels when it is a whole frame of `format`, without padding.
  static HRESULT frame_bits(const VideoFrameBitmap* bitmap, DWORD format, std::span<std::uint8_t>* bits) {
    if (bitmap == nullptr || bitmap->header == nullptr || bitmap->bits == nullptr) return E_POINTER;
    const std::optional<FrameLayout> layout = frame_layout(format);
    // Either sign of the height is accepted and the lines are not turned over. The caller must
    // provide a whole frame at `bits`, as the span's length is taken from the layout.
    if (!layout || bitmap->pixelFormat != format || bitmap->header->biWidth != kFrameWidth ||
        (bitmap->header->biHeight != layout->lines && bitmap->header->biHeight != -layout->lines))
      return E_INVALIDARG;
    *bits = std::span<std::uint8_t>(static_cast<std::uint8_t*>(bitmap->bits), layout->frame_bytes());
    return S_OK;
  }

  const std::filesystem::path folder_;
  const std::u16string name_;
};

}  // namespace

HRESULT make_device_clip(const std::filesystem::path& clip, const std::u16string& name, REFIID riid, void** ppv) {
  auto* object = new (std::nothrow) DeviceClip(clip, name);
  if (object == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

}  // namespace norv::videodev
