/*
 * Answers a request for a file's picon from the cache when a fresh one is stored there, and
 * otherwise makes it with the maker that suits the path. Init has to create the raster first;
 * until then GetPicon refuses. GetPicon opens the cache for the file's folder and the record's
 * size, tries ReadCached, falls back to MakePicon and queues a cacheable result. ReadCached and
 * MakePicon take no lock themselves: they count on GetPicon holding it, and the mutex is not
 * recursive.
 */
#include "picon/picon_cache_object.h"

#include <new>
#include <string>

#include "cache/picon_bytes.h"
#include "picon/picon_makers.h"
#include "picon/picon_pictures.h"
#include "pixvert/manager.h"
#include "win/com.h"
#include "zxr/server_frame.h"
#include "zxr/zxr_ids.h"

namespace rvx {

namespace {

constexpr HRESULT kNotSupported = -1;

template <class Interface>
void release(Interface*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

}  // namespace

IUnknown* PiconCache::Make() { return new (std::nothrow) PiconCache(); }

PiconCache::PiconCache() { ++zxr::ServerObjectCount; }

PiconCache::~PiconCache() {
  file_.Close();
  release(look_);
  release(manager_);
  release(raster_);
  --zxr::ServerObjectCount;
}

HRESULT PiconCache::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IPiconCache) {
    *out = static_cast<IPiconCache*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG PiconCache::AddRef() { return ++references_; }

ULONG PiconCache::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT PiconCache::Init() {
  std::lock_guard guard(lock_);
  // Both objects are dropped before either is created, so if the look cannot be made `raster_` is
  // null and GetPicon refuses. `manager_` is left alone: the first picture file that needs it
  // creates it.
  release(look_);
  release(raster_);
  if (FAILED(CoCreateInstance(CLSID_BinLook, nullptr, CLSCTX_INPROC_SERVER, IID_IBinLook,
                              reinterpret_cast<void**>(&look_))))
    return PICON_E_NO_LOOK;
  if (FAILED(CoCreateInstance(CLSID_ZXR, nullptr, CLSCTX_INPROC_SERVER, IID_IZXR, reinterpret_cast<void**>(&raster_))))
    return PICON_E_NO_RASTER;
  raster_->Initialize();
  return S_OK;
}

HRESULT PiconCache::NotSupportedA(DWORD) { return kNotSupported; }
HRESULT PiconCache::NotSupportedB(DWORD, DWORD, DWORD, DWORD) { return kNotSupported; }
HRESULT PiconCache::NotSupportedC(DWORD) { return kNotSupported; }

HRESULT PiconCache::OpenCache(const char* folder, LONG width, LONG height) {
  std::lock_guard guard(lock_);
  return file_.Open(folder != nullptr ? folder : "", int(width), int(height));
}

HRESULT PiconCache::CloseCache() {
  std::lock_guard guard(lock_);
  file_.Close();
  return S_OK;
}

HRESULT PiconCache::GetPicon(const char* path, DWORD flags, ZxrSurface* record, DWORD timeLow, DWORD timeHigh) {
  if (path == nullptr || record == nullptr) return E_POINTER;
  std::lock_guard guard(lock_);
  if (raster_ == nullptr) return PICON_E_NONE;
  const std::string text = path;
  const std::size_t separator = text.find_last_of('\\');
  const std::string folder = separator == std::string::npos ? "" : text.substr(0, separator + 1);
  const std::string name = separator == std::string::npos ? text : text.substr(separator + 1);
  // The cast comes before the shift, because shifting a 32-bit value by 32 is undefined. High 1
  // and low 2 give 0x100000002.
  const std::uint64_t time = std::uint64_t(timeHigh) << 32 | timeLow;

  // A path without a drive letter bypasses the cache: \\server\share\a.bmp has no colon in second
  // place, so its picon is made anew on each call.
  const bool has_drive = text.size() >= 2 && text[1] == ':';
  const bool cached = has_drive && file_.Open(folder, int(record->width), int(record->height)) == S_OK &&
                      file_.folder_open();
  if (cached && ReadCached(name, time, record) == S_OK) return PICON_FROM_CACHE;

  // The caller's own surface is used when the flag asks for it and its stride is set. Otherwise
  // the target starts without bits, sized by `file_`, with packed rows: 64 pixels give a stride of
  // 192.
  ZxrSurface target = (flags & PICON_INTO_RECORD) && record->stride != 0
                          ? *record
                          : ZxrSurface{nullptr, ZXR_FORMAT_RGB24, file_.open_width() * 3, file_.open_width(),
                                       file_.open_height()};
  if (target.width <= 0 || target.height <= 0) return PICON_E_NONE;
  bool cacheable = false;
  if (FAILED(MakePicon(path, &target, &cacheable))) return PICON_E_NONE;
  *record = target;
  if (!cacheable || !cached) return PICON_MADE;
  // The target's stride may exceed its pixels, so each row is copied into a packed buffer of three
  // bytes a pixel, which the queue then owns apart from the caller's surface.
  std::vector<std::uint8_t> pixels(std::size_t(target.width) * std::size_t(target.height) * 3);
  for (LONG row = 0; row < target.height; ++row)
    std::copy(target.bits + std::ptrdiff_t(row) * target.stride,
              target.bits + std::ptrdiff_t(row) * target.stride + std::ptrdiff_t(target.width) * 3,
              pixels.begin() + std::ptrdiff_t(row) * target.width * 3);
  file_.Queue(name, time, std::move(pixels));
  return PICON_MADE;
}

// GetPicon takes any result but S_OK as a miss and makes the picon instead, so the codes returned
// here do not reach its caller.
HRESULT PiconCache::ReadCached(const std::string& name, std::uint64_t time, ZxrSurface* record) {
  std::vector<std::uint8_t> bytes;
  if (const HRESULT hr = file_.Read(name, &bytes); FAILED(hr)) return hr;
  const auto picon = ParseCacheStream(bytes, file_.level_width(), file_.level_height());
  if (!picon) return kCacheNoStream;
  if (!IsFresh(picon->time, time)) return kCacheStale;
  const Picture24 picture{file_.level_width(), file_.level_height(),
                          std::vector<std::uint8_t>(picon->pixels.begin(), picon->pixels.end())};
  record->format = ZXR_FORMAT_RGB24;
  return Deliver(raster_, picture, record) ? S_OK : E_OUTOFMEMORY;
}

HRESULT PiconCache::MakePicon(const char* path, ZxrSurface* target, bool* cacheable) {
  *cacheable = false;
  switch (MakerForPath(path)) {
    // Picons of picture files are the only ones cached. The flag is set before the maker runs, but
    // GetPicon reads it only after success.
    case PiconMaker::picture:
      *cacheable = true;
      return MakePicturePicon(raster_, &manager_, path, target);
    case PiconMaker::picon_stream:
      return MakePiconStreamPicon(raster_, path, target);
    case PiconMaker::look_file:
      return MakeLookFilePicon(raster_, look_, path, target);
    case PiconMaker::associated_icon:
      return MakeIconPicon(raster_, path, target);
    case PiconMaker::none:
      break;
  }
  return PICON_E_NONE;
}

}  // namespace rvx
