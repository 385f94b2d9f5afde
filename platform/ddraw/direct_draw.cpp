// The DirectDraw object: cooperative level, display modes and the making of surfaces and
// palettes. One object answers both IDirectDraw and IDirectDraw2.
#include <atomic>
#include <cstring>
#include <memory>

#include "com/builtin_class.h"
#include "ddraw/display_modes.h"
#include "ddraw/full_screen.h"
#include "ddraw/injection.h"
#include "ddraw/palette.h"
#include "ddraw/surface.h"
#include "norv/builtin_modules.h"
#include "norv/clock.h"
#include "win/com.h"

namespace norv::ddraw {
namespace {

inline constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = MAKE_DDHRESULT(380);

// The DirectDraw object holding exclusive use of the display, if any.
std::atomic<const void*> g_exclusive_owner{nullptr};

// Both interfaces share one reference count and one set of fields. The object starts with a single
// reference and deletes itself when the last one goes. What its surfaces need to know of it lies
// in device_, which is shared with them, while g_exclusive_owner settles which object of the
// process holds the display.
class DirectDraw final : public IDirectDraw, public IDirectDraw2 {
 public:
  explicit DirectDraw(bool initialized) : initialized_(initialized) {
    device_->ddraw = static_cast<IDirectDraw*>(this);
  }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // IUnknown is always answered through the IDirectDraw base, whichever interface was asked,
    // because COM compares IUnknown pointers to tell whether two interfaces belong to the same
    // object.
    if (riid == IID_IUnknown || riid == IID_IDirectDraw) {
      *ppv = static_cast<IDirectDraw*>(this);
    } else if (riid == IID_IDirectDraw2) {
      *ppv = static_cast<IDirectDraw2*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    // The new count is kept in a local, since references_ is gone once the object has deleted
    // itself.
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY entries, IDirectDrawPalette** palette, IUnknown* outer) override {
    if (!initialized_) return DDERR_NOTINITIALIZED;
    if (!palette) return DDERR_INVALIDPARAMS;
    *palette = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // Only palettes of 256 entries can be made; the smaller kinds lack this flag and are refused.
    if (!(flags & DDPCAPS_8BIT)) return DDERR_UNSUPPORTED;
    if (cooperative_flags_ == 0) return DDERR_NOCOOPERATIVELEVELSET;
    *palette = new Palette(flags, entries);
    return DD_OK;
  }

