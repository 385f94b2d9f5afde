// The clip storage's device side: connecting, opening and creating clips by name, the clip's
// record and the system's video standard, and unique clip names.
#include "pixvert/formats/clip/clip_storage.h"

#include <cctype>
#include <cstdio>

#include "pixvert/formats/clip/clip_names.h"
#include "win/timing.h"

namespace pixvert {
namespace {

// The creation values the device is handed with a new clip's components.
constexpr LONG kCreationValue2 = 0;
constexpr LONG kCreationValue3 = 0;
constexpr LONG kCreationValue4 = 20;
constexpr LONG kCreationValue5 = 500;
// Counters tried for a unique name before the last one is handed to the device to refuse.
constexpr int kMaxCounter = 9999;

}  // namespace

// The connection's result is dropped here; without a device the object still exists, and opening
// or creating a clip answers E_FAIL.
ClipStorage::ClipStorage() { Connect(); }

ClipStorage::~ClipStorage() { Disconnect(); }

void ClipStorage::Disconnect() {
  // The clip goes before the store it came from, and the system goes last. The name is cleared
  // along with the clip, since OpenClip relies on the two belonging together.
  currentClip_.reset();
  nameLookup_.reset();
  clipStore_.reset();
  deviceList_.reset();
  system_.reset();
  currentName_.clear();
}

HRESULT ClipStorage::Connect() {
  ComInitScope com;
  // Starting from nothing means that a failed connection attempt never leaves interfaces of an
  // earlier device mixed with new ones.
  Disconnect();
  {
    ComPtr<IVideoSystemFactory> factory;
    HRESULT hr = CoCreateInstance(CLSID_VideoSystemFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IVideoSystemFactory,
                                  factory.put_void());
    if (FAILED(hr)) return hr;
    hr = factory->GetSystem(0, system_.put());
    // A success code with a null pointer is treated as a failure, here and at the other device
    // calls that hand out an interface.
    if (FAILED(hr) || !system_) {
      system_.reset();
      return FAILED(hr) ? hr : E_FAIL;
    }
  }
  HRESULT hr = system_->CreateObject(CLSID_VideoDeviceList, nullptr, CLSCTX_INPROC_SERVER, IID_IDeviceList,
                                     deviceList_.put_void());
  if (FAILED(hr) || !deviceList_) return FAILED(hr) ? hr : E_FAIL;
  ComPtr<IEnumUnknown> devices;
  hr = deviceList_->EnumDevices(devices.put());
  if (FAILED(hr) || !devices) return FAILED(hr) ? hr : E_FAIL;
  devices->Reset();
  for (;;) {
    ComPtr<IUnknown> device;
    ULONG fetched = 0;
    if (devices->Next(1, device.put(), &fetched) != S_OK || fetched != 1 || !device) break;
    // Devices without name lookup are skipped. The first one that has it ends the search even when
    // it offers no clip store, and connected() then makes the result E_FAIL.
    if (FAILED(device->QueryInterface(IID_IClipNameLookup, nameLookup_.put_void())) || !nameLookup_) {
      nameLookup_.reset();
      continue;
    }
    if (FAILED(device->QueryInterface(IID_IClipStore, clipStore_.put_void()))) clipStore_.reset();
    break;
  }
  return connected() ? S_OK : E_FAIL;
}

HRESULT ClipStorage::OpenClip(const char* file, ComPtr<IDeviceClip>* clip) {
  if (file == nullptr || clip == nullptr) return E_INVALIDARG;
  clip->reset();
  std::string displayName;
  HRESULT hr = ReadProperties(file, &displayName);
  if (FAILED(hr)) return hr;
  // The file is read on every call and its clip name compared with the current one, so a file that
  // now names another clip is noticed, and an unchanged name saves opening the clip again.
  if (currentClip_ && displayName == currentName_) {
    *clip = currentClip_;
    RefreshInfo();
    return S_OK;
  }
  // The old clip is let go before the new one is opened, so after a failure there is no current
  // clip and the next call tries the device again.
  currentClip_.reset();
  currentName_.clear();
  if (!clipStore_) return E_FAIL;
  const std::optional<std::u16string> wide = to_wide(displayName);
  if (!wide) return E_INVALIDARG;
  hr = clipStore_->OpenClip(wide->c_str(), 0, IID_IDeviceClip, currentClip_.put_void());
  if (FAILED(hr) || !currentClip_) {
    currentClip_.reset();
    return FAILED(hr) ? hr : E_FAIL;
  }
  // Recorded only once the clip is open, so currentName_ never names a clip that is not held.
  currentName_ = displayName;
  *clip = currentClip_;
  RefreshInfo();
  return S_OK;
}

HRESULT ClipStorage::CreateClip(const char* name, ComPtr<IDeviceClip>* clip, bool reopen, bool unique) {
  if (name == nullptr || name[0] == 0 || clip == nullptr) return E_INVALIDARG;
  if (!clipStore_) return E_FAIL;
  clip->reset();
  // From here on the earlier clip is no longer current, even when the creation fails.
  currentClip_.reset();
  currentName_.clear();
  const std::string chosen = unique ? MakeUniqueName(name) : std::string(name);
  const std::optional<std::u16string> wide = to_wide(chosen);
  if (!wide) return E_INVALIDARG;
  const LONG value5 = kCreationValue5;
  ComPtr<IDeviceClip> created;
  // The components are those of the clip last refreshed, or the default of 1 when there has been
  // none.
  HRESULT hr = clipStore_->CreateClip(wide->c_str(), values_.components, kCreationValue2, kCreationValue3,
                                      kCreationValue4, &value5, IID_IDeviceClip, created.put_void());
  if (FAILED(hr) || !created) return FAILED(hr) ? hr : E_FAIL;
  if (reopen) {
    // The creating reference is released before the clip is opened again under the same name.
    created.reset();
    hr = clipStore_->OpenClip(wide->c_str(), 0, IID_IDeviceClip, created.put_void());
    if (FAILED(hr) || !created) return FAILED(hr) ? hr : E_FAIL;
  }
  ComInitScope com;
  char16_t* deviceName = nullptr;
  // The name is asked back from the device instead of being taken from `chosen`, because this is
  // the text that OpenClip later compares and the clip file records.
  hr = created->GetClipName(&deviceName);
  if (FAILED(hr)) return hr;
  const std::optional<std::string> narrow = deviceName != nullptr ? to_narrow(deviceName) : std::nullopt;
  // The string belongs to the caller and is freed once converted, ahead of the checks, so no
  // return path leaks it; null is allowed.
  CoTaskMemFree(deviceName);
  if (!narrow || narrow->empty()) return E_FAIL;
  currentClip_ = created;
  currentName_ = *narrow;
  *clip = created;
  if (reopen) RefreshInfo();
  return S_OK;
}

HRESULT ClipStorage::GetClipInfo() {
  if (!currentClip_) return E_FAIL;
  // Clearing the record first means a failed call cannot leave the numbers of an earlier clip
  // behind.
  info_ = ClipInfo{};
  info_.size = sizeof(ClipInfo);
  return currentClip_->GetClipInfo(&info_);
}

HRESULT ClipStorage::RefreshInfo() {
  const HRESULT hr = GetClipInfo();
  if (FAILED(hr)) return hr;
  // Only reached with a fresh record; on failure the values keep what they held. The clip is
  // described as a whole, from its first frame on.
  values_.nlrClipOffset = 0;
  values_.nlrClipSrcIn = 0;
  values_.sourceIn = 0;
  // Two fields a frame, less two frames: 300 fields give 150 - 2 = 148.
  values_.nlrClipLen = static_cast<LONG>(info_.fieldCount / 2) - 2;
  values_.length = values_.nlrClipLen;
  const auto components = static_cast<LONG>(info_.components);
  values_.nlrClipComponents = components;
  values_.components = components;
  values_.clipComponents = components;
  values_.insertComponents = components;
  return hr;
}

HRESULT ClipStorage::GetVideoStandard(LONG* standard) {
  if (standard == nullptr) return E_INVALIDARG;
  if (!system_) return E_FAIL;
  VideoSystemInfo record{};
  const HRESULT hr = system_->GetSystemInfo(&record);
  if (FAILED(hr)) return hr;
  *standard = static_cast<LONG>(record.values[6]);
  return S_OK;
}

HRESULT ClipStorage::IsNameFree(const char* name) {
  if (name == nullptr) return E_INVALIDARG;
  if (!nameLookup_) return E_FAIL;
  const std::optional<std::u16string> wide = to_wide(name);
  if (!wide) return E_INVALIDARG;
  ClipInfo record{};
  record.size = sizeof record;
  const HRESULT hr = nameLookup_->FindClip(wide->c_str(), &record);
  // Every failed lookup counts as a free name, whatever the reason. Both answers pass SUCCEEDED,
  // so callers have to compare with S_FALSE or S_OK.
  return FAILED(hr) ? S_FALSE : S_OK;
}

std::string ClipStorage::MakeUniqueName(const std::string& name) {
  if (name.empty() || !nameLookup_) return name;
  // The exact comparison keeps the errors of IsNameFree, such as a name that is not valid UTF-8,
  // from passing as free.
  const auto free = [&](const std::string& candidate) { return IsNameFree(candidate.c_str()) == S_FALSE; };
  if (free(name)) return name;
  // Suffixes go in front of the last dot: "Take.v1" becomes "Take_<stamp>.v1" and then
  // "Take(1).v1".
  const std::size_t dot = name.find_last_of('.');
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);

  SYSTEMTIME now{};
  GetLocalTime(&now);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%02u.%02u.%04u_%02u.%02u.%02u", now.wMonth, now.wDay, now.wYear, now.wHour,
                now.wMinute, now.wSecond);
  std::string candidate = base + "_" + stamp + extension;
  if (free(candidate)) return candidate;

  // "Take(3)" counts again from "Take(1)".
  if (base.size() >= 3 && base.back() == ')') {
    const std::size_t open = base.find_last_of('(');
    // In "Take(3)" the bracket is at 4 and the first non-digit after it at 6, the last character,
    // so "Take" remains. "Take()" fails the length test and "Take(a)" the digit test, and both
    // stay whole.
    if (open != std::string::npos && open + 2 < base.size() &&
        base.find_first_not_of("0123456789", open + 1) == base.size() - 1)
      base.erase(open);
  }
  // The counter replaces the time stamp instead of following it, and each try costs a lookup on
  // the device.
  for (int counter = 1; counter <= kMaxCounter; ++counter) {
    candidate = base + "(" + std::to_string(counter) + ")" + extension;
    if (free(candidate)) break;
  }
  return candidate;
}

}  // namespace pixvert
