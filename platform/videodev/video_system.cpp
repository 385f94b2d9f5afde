// The simulated video system: its factory, the system object, the device list over the device
// folders and the devices' name lookup and clip store; and the built-in module that serves the
// video product's classes.
#include <mutex>
#include <new>
#include <vector>

#include "com/builtin_class.h"
#include "norv/builtin_modules.h"
#include "videodev/video_folders.h"
#include "videodev/video_objects.h"

namespace norv::videodev {
namespace {

template <class Object>
HRESULT hand_out(Object* object, REFIID riid, void** ppv) {
  if (object == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

// Both interfaces share the one count in CountedObject. The object holds nothing but its folder
// path: what clips exist is read from disk on each call.
class Device final : public IClipNameLookup, public IClipStore, public CountedObject {
 public:
  explicit Device(std::filesystem::path folder) : folder_(std::move(folder)) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // Each interface needs the address of its own base, so the casts matter. IUnknown is answered
    // through IClipNameLookup, as in make_device, which gives the object one identity pointer.
    if (riid == IID_IUnknown || riid == IID_IClipNameLookup) *ppv = static_cast<IClipNameLookup*>(this);
    else if (riid == IID_IClipStore) *ppv = static_cast<IClipStore*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  NORV_VIDEODEV_COUNTING

  HRESULT FindClip(const char16_t* name, ClipInfo* info) override {
    if (info == nullptr) return E_POINTER;
    void* clip = nullptr;
    // Going through OpenClip gives a lookup the same name checks and error codes as an open. The
    // clip object lives only for this call; the cast from void* holds because IID_IDeviceClip was
    // asked for.
    HRESULT hr = OpenClip(name, 0, IID_IDeviceClip, &clip);
    if (FAILED(hr)) return hr;
    hr = static_cast<IDeviceClip*>(clip)->GetClipInfo(info);
    static_cast<IDeviceClip*>(clip)->Release();
    return hr;
  }

  HRESULT OpenClip(const char16_t* name, DWORD, REFIID riid, void** clip) override {
    if (clip == nullptr) return E_POINTER;
    *clip = nullptr;
    // The name is checked before it is joined to the path: with separators and ".." refused, the
    // clip is a direct child of the device folder.
    const std::optional<std::string> folder = clip_folder_name(name);
    if (!folder) return E_INVALIDARG;
    // read_description gives nothing both for a missing clip and for a damaged one. Whether
    // "clip.ini" exists tells the two apart; a failure of the test itself counts as not found.
    if (!read_description(folder_ / *folder)) {
      std::error_code error;
      return std::filesystem::exists(folder_ / *folder / "clip.ini", error) ? HRESULT_FROM_WIN32(ERROR_INVALID_DATA)
                                                                             : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    return make_device_clip(folder_ / *folder, name, riid, clip);
  }

  // Of the numbers passed in, only `components` is used. The new description keeps format 0 and 0
  // frames, the state of a clip nothing has been written to.
  HRESULT CreateClip(const char16_t* name, LONG components, LONG, LONG, LONG, const LONG*, REFIID riid,
                     void** clip) override {
    if (clip == nullptr) return E_POINTER;
    *clip = nullptr;
    const std::optional<std::string> folder = clip_folder_name(name);
    if (!folder) return E_INVALIDARG;
    {
      // Held over both steps, so that a second creation of the same name in this process is not
      // told the clip exists while a failed write is about to remove it.
      std::lock_guard guard(creation_lock());
      std::error_code error;
      // create_directory returns false without an error when the directory is already there, and
      // that is the only case reported as ERROR_ALREADY_EXISTS.
      if (!std::filesystem::create_directory(folder_ / *folder, error))
        return error ? HRESULT_FROM_WIN32(ERROR_CANNOT_MAKE) : HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
      ClipDescription description;
      description.components = components;
      if (!write_description(folder_ / *folder, description)) {
        // Without the removal, a retry under this name would meet the leftover folder and be
        // refused as existing.
        std::filesystem::remove_all(folder_ / *folder, error);
        return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
      }
    }
    return make_device_clip(folder_ / *folder, name, riid, clip);
  }

 private:
  // One lock for all devices, built on first use.
  static std::mutex& creation_lock() {
    static std::mutex lock;
    return lock;
  }
  const std::filesystem::path folder_;
};

// Walks a list of folders fixed at construction: a device folder added later shows up only in an
// enumerator made after it. Device objects are made as they are handed out.
class DeviceEnumerator final : public IEnumUnknown, public CountedObject {
 public:
  explicit DeviceEnumerator(std::vector<std::filesystem::path> folders, std::size_t next = 0)
      : folders_(std::move(folders)), next_(next) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IEnumUnknown) return E_NOINTERFACE;
    AddRef();
    *ppv = static_cast<IEnumUnknown*>(this);
    return S_OK;
  }
  NORV_VIDEODEV_COUNTING

  HRESULT Next(ULONG count, IUnknown** items, ULONG* fetched) override {
    // `fetched` may be null only when at most one item is asked for; with more, the caller could
    // not tell how many entries were filled.
    if (items == nullptr || (count > 1 && fetched == nullptr)) return E_POINTER;
    ULONG given = 0;
    for (; given < count && next_ < folders_.size(); ++given, ++next_) {
      items[given] = make_device(folders_[next_]);
      if (items[given] == nullptr) {
        // On failure the caller gets nothing to release, so the devices already made in this call
        // are given up here.
        for (ULONG k = 0; k < given; ++k) items[k]->Release();
        if (fetched != nullptr) *fetched = 0;
        return E_OUTOFMEMORY;
      }
    }
    if (fetched != nullptr) *fetched = given;
    // With 3 folders left, Next(5) fills 3 items and returns S_FALSE; Next(3) returns S_OK.
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    const std::size_t left = folders_.size() - next_;
    // Clamped to what is left, so next_ never passes the end: Skip(5) with 3 left stops at the end
    // and returns S_FALSE.
    next_ += std::min<std::size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumUnknown** copy) override {
    if (copy == nullptr) return E_POINTER;
    *copy = nullptr;
    // The copy starts at the same position and then moves independently of this one.
    return hand_out(new (std::nothrow) DeviceEnumerator(folders_, next_), IID_IEnumUnknown,
                    reinterpret_cast<void**>(copy));
  }

 private:
  const std::vector<std::filesystem::path> folders_;
  std::size_t next_;
};

class DeviceList final : public IDeviceList, public CountedObject {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDeviceList) return E_NOINTERFACE;
    AddRef();
    *ppv = static_cast<IDeviceList*>(this);
    return S_OK;
  }
  NORV_VIDEODEV_COUNTING

