// The video product's device services: the video system and its device list, the clip devices
// (name lookup and clip store), the clips on them with frame reading and writing, the clip
// property set that clip files persist, and the picture-icon maker.
//
// The layer serves them with a simulated system whose devices are folders: every folder under
// NORV_ROOT/VideoDevices/ is one device, and every folder in a device is one clip, holding its
// description ("clip.ini") and one file per frame written. A frame keeps the picture's lines
// from the top down (the reverse of the pictures' bottom-up memory), in the clip's Y'CbCr layout.
// NORV_VIDEO_STANDARD ("ntsc", the default, or "pal") is the system's video standard; a clip
// takes the layout of its first frame, and until then the unkeyed layout of that standard.
//
// Interfaces keep the slot order of the video product's tables; slots nothing here calls answer
// E_NOTIMPL.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/bitmap.h"
#include "win/unknown.h"

// ---- Identifiers ---------------------------------------------------------------------------
inline constexpr CLSID CLSID_VideoSystemFactory{0xC5005872, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr CLSID CLSID_VideoDeviceList{0xC500587D, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr CLSID CLSID_ClipPropertySet{0xC5005997, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr CLSID CLSID_PiconMaker{0xE2023A2A, 0x1AB9, 0x11D2, {0x85, 0x8D, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};

inline constexpr IID IID_IVideoSystemFactory{0x8335E3E9, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_IVideoSystem{0x8335E3EA, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_IDeviceList{0x8335E461, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_IClipNameLookup{0x8335E7E5, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_IClipStore{0x8335E406, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_IDeviceClip{0x8335E407, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_IClipPropertySet{0x8335E62A, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_IPiconMaker{0x8335E6C7, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_IEnumUnknown{0x00000100, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// ---- Records -------------------------------------------------------------------------------
// The video standard in the system information record.
inline constexpr std::uint32_t kVideoStandardNtsc = 1;
inline constexpr std::uint32_t kVideoStandardPal = 2;

struct VideoSystemInfo {
  std::uint32_t values[7];  // values[6]: the video standard; values[0]: the record's size
};
static_assert(sizeof(VideoSystemInfo) == 28);

// The longest clip name, in UTF-16 units; names also never hold '/', '\\', ':' or control
// characters and are not "." or "..".
inline constexpr std::size_t kClipNameMax = 79;

// What a device says about a clip. The caller sets `size` to the record's size before a call.
struct ClipInfo {
  std::uint32_t size;
  std::uint32_t reserved1;
  char16_t name[kClipNameMax + 1];  // zero-terminated
  std::uint32_t fieldCount;         // two fields per frame
  std::uint32_t reserved2;
  std::uint64_t sourceSize;  // bytes of one frame as the device keeps it
  std::uint32_t components;
  std::uint32_t pixelFormat;  // 0x4, 0x8, 0x20000 or 0x40000
  std::uint64_t value132;
  std::uint64_t value133;
  std::uint8_t reserved3[8];
};
static_assert(sizeof(ClipInfo) == 216);
static_assert(offsetof(ClipInfo, name) == 8 && offsetof(ClipInfo, fieldCount) == 168 &&
              offsetof(ClipInfo, sourceSize) == 176 && offsetof(ClipInfo, components) == 184 &&
              offsetof(ClipInfo, pixelFormat) == 188 && offsetof(ClipInfo, value132) == 192 &&
              offsetof(ClipInfo, value133) == 200);

// The frame a clip reads into or writes from: a bottom-up picture of 720 pixels by 486 lines
// (0x4, 0x8) or 576 lines (0x20000, 0x40000), two bytes a pixel (three with a key), no padding.
struct VideoFrameBitmap {
  BITMAPINFOHEADER* header;
  DWORD pixelFormat;
  void* bits;
};

// ---- Interfaces ----------------------------------------------------------------------------
struct IEnumUnknown : IUnknown {
  virtual HRESULT Next(ULONG count, IUnknown** items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumUnknown** copy) = 0;
};

struct IVideoSystem : IUnknown {
  virtual HRESULT GetSystemInfo(VideoSystemInfo* info) = 0;
  virtual HRESULT Reserved2() { return E_NOTIMPL; }
  virtual HRESULT Reserved3() { return E_NOTIMPL; }
  // Makes one of the system's objects: the device list (CLSID_VideoDeviceList).
  virtual HRESULT CreateObject(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv) = 0;
};

struct IVideoSystemFactory : IUnknown {
  virtual HRESULT GetSystem(DWORD reserved, IVideoSystem** system) = 0;
};

struct IDeviceList : IUnknown {
  virtual HRESULT Reserved1() { return E_NOTIMPL; }
  virtual HRESULT Reserved2() { return E_NOTIMPL; }
  virtual HRESULT Reserved3() { return E_NOTIMPL; }
  virtual HRESULT Reserved4() { return E_NOTIMPL; }
  // The devices, in the order of their names.
  virtual HRESULT EnumDevices(IEnumUnknown** devices) = 0;
};

struct IClipNameLookup : IUnknown {
  virtual HRESULT Reserved1() { return E_NOTIMPL; }
  virtual HRESULT Reserved2() { return E_NOTIMPL; }
  virtual HRESULT Reserved3() { return E_NOTIMPL; }
  virtual HRESULT Reserved4() { return E_NOTIMPL; }
  virtual HRESULT Reserved5() { return E_NOTIMPL; }
  virtual HRESULT Reserved6() { return E_NOTIMPL; }
  // S_OK with the clip's record; HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when the device has no
  // clip of that name, E_INVALIDARG for a name no clip can have.
  virtual HRESULT FindClip(const char16_t* name, ClipInfo* info) = 0;
};

struct IDeviceClip;

struct IClipStore : IUnknown {
  virtual HRESULT Reserved1() { return E_NOTIMPL; }
  virtual HRESULT Reserved2() { return E_NOTIMPL; }
  virtual HRESULT OpenClip(const char16_t* name, DWORD flags, REFIID riid, void** clip) = 0;
  // A new, empty clip; HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS) when the name is taken.
  virtual HRESULT CreateClip(const char16_t* name, LONG components, LONG value2, LONG value3, LONG value4,
                             const LONG* value5, REFIID riid, void** clip) = 0;
};

struct IDeviceClip : IUnknown {
  virtual HRESULT GetClipInfo(ClipInfo* info) = 0;
  // A frame the clip has never had written reads as black. Frame numbers start at 0.
  virtual HRESULT ReadFrame(LONG frame, LONG value2, LONG value3, LONG value4, VideoFrameBitmap* bitmap,
                            DWORD flags) = 0;
  // Writing beyond the last frame makes the clip that long.
  virtual HRESULT WriteFrame(LONG frame, LONG value2, LONG value3, LONG value4, VideoFrameBitmap* bitmap,
                             DWORD flags) = 0;
  virtual HRESULT Reserved4() { return E_NOTIMPL; }
  virtual HRESULT Reserved5() { return E_NOTIMPL; }
  virtual HRESULT Reserved6() { return E_NOTIMPL; }
  virtual HRESULT Reserved7() { return E_NOTIMPL; }
  virtual HRESULT Reserved8() { return E_NOTIMPL; }
  virtual HRESULT CloseClip() = 0;
  virtual HRESULT Reserved10() { return E_NOTIMPL; }
  virtual HRESULT Reserved11() { return E_NOTIMPL; }
  virtual HRESULT Reserved12() { return E_NOTIMPL; }
  virtual HRESULT Reserved13() { return E_NOTIMPL; }
  virtual HRESULT Reserved14() { return E_NOTIMPL; }
  // The clip's name, allocated with CoTaskMemAlloc for the caller to free.
  virtual HRESULT GetClipName(char16_t** name) = 0;
};

// Named strings (at most 259 bytes, no NUL) and 32-bit values, saved and loaded through
// IPersistStream. A name that is missing answers E_FAIL, one of the
// other kind E_INVALIDARG, a buffer too small for the string HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER).
inline constexpr std::size_t kClipPropertyTextMax = 259;
struct IClipPropertySet : IUnknown {
  virtual HRESULT Reserved1() { return E_NOTIMPL; }
  virtual HRESULT Reserved2() { return E_NOTIMPL; }
  virtual HRESULT Reserved3() { return E_NOTIMPL; }
  virtual HRESULT Reserved4() { return E_NOTIMPL; }
  virtual HRESULT SetString(const char* name, const char* value, DWORD flags) = 0;
  virtual HRESULT GetString(const char* name, char* buffer, LONG size) = 0;
  virtual HRESULT SetLong(const char* name, LONG value, DWORD flags) = 0;
  virtual HRESULT GetLong(const char* name, LONG* value) = 0;
};

// Flag 1 asks for the picture's icon in the clip file `name` (stream "Picon" of its storage
// "NorvUI"); with other flags the maker keeps nothing.
struct IPiconMaker : IUnknown {
  virtual HRESULT MakePicon(const char* name, IUnknown* picture, LONG flags) = 0;
};
