// The simulated video system's objects, made by the system, its device list and its devices.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>

#include "win/video_system.h"

namespace norv::videodev {

// The reference count of an object with several interfaces; the last Release deletes it.
class CountedObject {
 public:
  ULONG add_reference() { return ++references_; }
  ULONG release_reference() { return --references_; }

 protected:
  virtual ~CountedObject() = default;

 private:
  std::atomic<ULONG> references_{1};
};

#define NORV_VIDEODEV_COUNTING                                \
  ULONG AddRef() override { return add_reference(); }         \
  ULONG Release() override {                                  \
    const ULONG left = release_reference();                   \
    if (left == 0) delete this;                               \
    return left;                                              \
  }

// A clip of the device whose folder is `device`; the clip folder need not exist yet.
HRESULT make_device_clip(const std::filesystem::path& clip, const std::u16string& name, REFIID riid, void** ppv);
// A device over its folder, answering IClipNameLookup and IClipStore.
IUnknown* make_device(const std::filesystem::path& folder);
// The device list of the system.
HRESULT make_device_list(REFIID riid, void** ppv);

HRESULT make_property_set(REFIID riid, void** ppv);
HRESULT make_picon_maker(REFIID riid, void** ppv);

}  // namespace norv::videodev