  HRESULT EnumDevices(IEnumUnknown** devices) override {
    if (devices == nullptr) return E_POINTER;
    *devices = nullptr;
    // The device folders are read again on each call, so a new enumerator sees the present state
    // of the disk.
    return hand_out(new (std::nothrow) DeviceEnumerator(device_folders()), IID_IEnumUnknown,
                    reinterpret_cast<void**>(devices));
  }
};

class VideoSystem final : public IVideoSystem, public CountedObject {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IVideoSystem) return E_NOINTERFACE;
    AddRef();
    *ppv = static_cast<IVideoSystem*>(this);
    return S_OK;
  }
  NORV_VIDEODEV_COUNTING

  HRESULT GetSystemInfo(VideoSystemInfo* info) override {
    if (info == nullptr) return E_POINTER;
    *info = VideoSystemInfo{};
    // Entry 0 carries the size of the structure and entry 6 the video standard; the others stay as
    // value-initialised above.
    info->values[0] = sizeof(VideoSystemInfo);
    info->values[6] = system_standard();
    return S_OK;
  }

  HRESULT CreateObject(REFCLSID clsid, IUnknown* outer, DWORD, REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // Aggregation is refused before the class is looked at, and the device list is the only class
    // made here.
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if (clsid != CLSID_VideoDeviceList) return CLASS_E_CLASSNOTAVAILABLE;
    return make_device_list(riid, ppv);
  }
};

class VideoSystemFactory final : public IVideoSystemFactory, public CountedObject {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IVideoSystemFactory) return E_NOINTERFACE;
    AddRef();
    *ppv = static_cast<IVideoSystemFactory*>(this);
    return S_OK;
  }
  NORV_VIDEODEV_COUNTING

  HRESULT GetSystem(DWORD, IVideoSystem** system) override {
    if (system == nullptr) return E_POINTER;
    *system = nullptr;
    // Each call makes a new system object; it has no state of its own, so callers need not share
    // one.
    return hand_out(new (std::nothrow) VideoSystem, IID_IVideoSystem, reinterpret_cast<void**>(system));
  }
};

HRESULT make_factory(REFIID riid, void** ppv) { return hand_out(new (std::nothrow) VideoSystemFactory, riid, ppv); }

// The same three CLSIDs stand in video_classes below; keep the two lists in step.
com::BuiltinClassFactory g_factories[] = {{CLSID_VideoSystemFactory, &make_factory},
                                          {CLSID_ClipPropertySet, &make_property_set},
                                          {CLSID_PiconMaker, &make_picon_maker}};

HRESULT get_class_object(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
  // CLASS_E_CLASSNOTAVAILABLE means "not mine" and moves on to the next entry. Any other result, a
  // failure included, ends the search.
  for (com::BuiltinClassFactory& factory : g_factories)
    if (HRESULT hr = factory.get_class_object(clsid, riid, ppv); hr != CLASS_E_CLASSNOTAVAILABLE) return hr;
  return CLASS_E_CLASSNOTAVAILABLE;
}
// S_FALSE tells COM that the module must stay loaded, whatever objects are alive.
HRESULT can_unload_now() { return S_FALSE; }

// The casts to FARPROC drop the signatures, so whoever looks up these names must cast back to the
// exact function types.
const norv::builtin::Exports video_exports("VIDEOSYS",
                                           {{"DllGetClassObject", reinterpret_cast<FARPROC>(&get_class_object)},
                                            {"DllCanUnloadNow", reinterpret_cast<FARPROC>(&can_unload_now)}});
const norv::builtin::Classes video_classes("VIDEOSYS",
                                           {CLSID_VideoSystemFactory, CLSID_ClipPropertySet, CLSID_PiconMaker});

}  // namespace

IUnknown* make_device(const std::filesystem::path& folder) {
  // Device reaches IUnknown through two bases, so the conversion must name one. A failed
  // allocation stays null through the cast, which Next relies on.
  return static_cast<IClipNameLookup*>(new (std::nothrow) Device(folder));
}

HRESULT make_device_list(REFIID riid, void** ppv) { return hand_out(new (std::nothrow) DeviceList, riid, ppv); }

}  // namespace norv::videodev
