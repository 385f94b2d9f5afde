/*
 * Shares loaded pictures and bevel images through two caches that hold only weak references, so an
 * image lives just as long as some caller keeps it. In both caches a lookup runs under the cache's
 * lock: it tries to revive the entry for its key, and on a miss sweeps dead entries, checks the
 * limit and builds a new image. A picture from the first cache is passed to the second, which
 * copies its pixels into a bevel. Lighting needs a bevel style whose Make has succeeded.
 */
#include "layout/picture_cache.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "ctlkit/ids.h"
#include "pixvert/ids.h"
#include "pixvert/manager.h"
#include "win/com.h"
#include "win/errors.h"

namespace help {

namespace {

// Pixel format code of 24-bit BGR pictures.
constexpr DWORD kPixelFormat24 = 0x400;

std::string Folded(const std::string& name) {
  std::string folded = name;
  // toupper is undefined for negative values, so bytes above 127 go through unsigned char first.
  for (char& c : folded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return folded;
}

std::shared_ptr<const HelpPicture> Load(const std::string& name) {
  ctlkit::ComRef<IPixvertManager> manager;
  if (FAILED(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager,
                              manager.put_void())) ||
      !manager) {
    return nullptr;
  }
  auto picture = std::make_shared<HelpPicture>();
  if (FAILED(manager->LoadFile(name.c_str(), kPixelFormat24, picture->image.put(), nullptr, nullptr)) ||
      !picture->image) {
    return nullptr;
  }
  SNorvBitMap* bitmap = nullptr;
  if (FAILED(picture->image->GetSNorvBitMap(&bitmap)) || bitmap == nullptr || bitmap->header == nullptr ||
      bitmap->bits == nullptr) {
    return nullptr;
  }
  // The Dib is built over the image's own header and bits. HelpPicture declares image before dib,
  // so the Dib is destroyed first.
  picture->dib = std::make_unique<Dib>(reinterpret_cast<BITMAPINFO*>(bitmap->header), bitmap->bits);
  return picture;
}

// Drops the entries nobody holds any more.
template <class Map>
void Sweep(Map& map) {
  std::erase_if(map, [](const auto& entry) { return entry.second.expired(); });
}

}  // namespace

HelpPictureCache& HelpPictureCache::Instance() {
  static HelpPictureCache cache;
  return cache;
}

std::shared_ptr<const HelpPicture> HelpPictureCache::Get(const std::string& name) {
  if (name.empty()) return nullptr;
  std::lock_guard guard(lock_);
  const std::string key = Folded(name);
  if (auto found = pictures_.find(key); found != pictures_.end()) {
    if (auto picture = found->second.lock()) return picture;
  }
  // Sweeping first makes the limit count only live pictures. With 128 held, a new name gets null
  // while those already held are still found above.
  Sweep(pictures_);
  if (pictures_.size() >= kLargestCount) return nullptr;
  auto picture = Load(name);
  // Failed loads are not stored, so the next request for the name tries again.
  if (picture) pictures_[key] = picture;
  return picture;
}

std::size_t HelpPictureCache::Count() {
  std::lock_guard guard(lock_);
  Sweep(pictures_);
  return pictures_.size();
}

HRESULT HelpBevelStyle::Make() {
  engine_.reset();
  if (FAILED(CoCreateInstance(CLSID_NorvRenderEngine, nullptr, CLSCTX_INPROC_SERVER, IID_INorvRenderEngine,
                              engine_.put_void())) ||
      !engine_ || FAILED(engine_->BuildLightMap(kLight))) {
    // An engine without its light map is dropped, so Lit() answers false and bevels fall back to
    // plain fills.
    engine_.reset();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT HelpBevelStyle::Light(Dib& dib, COLORREF colour) const {
  if (!engine_) return E_FAIL;
  const HRESULT drawn = engine_->DrawEdgeFrame(&dib.GetInfo()->bmiHeader, dib.GetBits(), 0, 0, dib.GetWidth(),
                                               std::abs(dib.GetHeight()), colour, kEdge, 0, nullptr);
  return FAILED(drawn) ? drawn : S_OK;
}

BevelCache& BevelCache::Instance() {
  static BevelCache cache;
  return cache;
}

std::shared_ptr<const Dib> BevelCache::Get(long width, long height, COLORREF first, COLORREF second,
                                           const std::shared_ptr<const HelpPicture>& picture, long marginX,
                                           long marginY, const HelpBevelStyle* style) {
  if (width <= 0 || height <= 0) return nullptr;
  std::lock_guard guard(lock_);
  const bool lit = style != nullptr && style->Lit();
  // A bevel with a picture in it is shared only by frames of the same picture.
  const Key key{width, height, first, second, picture.get(), marginX, marginY, lit};
  if (auto found = bevels_.find(key); found != bevels_.end()) {
    if (auto bevel = found->second.lock()) return bevel;
  }
  Sweep(bevels_);
  if (bevels_.size() >= kLargestCount) return nullptr;
  auto entry = std::make_shared<Bevel>(static_cast<int>(width), static_cast<int>(height), picture);
  if (entry->dib.IsEmpty()) return nullptr;
  // The order matters: the fill would wipe out the lit border, and the picture goes on last, over
  // both.
  entry->dib.Clear(first);
  if (lit && FAILED(style->Light(entry->dib, second))) return nullptr;
  if (picture && picture->dib) {
    entry->dib.CopyFromAt(*picture->dib, static_cast<int>(marginX), static_cast<int>(marginY));
  }
  // This pointer addresses the Dib but shares ownership of the whole Bevel, so whoever holds the
  // image also keeps the picture whose address is in the key.
  std::shared_ptr<const Dib> bevel(entry, &entry->dib);
  bevels_[key] = bevel;
  return bevel;
}

std::size_t BevelCache::Count() {
  std::lock_guard guard(lock_);
  Sweep(bevels_);
  return bevels_.size();
}

}  // namespace help