  HRESULT CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** surface, IUnknown* outer) override {
    if (!surface) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (!initialized_) return DDERR_NOTINITIALIZED;
    if (outer) return CLASS_E_NOAGGREGATION;
    // The size must match exactly, so the longer description of later DirectDraw interfaces is
    // refused rather than misread.
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC) || !(desc->dwFlags & DDSD_CAPS)) return DDERR_INVALIDPARAMS;
    if (cooperative_flags_ == 0) return DDERR_NOCOOPERATIVELEVELSET;
    DWORD caps = desc->ddsCaps.dwCaps;
    // The primary branches off before the size checks because it takes its width, height and depth
    // from the current mode, not from the description.
    if (caps & DDSCAPS_PRIMARYSURFACE) return create_primary(desc, surface);
    if (!(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT) || desc->dwWidth == 0 ||
        desc->dwHeight == 0 || desc->dwWidth > kMaxSide || desc->dwHeight > kMaxSide)
      return DDERR_INVALIDPARAMS;
    // Flipping chains are made only through the primary, whose back buffer comes with it, so an
    // offscreen surface may not ask for any part of one.
    if (caps & (DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_BACKBUFFER | DDSCAPS_FRONTBUFFER)) return DDERR_INVALIDCAPS;
    // Without a pixel format the surface takes the depth of the mode in use now; a given format
    // must be one that depth_of recognises, as 0 stands for no match.
    DWORD depth = current_mode().depth;
    if (desc->dwFlags & DDSD_PIXELFORMAT) {
      depth = depth_of(desc->ddpfPixelFormat);
      if (depth == 0) return DDERR_INVALIDPIXELFORMAT;
    }
    // Anything not explicitly asked for in system memory counts as video memory, including a
    // request that names neither.
    DWORD memory = (caps & DDSCAPS_SYSTEMMEMORY) ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY;
    auto* made = new Surface(device_, desc->dwWidth, desc->dwHeight, depth, DDSCAPS_OFFSCREENPLAIN | memory);
    // Only video memory is limited. When the claim fails the surface is let go through Release,
    // and the caller's pointer is still the null stored above.
    if (memory == DDSCAPS_VIDEOMEMORY && !made->claim_video_memory()) {
      made->Release();
      return DDERR_OUTOFVIDEOMEMORY;
    }
    *surface = made;
    return DD_OK;
  }

  HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC filter, LPVOID context,
                           LPDDENUMMODESCALLBACK callback) override {
    if (!initialized_) return DDERR_NOTINITIALIZED;
    if (!callback) return DDERR_INVALIDPARAMS;
    bool with_refresh = (flags & DDEDM_REFRESHRATES) != 0;
    // The loop walks its own copy of the list, so a callback that switches the mode does not
    // disturb the enumeration.
    for (const DisplayMode& mode : offered_modes()) {
      // Without DDEDM_REFRESHRATES each size and depth is listed once.
      if (!with_refresh && mode.refresh != refresh_rates().front()) continue;
      if (filter && !matches(*filter, mode)) continue;
      DDSURFACEDESC desc;
      describe_mode(mode, &desc, with_refresh);
      // Replaces the format describe_mode has just filled in, so this line has to come after that
      // call; GetDisplayMode does the same.
      desc.ddpfPixelFormat = reported_format(mode.depth);
      // A callback that cancels only ends the list early; the call still succeeds.
      if (callback(&desc, context) == DDENUMRET_CANCEL) break;
    }
    return DD_OK;
  }

  HRESULT GetDisplayMode(LPDDSURFACEDESC desc) override {
    if (!initialized_) return DDERR_NOTINITIALIZED;
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    DisplayMode mode = current_mode();
    // The refresh rate is always filled in here, while EnumDisplayModes gives it only on request.
    describe_mode(mode, desc, true);
    desc->ddpfPixelFormat = reported_format(mode.depth);
    return DD_OK;
  }

  HRESULT GetMonitorFrequency(LPDWORD frequency) override {
    if (!initialized_) return DDERR_NOTINITIALIZED;
    if (!frequency) return DDERR_INVALIDPARAMS;
    *frequency = current_mode().refresh;
    return DD_OK;
  }

  HRESULT Initialize(GUID* driver) override {
    if (initialized_) return DDERR_ALREADYINITIALIZED;
    if (driver && *driver != GUID{}) return DDERR_INVALIDPARAMS;
    initialized_ = true;
    return DD_OK;
  }

  HRESULT GetCaps(LPDDCAPS driver_caps, LPDDCAPS emulation_caps) override {
    if (!initialized_) return DDERR_NOTINITIALIZED;
    if (!driver_caps && !emulation_caps) return DDERR_INVALIDPARAMS;
    // Accepts any size from a structure ending just before dwRops up to the full DDCAPS, which
    // serves callers built with a shorter layout. It also bounds the copy in copy_caps, so both
    // pointers are checked before either is written. Null passes, as there is nothing to fill.
    auto fits = [](const DDCAPS* caps) {
      return !caps || (caps->dwSize >= offsetof(DDCAPS, dwRops) && caps->dwSize <= sizeof(DDCAPS));
    };
    if (!fits(driver_caps) || !fits(emulation_caps)) return DDERR_INVALIDPARAMS;
    // Both the card and the emulation layer blit, fill and do palettes; only the card has
    // video memory.
    DDCAPS caps{};
    caps.dwCaps = DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_PALETTE | DDCAPS_CANBLTSYSMEM;
    caps.dwPalCaps = DDPCAPS_8BIT | DDPCAPS_ALLOW256;
    caps.ddsCaps.dwCaps = DDSCAPS_BACKBUFFER | DDSCAPS_COMPLEX | DDSCAPS_FLIP | DDSCAPS_FRONTBUFFER |
                          DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PALETTE | DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY;
    // Copied before the lines below change caps, so the emulation layer reports neither video
    // memory nor the added and removed driver capabilities.
    if (emulation_caps) copy_caps(caps, emulation_caps);
    // Removal comes first, so a capability named in both sets ends up present.
    caps.dwCaps = (caps.dwCaps & ~driver_caps_removed()) | driver_caps_added();
    caps.dwCaps2 = DDCAPS2_CERTIFIED;
    caps.ddsCaps.dwCaps |= DDSCAPS_VIDEOMEMORY;
    caps.dwVidMemTotal = kVideoMemory;
    caps.dwVidMemFree = video_memory_free();
    if (driver_caps) copy_caps(caps, driver_caps);
    return DD_OK;
  }

  HRESULT RestoreDisplayMode() override {
    if (!initialized_) return DDERR_NOTINITIALIZED;
    // Neither the cooperative level nor g_exclusive_owner changes here, so an exclusive owner
    // keeps its claim and can set another mode afterwards.
    restore_mode();
    leave_full_screen();
    return DD_OK;
  }

  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
    if (!initialized_) return DDERR_NOTINITIALIZED;
    bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    bool full_screen = (flags & DDSCL_FULLSCREEN) != 0;
    bool normal = (flags & DDSCL_NORMAL) != 0;
    // Leaves two valid requests: exclusive together with full screen and without normal, or normal
    // alone. Exclusive without full screen, and neither level at all, both fail here.
    if (exclusive != full_screen || normal == exclusive) return DDERR_INVALIDPARAMS;
    if (exclusive && !window) return DDERR_INVALIDPARAMS;
    const void* self = this;
    if (exclusive) {
      const void* expected = nullptr;
      // Claims the display if nobody holds it. On failure the exchange writes the present owner
      // into expected, so an object that already owns the display may repeat the call, while
      // another one is turned away with its old level unchanged.
      if (!g_exclusive_owner.compare_exchange_strong(expected, self) && expected != self)
        return DDERR_EXCLUSIVEMODEALREADYSET;
      set_full_screen_owned(true);
    } else if (g_exclusive_owner.compare_exchange_strong(self, nullptr)) {
      set_full_screen_owned(false);
    }
    cooperative_flags_ = flags;
    return DD_OK;
  }

  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits_per_pixel) override {
    return set_display_mode(width, height, bits_per_pixel, 0);
  }
  // The last argument, the flags, is ignored. The shorter overload passes a refresh rate of 0,
  // which lets set_mode take the first rate listed.
  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits_per_pixel, DWORD refresh_rate, DWORD) override {
    return set_display_mode(width, height, bits_per_pixel, refresh_rate);
  }

  HRESULT WaitForVerticalBlank(DWORD flags, HANDLE) override {
    if (!initialized_) return DDERR_NOTINITIALIZED;
    // Only waiting for the start of a blank is supported; the event form is refused, which is why
    // the handle goes unused.
    if (flags != DDWAITVB_BLOCKBEGIN) return DDERR_UNSUPPORTED;
    if (auto busy = take_busy(Busy::vertical_blank)) return *busy;
    wait_for_vertical_blank();
    return DD_OK;
  }

  HRESULT GetAvailableVidMem(LPDDSCAPS caps, LPDWORD total, LPDWORD free) override {
    if (!initialized_) return DDERR_NOTINITIALIZED;
    // The caps must be present but do not affect the answer: there is one pool of video memory.
    // Either output may be null when the caller wants only the other figure.
    if (!caps) return DDERR_INVALIDPARAMS;
    if (total) *total = kVideoMemory;
    if (free) *free = video_memory_free();
    return DD_OK;
  }

  // Not offered by the virtual display.
  HRESULT Compact() override { return DDERR_UNSUPPORTED; }
  HRESULT CreateClipper(DWORD, IDirectDrawClipper**, IUnknown*) override { return DDERR_UNSUPPORTED; }
  HRESULT DuplicateSurface(IDirectDrawSurface*, IDirectDrawSurface**) override { return DDERR_UNSUPPORTED; }
  HRESULT EnumSurfaces(DWORD, LPDDSURFACEDESC, LPVOID, LPDDENUMSURFACESCALLBACK) override { return DDERR_UNSUPPORTED; }
  HRESULT FlipToGDISurface() override { return DDERR_UNSUPPORTED; }
  HRESULT GetFourCCCodes(LPDWORD, LPDWORD) override { return DDERR_UNSUPPORTED; }
  HRESULT GetGDISurface(IDirectDrawSurface**) override { return DDERR_UNSUPPORTED; }
  HRESULT GetScanLine(LPDWORD) override { return DDERR_UNSUPPORTED; }
  HRESULT GetVerticalBlankStatus(LPBOOL) override { return DDERR_UNSUPPORTED; }

 private:
  static constexpr DWORD kMaxSide = 16384;

  static void copy_caps(const DDCAPS& caps, DDCAPS* out) {
    // Copies everything after the leading dwSize, leaving the caller's own size in place and
    // writing no further than it says. GetCaps must have checked that size first.
    DWORD size = out->dwSize;
    std::memcpy(reinterpret_cast<std::uint8_t*>(out) + sizeof(DWORD), reinterpret_cast<const std::uint8_t*>(&caps) + sizeof(DWORD),
                size - sizeof(DWORD));
  }

  // Private, so that the object can end only through Release.
  ~DirectDraw() {
    // Surfaces were given the same device state, which can outlive this object, so its pointer
    // back must not be left dangling.
    device_->ddraw = nullptr;
    // A program leaving exclusive mode gives the desktop its own mode back.
    const void* self = this;
    if (g_exclusive_owner.compare_exchange_strong(self, nullptr)) {
      restore_mode();
      set_full_screen_owned(false);
    }
  }

  // Compares only the fields whose flags the filter sets, so a filter without flags matches every
  // mode. An unknown pixel format gives depth 0, which no mode has, and so matches none.
  static bool matches(const DDSURFACEDESC& filter, const DisplayMode& mode) {
    if ((filter.dwFlags & DDSD_WIDTH) && filter.dwWidth != mode.width) return false;
    if ((filter.dwFlags & DDSD_HEIGHT) && filter.dwHeight != mode.height) return false;
    if ((filter.dwFlags & DDSD_REFRESHRATE) && filter.dwRefreshRate != mode.refresh) return false;
    if ((filter.dwFlags & DDSD_PIXELFORMAT) && depth_of(filter.ddpfPixelFormat) != mode.depth) return false;
    return true;
  }

  // The mode may be changed by the exclusive owner, or by any object while nobody holds the
  // display.
  HRESULT set_display_mode(DWORD width, DWORD height, DWORD depth, DWORD refresh) {
    if (g_exclusive_owner.load() != static_cast<const void*>(this) &&
        g_exclusive_owner.load() != nullptr)
      return DDERR_NOEXCLUSIVEMODE;
    return set_mode(width, height, depth, refresh);
  }

  // CreateSurface has already cleared the output and checked the description and cooperative
  // level, so a failure here can return at once.
  HRESULT create_primary(LPDDSURFACEDESC desc, IDirectDrawSurface** surface) {
    DWORD caps = desc->ddsCaps.dwCaps;
    if (device_->has_primary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    bool flippable = (caps & DDSCAPS_FLIP) != 0;
    if (flippable) {
      // A flipping primary must be declared complex and state its back buffer count, and that
      // count must be exactly one. Flipping also needs the exclusive level, while a plain primary
      // does not.
      if (!(caps & DDSCAPS_COMPLEX) || !(desc->dwFlags & DDSD_BACKBUFFERCOUNT)) return DDERR_INVALIDCAPS;
      if (desc->dwBackBufferCount != 1) return DDERR_UNSUPPORTED;
      if (!(cooperative_flags_ & DDSCL_EXCLUSIVE)) return DDERR_NOEXCLUSIVEMODE;
    }
    DisplayMode mode = current_mode();
    DWORD own_caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE | DDSCAPS_VIDEOMEMORY |
                     (flippable ? DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_FRONTBUFFER : 0);
    auto* primary = new Surface(device_, mode.width, mode.height, mode.depth, own_caps);
    // The front buffer claims its memory first, and the back buffer is tried only if that worked.
    // Either failure drops the whole primary, so no half-built chain reaches the caller.
    if (!primary->claim_video_memory() || (flippable && !primary->attach_back_buffer())) {
      primary->Release();
      return DDERR_OUTOFVIDEOMEMORY;
    }
    *surface = primary;
    return DD_OK;
  }

  std::atomic<ULONG> references_{1};
  std::atomic<bool> initialized_;
  // Zero until SetCooperativeLevel first succeeds, since either accepted level sets at least one
  // bit. Surfaces and palettes are refused while it is zero.
  std::atomic<DWORD> cooperative_flags_{0};
  // Made by this initialiser before the constructor body runs, which already writes to it.
  std::shared_ptr<DeviceState> device_ = std::make_shared<DeviceState>();
};

