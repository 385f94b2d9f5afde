// The clip translator's working object: the connection to the video device, the clips opened and
// created on it by name, single frames moved between pictures and the device, and the clip file
// (a compound file whose storage "NorvUI" holds the clip's persisted property set and, once made,
// its picture icon).
#pragma once

#include <cstdint>
#include <string>

#include "pixvert/core/com_support.h"
#include "pixvert/image.h"
#include "win/com.h"
#include "win/video_system.h"

namespace pixvert {

// Initialises COM on the thread for its lifetime (balanced only when the initialisation held).
class ComInitScope {
 public:
  ComInitScope() : result_(CoInitialize(nullptr)) {}
  ~ComInitScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComInitScope(const ComInitScope&) = delete;
  ComInitScope& operator=(const ComInitScope&) = delete;

 private:
  HRESULT result_;
};

// S_OK for the four Y'CbCr frame layouts (0x4, 0x8, 0x20000, 0x40000), else E_FAIL.
HRESULT IsVideoLayout(DWORD code);

// The clip's values that the clip file records.
struct ClipPropertyValues {
  LONG clipComponents = 0;
  LONG insertComponents = 0;
  LONG nlrClipLen = 0;
  LONG nlrClipOffset = 0;
  LONG nlrClipSrcIn = 0;
  LONG nlrClipComponents = 0;
  LONG components = 1;
  LONG length = 0;
  LONG sourceIn = 0;
};

class ClipStorage {
 public:
  // Connects to the first device that can look clips up.
  ClipStorage();
  ~ClipStorage();
  ClipStorage(const ClipStorage&) = delete;
  ClipStorage& operator=(const ClipStorage&) = delete;

  HRESULT Connect();
  void Disconnect();
  bool connected() const { return system_ && nameLookup_ && clipStore_; }

  // The clip file's properties into the values above and `displayName`, the name of the clip on
  // the device. The first failure ends it.
  HRESULT ReadProperties(const char* file, std::string* displayName);
  // Writes the clip file's properties under `displayName`. The file is written anew beside the
  // old one, keeping every other element of the old file (the icon among them), and then takes
  // its place.
  HRESULT WriteProperties(const char* file, const char* displayName);
  // WriteProperties with the current clip's device name.
  HRESULT WriteClipProperties(const char* file);
  // S_OK when the file holds a picture icon, S_FALSE when not; the failure when the file or its
  // storage cannot be opened.
  HRESULT ReadPicon(const char* file);
  // Has the picture-icon maker put the picture's icon in the file; the maker's creation result.
  HRESULT MakePicon(const char* file, IPixvertImage* picture);

  // The clip the file names: the current clip again when it has that name, else opened on the
  // device and made current. One reference goes to the caller.
  HRESULT OpenClip(const char* file, ComPtr<IDeviceClip>* clip);
  // A new clip on the device, made current (its name made unique first with `unique`; opened
  // again by name with `reopen`).
  HRESULT CreateClip(const char* name, ComPtr<IDeviceClip>* clip, bool reopen, bool unique);
  HRESULT RefreshInfo();
  HRESULT GetClipInfo();
  const ClipInfo& info() const { return info_; }
  const ClipPropertyValues& values() const { return values_; }
  const std::string& current_clip_name() const { return currentName_; }

  // One frame between a picture in a Y'CbCr frame layout and the clip. The device keeps the
  // lines in the reverse order of the picture's memory.
  HRESULT ReadFrame(SNorvBitMap* bitmap, IDeviceClip* clip, LONG frame);
  HRESULT WriteFrame(SNorvBitMap* bitmap, IDeviceClip* clip, LONG frame);

  // kVideoStandardNtsc or kVideoStandardPal, as the system says.
  HRESULT GetVideoStandard(LONG* standard);

  // `name` when it is free, else `name` with a time stamp, else with the first free counter
  // ("Take(1)", "Take(2)", ...). Unchanged without a device.
  std::string MakeUniqueName(const std::string& name);
  // S_FALSE when no clip has the name, S_OK when one has; E_INVALIDARG without a name, E_FAIL
  // without a device.
  HRESULT IsNameFree(const char* name);

 private:
  ComPtr<IVideoSystem> system_;
  ComPtr<IDeviceList> deviceList_;
  ComPtr<IClipStore> clipStore_;
  ComPtr<IClipNameLookup> nameLookup_;
  std::string currentName_;
  ClipPropertyValues values_;
  ClipInfo info_{};
  ComPtr<IDeviceClip> currentClip_;
};

}  // namespace pixvert