// An object made through the class factory starts uninitialised, and most calls fail until
// Initialize; DirectDrawCreate makes one ready for use.
HRESULT create(REFIID riid, void** ppv) { return com::query_new<IDirectDraw>(new DirectDraw(false), riid, ppv); }

com::BuiltinClassFactory g_factory(CLSID_DirectDraw, &create);

HRESULT get_class_object(REFCLSID clsid, REFIID riid, LPVOID* ppv) { return g_factory.get_class_object(clsid, riid, ppv); }

// S_FALSE tells COM that the module is still needed, so it is not unloaded between uses.
HRESULT can_unload_now() { return S_FALSE; }

}  // namespace
}  // namespace norv::ddraw

extern "C" HRESULT WINAPI DirectDrawCreate(GUID* driver, LPDIRECTDRAW* ddraw, IUnknown* outer) {
  if (!ddraw) return DDERR_INVALIDPARAMS;
  *ddraw = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (driver && *driver != GUID{}) return DDERR_INVALIDPARAMS;
  *ddraw = new norv::ddraw::DirectDraw(true);
  return DD_OK;
}

extern "C" HRESULT WINAPI DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context) {
  if (!callback) return DDERR_INVALIDPARAMS;
  // The callback takes pointers to writable text, hence local arrays instead of literals. They
  // last only for the call, so a program that wants the names later must copy them.
  char description[] = "Primary Display Driver";
  char name[] = "display";
  // The null GUID marks the primary display. It is the only entry, so the callback's wish to go on
  // or stop makes no difference.
  callback(nullptr, description, name, context);
  return DD_OK;
}

namespace {
// The two Dll functions have internal linkage, so this table of names is how callers outside reach
// them.
const norv::builtin::Exports ddraw_exports(
    "DDRAW", {{"DirectDrawCreate", reinterpret_cast<FARPROC>(&DirectDrawCreate)},
              {"DirectDrawEnumerateA", reinterpret_cast<FARPROC>(&DirectDrawEnumerateA)},
              {"DllGetClassObject", reinterpret_cast<FARPROC>(&norv::ddraw::get_class_object)},
              {"DllCanUnloadNow", reinterpret_cast<FARPROC>(&norv::ddraw::can_unload_now)}});
const norv::builtin::Classes ddraw_classes("DDRAW", {CLSID_DirectDraw});
}  // namespace
