// DirectDraw: the virtual display device. Surfaces are memory with the exact pitch and pixel
// format of their mode; flips wait for the vertical blank of the layer's clock.
#pragma once

#include <cstddef>

#include "win/gdi.h"
#include "win/unknown.h"

// Result codes.
constexpr HRESULT MAKE_DDHRESULT(DWORD code) { return MAKE_HRESULT(1, 0x876, code); }
inline constexpr HRESULT DD_OK = S_OK;
inline constexpr HRESULT DDERR_GENERIC = E_FAIL;
inline constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
inline constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
inline constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
// MAKE_DDHRESULT puts the code under facility 0x876 with the failure bit set, so code 5 becomes
// 0x88760005.
inline constexpr HRESULT DDERR_ALREADYINITIALIZED = MAKE_DDHRESULT(5);
inline constexpr HRESULT DDERR_INVALIDCAPS = MAKE_DDHRESULT(100);
inline constexpr HRESULT DDERR_INVALIDMODE = MAKE_DDHRESULT(120);
inline constexpr HRESULT DDERR_INVALIDOBJECT = MAKE_DDHRESULT(130);
inline constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MAKE_DDHRESULT(145);
inline constexpr HRESULT DDERR_INVALIDRECT = MAKE_DDHRESULT(150);
inline constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = MAKE_DDHRESULT(212);
inline constexpr HRESULT DDERR_NOEXCLUSIVEMODE = MAKE_DDHRESULT(225);
// Borrowed from COM like the general codes at the top, so it does not carry facility 0x876; a test
// on the facility alone misses it.
inline constexpr HRESULT DDERR_NOTINITIALIZED = CO_E_NOTINITIALIZED;
inline constexpr HRESULT DDERR_NOTFOUND = MAKE_DDHRESULT(255);
inline constexpr HRESULT DDERR_SURFACEBUSY = MAKE_DDHRESULT(430);
// In DirectDraw a surface answers with this once its memory has been taken away. Restore brings
// memory back, but the pixels have to be drawn again.
inline constexpr HRESULT DDERR_SURFACELOST = MAKE_DDHRESULT(450);
// The answer to a call that finds the surface still in use and was not given its WAIT flag. It is
// a reason to try again, not a lasting failure.
inline constexpr HRESULT DDERR_WASSTILLDRAWING = MAKE_DDHRESULT(540);
inline constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = MAKE_DDHRESULT(564);
inline constexpr HRESULT DDERR_NOPALETTEATTACHED = MAKE_DDHRESULT(572);
inline constexpr HRESULT DDERR_EXCLUSIVEMODEALREADYSET = MAKE_DDHRESULT(581);
inline constexpr HRESULT DDERR_NOTFLIPPABLE = MAKE_DDHRESULT(582);
inline constexpr HRESULT DDERR_NOTLOCKED = MAKE_DDHRESULT(584);
inline constexpr HRESULT DDERR_NOTPALETTIZED = MAKE_DDHRESULT(589);

// Surface description fields (DDSURFACEDESC::dwFlags).
inline constexpr DWORD DDSD_CAPS = 0x00000001;
// A set bit says that the matching member of the description holds something. DDSD_CAPS,
// DDSD_HEIGHT and DDSD_WIDTH together, 0x7, describe a plain surface of a given size.
inline constexpr DWORD DDSD_HEIGHT = 0x00000002;
inline constexpr DWORD DDSD_WIDTH = 0x00000004;
inline constexpr DWORD DDSD_PITCH = 0x00000008;
inline constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
inline constexpr DWORD DDSD_LPSURFACE = 0x00000800;
inline constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
inline constexpr DWORD DDSD_REFRESHRATE = 0x00020000;

// Surface capabilities.
inline constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
// A flipping primary surface combines bits: DDSCAPS_PRIMARYSURFACE, DDSCAPS_FLIP and
// DDSCAPS_COMPLEX give 0x218, and dwBackBufferCount with DDSD_BACKBUFFERCOUNT says how many
// buffers hang behind it.
inline constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
inline constexpr DWORD DDSCAPS_FLIP = 0x00000010;
inline constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
inline constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
inline constexpr DWORD DDSCAPS_PALETTE = 0x00000100;
inline constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
inline constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
inline constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;
inline constexpr DWORD DDSCAPS_VISIBLE = 0x00008000;

// Pixel format flags.
inline constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;
// DirectDraw sets this for palettized surfaces as well, so an 8-bit format reads 0x60. Test
// DDPF_PALETTEINDEXED8 first before taking the colour masks at their word.
inline constexpr DWORD DDPF_RGB = 0x00000040;

// Cooperative levels.
inline constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
inline constexpr DWORD DDSCL_ALLOWREBOOT = 0x00000002;
inline constexpr DWORD DDSCL_NOWINDOWCHANGES = 0x00000004;
inline constexpr DWORD DDSCL_NORMAL = 0x00000008;
// DirectDraw accepts exclusive mode only together with DDSCL_FULLSCREEN, which makes the usual
// request 0x11.
inline constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;

// Without this flag, modes that differ only in refresh rate are listed once.
inline constexpr DWORD DDEDM_REFRESHRATES = 0x00000001;
// What an enumeration callback returns to stop or go on. Both are success codes as HRESULTs (0 is
// also S_OK), so SUCCEEDED cannot tell them apart; compare the value itself.
inline constexpr HRESULT DDENUMRET_CANCEL = 0;
inline constexpr HRESULT DDENUMRET_OK = 1;

// Zero, so there is no bit to test: a lock hands out the memory pointer whatever the other flags
// are.
inline constexpr DWORD DDLOCK_SURFACEMEMORYPTR = 0x00000000;
inline constexpr DWORD DDLOCK_WAIT = 0x00000001;
inline constexpr DWORD DDLOCK_READONLY = 0x00000010;
inline constexpr DWORD DDLOCK_WRITEONLY = 0x00000020;

// The same value as DDLOCK_WAIT, but a flag of Flip alone.
inline constexpr DWORD DDFLIP_WAIT = 0x00000001;

// Fills the destination with DDBLTFX::dwFillColor; no source surface takes part, so it may be
// null.
inline constexpr DWORD DDBLT_COLORFILL = 0x00000400;
// The wait flag has a different value for each kind of blit: 0x01000000 for Blt, 0x10 for BltFast.
// Passing one to the other call asks for something else.
inline constexpr DWORD DDBLT_WAIT = 0x01000000;
inline constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x00000000;
inline constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x00000001;
inline constexpr DWORD DDBLTFAST_DESTCOLORKEY = 0x00000002;
inline constexpr DWORD DDBLTFAST_WAIT = 0x00000010;

// The first flag of each pair asks whether a new operation could start now, the second whether the
// last one has finished. Blit and flip use the same numbers, so only the method called keeps them
// apart.
inline constexpr DWORD DDGBS_CANBLT = 0x00000001;
inline constexpr DWORD DDGBS_ISBLTDONE = 0x00000002;
inline constexpr DWORD DDGFS_CANFLIP = 0x00000001;
inline constexpr DWORD DDGFS_ISFLIPDONE = 0x00000002;

// Waits for the start of the blanking interval, which leaves its whole length for drawing.
inline constexpr DWORD DDWAITVB_BLOCKBEGIN = 0x00000001;

// Device capabilities (DDCAPS::dwCaps, dwCaps2).
inline constexpr DWORD DDCAPS_BLT = 0x00000040;
inline constexpr DWORD DDCAPS_PALETTE = 0x00008000;
inline constexpr DWORD DDCAPS_NOHARDWARE = 0x02000000;
inline constexpr DWORD DDCAPS_BLTCOLORFILL = 0x04000000;
inline constexpr DWORD DDCAPS_BANKSWITCHED = 0x08000000;
// The top bit of the word: keep it in an unsigned type and test it with a mask, as a signed copy
// turns negative.
inline constexpr DWORD DDCAPS_CANBLTSYSMEM = 0x80000000;
// Belongs to dwCaps2. The numbers start again there, so it must not be tested against dwCaps.
inline constexpr DWORD DDCAPS2_CERTIFIED = 0x00000001;
// Eight DWORDs hold 256 bits, one for each ternary raster operation. SRCCOPY has operation code
// 0xCC, or 204, so its bit is number 12 of word 6.
inline constexpr DWORD DD_ROP_SPACE = 8;

inline constexpr DWORD DDPCAPS_8BIT = 0x00000004;
inline constexpr DWORD DDPCAPS_INITIALIZE = 0x00000008;
// Without this flag DirectDraw keeps entries 0 and 255 for black and white and ignores what the
// program gives for them.
inline constexpr DWORD DDPCAPS_ALLOW256 = 0x00000040;

using LPPALETTEENTRY = PALETTEENTRY*;

// A range of raw pixel values, both ends included. A key for a single colour repeats it: palette
// index 255 is the pair 255, 255.
struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};
static_assert(sizeof(DDCOLORKEY) == 8);

struct DDSCAPS {
  DWORD dwCaps;
};
using LPDDSCAPS = DDSCAPS*;

// Tells how to read a pixel. The bit count alone does not settle it: 16-bit modes come as 5-6-5
// (masks 0xF800, 0x07E0, 0x001F) and as 5-5-5 (0x7C00, 0x03E0, 0x001F), so code that packs colours
// has to work from the masks.
struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};
static_assert(sizeof(DDPIXELFORMAT) == 32);
using LPDDPIXELFORMAT = DDPIXELFORMAT*;

// Used both ways: a program fills it in to ask for a surface, and the surface fills it in to
// describe itself. The caller sets dwSize first, and dwFlags (DDSD_) says which of the other
// members count.
struct DDSURFACEDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  // Bytes from one row to the next, which may exceed the width in bytes. With a pitch of 1280 and
  // 16-bit pixels, the pixel at x = 10, y = 2 lies at 2 * 1280 + 10 * 2 = 2580.
  LONG lPitch;
  // Does not count the front buffer: 1 means double buffering, 2 triple.
  DWORD dwBackBufferCount;
  DWORD dwRefreshRate;
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  LPVOID lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
};
// Nine four-byte members end at 36, and an eight-byte pointer is aligned up to 40. On 32-bit
// Windows the pointer sits at 36, so dwSize has to come from sizeof and not from a figure known
// from there.
static_assert(offsetof(DDSURFACEDESC, lpSurface) == 40);
using LPDDSURFACEDESC = DDSURFACEDESC*;

// The first word carries the DDSCAPS_ bits just as DDSCAPS does, so code that looks only at dwCaps
// works on either form.
struct DDSCAPS2 {
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCaps3;
  DWORD dwCaps4;
};
static_assert(sizeof(DDSCAPS2) == 16);
using LPDDSCAPS2 = DDSCAPS2*;

// The description the fourth surface interface uses: the same fields with the longer caps.
struct DDSURFACEDESC2 {
  // Tells the two descriptions apart: up to the first word of ddsCaps their members lie at the
  // same offsets, and only the size shows whether the longer tail is there.
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;
  DWORD dwBackBufferCount;
  DWORD dwRefreshRate;
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  LPVOID lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS2 ddsCaps;
  DWORD dwTextureStage;
};
// Guards the common front part. A member added to or widened in only one of the two records moves
// ddsCaps and stops the build here.
static_assert(offsetof(DDSURFACEDESC2, ddsCaps) == offsetof(DDSURFACEDESC, ddsCaps));
using LPDDSURFACEDESC2 = DDSURFACEDESC2*;

// Driver or emulation capabilities. Programs built for older versions pass a shorter record
// (dwSize says how long); the fields up to dwAlignStrideAlign are always there.
struct DDCAPS {
  // Set by the caller before GetCaps. It bounds what may be written, since a program with a
  // shorter record has other data right behind it.
  DWORD dwSize;
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCKeyCaps;
  DWORD dwFXCaps;
  DWORD dwFXAlphaCaps;
  DWORD dwPalCaps;
  DWORD dwSVCaps;
  DWORD dwAlphaBltConstBitDepths;
  DWORD dwAlphaBltPixelBitDepths;
  DWORD dwAlphaBltSurfaceBitDepths;
  DWORD dwAlphaOverlayConstBitDepths;
  DWORD dwAlphaOverlayPixelBitDepths;
  DWORD dwAlphaOverlaySurfaceBitDepths;
  DWORD dwZBufferBitDepths;
  DWORD dwVidMemTotal;
  DWORD dwVidMemFree;
  DWORD dwMaxVisibleOverlays;
  DWORD dwCurrVisibleOverlays;
  DWORD dwNumFourCCCodes;
  DWORD dwAlignBoundarySrc;
  DWORD dwAlignSizeSrc;
  DWORD dwAlignBoundaryDest;
  DWORD dwAlignSizeDest;
  // The last of the 25 DWORDs that are always present; they end at byte 100, where dwRops begins.
  DWORD dwAlignStrideAlign;
  DWORD dwRops[DD_ROP_SPACE];
  // Stays the one-word form. DDSCAPS2 here would push every later member back by 12 bytes and
  // break the asserted size.
  DDSCAPS ddsCaps;
  DWORD dwMinOverlayStretch;
  DWORD dwMaxOverlayStretch;
  DWORD dwMinLiveVideoStretch;
  DWORD dwMaxLiveVideoStretch;
  DWORD dwMinHwCodecStretch;
  DWORD dwMaxHwCodecStretch;
  DWORD dwReserved1;
  DWORD dwReserved2;
  DWORD dwReserved3;
  // From here the record repeats one pattern for SVB, VSB, SSB and NLVB: capabilities, colour key
  // capabilities, effect capabilities and a raster operation table of DD_ROP_SPACE words.
  DWORD dwSVBCaps;
  DWORD dwSVBCKeyCaps;
  DWORD dwSVBFXCaps;
  DWORD dwSVBRops[DD_ROP_SPACE];
  DWORD dwVSBCaps;
  DWORD dwVSBCKeyCaps;
  DWORD dwVSBFXCaps;
  DWORD dwVSBRops[DD_ROP_SPACE];
  DWORD dwSSBCaps;
  DWORD dwSSBCKeyCaps;
  DWORD dwSSBFXCaps;
  DWORD dwSSBRops[DD_ROP_SPACE];
  DWORD dwMaxVideoPorts;
  DWORD dwCurrVideoPorts;
  DWORD dwSVBCaps2;
  DWORD dwNLVBCaps;
  DWORD dwNLVBCaps2;
  DWORD dwNLVBCKeyCaps;
  DWORD dwNLVBFXCaps;
  DWORD dwNLVBRops[DD_ROP_SPACE];
};
static_assert(sizeof(DDCAPS) == 364);
// Holds the boundary between the part that is always there and the part a shorter record may lack.
static_assert(offsetof(DDCAPS, dwRops) == 100);
using LPDDCAPS = DDCAPS*;

// Named early because DDBLTFX and the enumeration callbacks hold pointers to it before it is
// defined.
struct IDirectDrawSurface;

// Extra arguments of Blt. The flags given to Blt decide which members are read, so a colour fill
// needs just dwSize and dwFillColor.
struct DDBLTFX {
  DWORD dwSize;
  DWORD dwDDFX;
  DWORD dwROP;
  DWORD dwDDROP;
  DWORD dwRotationAngle;
  DWORD dwZBufferOpCode;
  DWORD dwZBufferLow;
  DWORD dwZBufferHigh;
  DWORD dwZBufferBaseDest;
  DWORD dwZDestConstBitDepth;
  // A constant or a surface, never both; which one is meant follows from the flags of the call, as
  // nothing in the record says so.
  union {
    DWORD dwZDestConst;
    IDirectDrawSurface* lpDDSZBufferDest;
  };
  DWORD dwZSrcConstBitDepth;
  union {
    DWORD dwZSrcConst;
    IDirectDrawSurface* lpDDSZBufferSrc;
  };
  DWORD dwAlphaEdgeBlendBitDepth;
  DWORD dwAlphaEdgeBlend;
  DWORD dwReserved;
  DWORD dwAlphaDestConstBitDepth;
  union {
    DWORD dwAlphaDestConst;
    IDirectDrawSurface* lpDDSAlphaDest;
  };
  DWORD dwAlphaSrcConstBitDepth;
  union {
    DWORD dwAlphaSrcConst;
    IDirectDrawSurface* lpDDSAlphaSrc;
  };
  // The fill value is a raw pixel in the destination's own format, not a COLORREF: red is 0xF800
  // on a 5-6-5 surface, and on an 8-bit one the value is a palette index. Storing it sets only the
  // first four bytes of the union, so lpDDSPattern must not be read afterwards.
  union {
    DWORD dwFillColor;
    DWORD dwFillDepth;
    DWORD dwFillPixel;
    IDirectDrawSurface* lpDDSPattern;
  };
  DDCOLORKEY ddckDestColorkey;
  DDCOLORKEY ddckSrcColorkey;
};
using LPDDBLTFX = DDBLTFX*;

using LPDDENUMMODESCALLBACK = HRESULT(CALLBACK*)(LPDDSURFACEDESC desc, LPVOID context);
using LPDDENUMSURFACESCALLBACK = HRESULT(CALLBACK*)(IDirectDrawSurface* surface, LPDDSURFACEDESC desc,
                                                    LPVOID context);

inline constexpr CLSID CLSID_DirectDraw{0xD7B70EE0, 0x4340, 0x11CF, {0xB0, 0x63, 0x00, 0x20, 0xAF, 0xC2, 0xCD, 0x35}};
inline constexpr IID IID_IDirectDraw{0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
// Asks for a separate interface: IDirectDraw2 does not derive from IDirectDraw here, so a pointer
// to one cannot simply be cast to the other.
inline constexpr IID IID_IDirectDraw2{0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
inline constexpr IID IID_IDirectDrawSurface{0x6C14DB81, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr IID IID_IDirectDrawSurface2{0x57805885, 0x6EEC, 0x11CF, {0x94, 0x41, 0xA8, 0x23, 0x03, 0xC1, 0x0E, 0x27}};
inline constexpr IID IID_IDirectDrawSurface3{0xDA044E00, 0x69B2, 0x11D0, {0xA1, 0xD5, 0x00, 0xAA, 0x00, 0xB8, 0xDF, 0xBB}};
inline constexpr IID IID_IDirectDrawSurface4{0x0B2B8630, 0xAD35, 0x11D0, {0x8E, 0xA6, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
inline constexpr IID IID_IDirectDrawPalette{0x6C14DB84, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr IID IID_IDirectDrawClipper{0x6C14DB85, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

// Only declared in this header. Pointers to it can be passed around, but no method, not even
// Release, can be called through it without a definition.
struct IDirectDrawClipper;

// As in the other interfaces here, the order of the methods is the binary contract: callers reach
// them by slot, with IUnknown's three first. Moving or inserting one redirects existing calls.
struct IDirectDrawPalette : IUnknown {
  virtual HRESULT GetCaps(LPDWORD caps) = 0;
  virtual HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, LPPALETTEENTRY entries) = 0;
  virtual HRESULT Initialize(struct IDirectDraw* ddraw, DWORD flags, LPPALETTEENTRY entries) = 0;
  // Replaces `count` entries from `start` on; `entries` points at the first new one, not at a
  // whole table.
  virtual HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries) = 0;
};
using LPDIRECTDRAWPALETTE = IDirectDrawPalette*;

// Declared at global scope ahead of the namespace, so that the type lists inside it refer to the
// global interfaces.
struct IDirectDrawSurface2;
struct IDirectDrawSurface4;
struct IDirectDraw;

namespace norv::ddraw_slots {

// The surface interfaces differ from version to version only in the types some slots take.
struct SurfaceTypes1 {
  using Surface = IDirectDrawSurface;
  using Caps = DDSCAPS;
  using Desc = DDSURFACEDESC;
  using EnumCallback = LPDDENUMSURFACESCALLBACK;
  using InitializeOwner = IDirectDraw;
  using UnlockArea = LPVOID;
};
// Differs from the first list in the surface type and in the enumeration callback, which is left
// untyped; a caller has to cast its function to fit.
struct SurfaceTypes2 {
  using Surface = IDirectDrawSurface2;
  using Caps = DDSCAPS;
  using Desc = DDSURFACEDESC;
  using EnumCallback = void*;
  using InitializeOwner = IDirectDraw;
  using UnlockArea = LPVOID;
};
// Changes more than the surface type: longer caps and description, any IUnknown as the owner in
// Initialize, and a rectangle in place of the memory pointer in Unlock.
struct SurfaceTypes4 {
  using Surface = IDirectDrawSurface4;
  using Caps = DDSCAPS2;
  using Desc = DDSURFACEDESC2;
  using EnumCallback = void*;
  using InitializeOwner = IUnknown;
  using UnlockArea = LPRECT;
};

// The slots every surface interface starts with, in order.
template <class Types>
struct SurfaceSlots : IUnknown {
  using Surface = typename Types::Surface;
  using Caps = typename Types::Caps;
  using Desc = typename Types::Desc;
  // The first of 33 slots that all versions share, slot 3 after IUnknown's three. A new version
  // may change parameter types through Types, but not the order.
  virtual HRESULT AddAttachedSurface(Surface* surface) = 0;
  virtual HRESULT AddOverlayDirtyRect(LPRECT rect) = 0;
  // A null rectangle means the whole surface. When the two rectangles differ in size, the picture
  // is stretched to fit.
  virtual HRESULT Blt(LPRECT dest_rect, Surface* source, LPRECT source_rect, DWORD flags, LPDDBLTFX fx) = 0;
  virtual HRESULT BltBatch(void* batch, DWORD count, DWORD flags) = 0;
  // Takes only a destination corner, so it cannot stretch, and DirectDraw does not clip it: the
  // source rectangle has to fit on the destination.
  virtual HRESULT BltFast(DWORD x, DWORD y, Surface* source, LPRECT source_rect, DWORD flags) = 0;
  virtual HRESULT DeleteAttachedSurface(DWORD flags, Surface* surface) = 0;
  virtual HRESULT EnumAttachedSurfaces(LPVOID context, typename Types::EnumCallback callback) = 0;
  virtual HRESULT EnumOverlayZOrders(DWORD flags, LPVOID context, typename Types::EnumCallback callback) = 0;
  // Called on the front buffer; a null target takes the next buffer of the chain. The memory
  // changes places while the surface objects keep their roles, so a pointer to the back buffer
  // stays valid but a memory address from an earlier Lock does not.
  virtual HRESULT Flip(Surface* target, DWORD flags) = 0;
  // `caps` is an input that says which attached surface is wanted, for example DDSCAPS_BACKBUFFER.
  // The surface comes back with a reference that the caller releases.
  virtual HRESULT GetAttachedSurface(Caps* caps, Surface** surface) = 0;
  virtual HRESULT GetBltStatus(DWORD flags) = 0;
  virtual HRESULT GetCaps(Caps* caps) = 0;
  virtual HRESULT GetClipper(IDirectDrawClipper** clipper) = 0;
  virtual HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key) = 0;
  // In DirectDraw the surface counts as locked while the device context is out, so ReleaseDC must
  // follow before the next Lock, Blt or Flip.
  virtual HRESULT GetDC(HDC* dc) = 0;
  virtual HRESULT GetFlipStatus(DWORD flags) = 0;
  virtual HRESULT GetOverlayPosition(LPLONG x, LPLONG y) = 0;
  // Adds a reference to the palette it hands out; the caller releases it.
  virtual HRESULT GetPalette(IDirectDrawPalette** palette) = 0;
  virtual HRESULT GetPixelFormat(LPDDPIXELFORMAT format) = 0;
  virtual HRESULT GetSurfaceDesc(Desc* desc) = 0;
  virtual HRESULT Initialize(typename Types::InitializeOwner* ddraw, Desc* desc) = 0;
  // DD_OK means that the memory is still there; DDERR_SURFACELOST calls for Restore.
  virtual HRESULT IsLost() = 0;
  // Fills lpSurface and lPitch for direct access. With a rectangle, lpSurface points at its top
  // left corner; with null, at the start of the surface. Both are good only until the matching
  // Unlock.
  virtual HRESULT Lock(LPRECT rect, Desc* desc, DWORD flags, HANDLE event) = 0;
  virtual HRESULT ReleaseDC(HDC dc) = 0;
  virtual HRESULT Restore() = 0;
  virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
  virtual HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) = 0;
  virtual HRESULT SetOverlayPosition(LONG x, LONG y) = 0;
  virtual HRESULT SetPalette(IDirectDrawPalette* palette) = 0;
  // The argument has to match the Lock. The earlier versions take the pointer that Lock returned,
  // the fourth takes the rectangle; null stands for the whole surface.
  virtual HRESULT Unlock(typename Types::UnlockArea area) = 0;
  virtual HRESULT UpdateOverlay(LPRECT source_rect, Surface* dest, LPRECT dest_rect, DWORD flags, void* fx) = 0;
  virtual HRESULT UpdateOverlayDisplay(DWORD flags) = 0;
  virtual HRESULT UpdateOverlayZOrder(DWORD flags, Surface* reference) = 0;
};

// From the second interface on: the DirectDraw object behind the surface, and page locking.
template <class Types>
struct LaterSurfaceSlots : SurfaceSlots<Types> {
  // Slot 36, right after the shared ones. The first interface ends before it, so a caller needs a
  // later interface from QueryInterface to get here.
  virtual HRESULT GetDDInterface(LPVOID* ddraw) = 0;
  virtual HRESULT PageLock(DWORD flags) = 0;
  virtual HRESULT PageUnlock(DWORD flags) = 0;
};

}  // namespace norv::ddraw_slots

// A type of its own rather than an alias, because SurfaceTypes1 has to name it before it exists.
// The base class uses it only through pointers, which an incomplete type allows.
struct IDirectDrawSurface : norv::ddraw_slots::SurfaceSlots<norv::ddraw_slots::SurfaceTypes1> {};
using LPDIRECTDRAWSURFACE = IDirectDrawSurface*;

// The second and third surface interfaces: the first one's slots, then the DirectDraw object
// behind the surface, page locking and (third) setting the description.
struct IDirectDrawSurface2 : norv::ddraw_slots::LaterSurfaceSlots<norv::ddraw_slots::SurfaceTypes2> {};
// Inherits the slots typed for IDirectDrawSurface2. A third-version pointer can be passed wherever
// those take a surface, but GetAttachedSurface still hands back the second version's type.
struct IDirectDrawSurface3 : IDirectDrawSurface2 {
  // Slot 39, after the three later slots.
  virtual HRESULT SetSurfaceDesc(LPDDSURFACEDESC desc, DWORD flags) = 0;
};

// The fourth surface interface: longer descriptions and caps, private data and uniqueness.
struct IDirectDrawSurface4 : norv::ddraw_slots::LaterSurfaceSlots<norv::ddraw_slots::SurfaceTypes4> {
  virtual HRESULT SetSurfaceDesc(LPDDSURFACEDESC2 desc, DWORD flags) = 0;
  virtual HRESULT SetPrivateData(REFGUID tag, LPVOID data, DWORD size, DWORD flags) = 0;
  // `size` goes in as the room in the buffer and comes back as the length of the data.
  virtual HRESULT GetPrivateData(REFGUID tag, LPVOID data, LPDWORD size) = 0;
  virtual HRESULT FreePrivateData(REFGUID tag) = 0;
  // A program keeps this value and compares it later: a different one means that the surface may
  // have changed since.
  virtual HRESULT GetUniquenessValue(LPDWORD value) = 0;
  virtual HRESULT ChangeUniquenessValue() = 0;
};

// The usual order of calls is SetCooperativeLevel, SetDisplayMode, then CreateSurface;
// DDERR_NOCOOPERATIVELEVELSET is the answer to calls that come before the first of these.
struct IDirectDraw : IUnknown {
  virtual HRESULT Compact() = 0;
  virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) = 0;
  // With DDPCAPS_8BIT, `entries` must point at 256 records.
  virtual HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY entries, IDirectDrawPalette** palette,
                                IUnknown* outer) = 0;
  virtual HRESULT CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** surface, IUnknown* outer) = 0;
  // The copy shares the pixel memory of the source, so drawing on one shows in the other.
  virtual HRESULT DuplicateSurface(IDirectDrawSurface* source, IDirectDrawSurface** copy) = 0;
  virtual HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC filter, LPVOID context,
                                   LPDDENUMMODESCALLBACK callback) = 0;
  virtual HRESULT EnumSurfaces(DWORD flags, LPDDSURFACEDESC filter, LPVOID context,
                               LPDDENUMSURFACESCALLBACK callback) = 0;
  virtual HRESULT FlipToGDISurface() = 0;
  // Each record needs its dwSize set beforehand; a program that wants just one of them passes null
  // for the other.
  virtual HRESULT GetCaps(LPDDCAPS driver_caps, LPDDCAPS emulation_caps) = 0;
  virtual HRESULT GetDisplayMode(LPDDSURFACEDESC desc) = 0;
  virtual HRESULT GetFourCCCodes(LPDWORD count, LPDWORD codes) = 0;
  virtual HRESULT GetGDISurface(IDirectDrawSurface** surface) = 0;
  virtual HRESULT GetMonitorFrequency(LPDWORD frequency) = 0;
  virtual HRESULT GetScanLine(LPDWORD line) = 0;
  virtual HRESULT GetVerticalBlankStatus(LPBOOL in_blank) = 0;
  virtual HRESULT Initialize(GUID* driver) = 0;
  virtual HRESULT RestoreDisplayMode() = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits_per_pixel) = 0;
  virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;
};
using LPDIRECTDRAW = IDirectDraw*;

// Repeats the first interface instead of deriving from it, because SetDisplayMode takes two more
// parameters in the same slot, number 21. Deriving would add a second SetDisplayMode at the end
// and leave the old one in place. The other shared slots have to be kept equal in both by hand.
struct IDirectDraw2 : IUnknown {
  virtual HRESULT Compact() = 0;
  virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) = 0;
  virtual HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY entries, IDirectDrawPalette** palette,
                                IUnknown* outer) = 0;
  virtual HRESULT CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** surface, IUnknown* outer) = 0;
  virtual HRESULT DuplicateSurface(IDirectDrawSurface* source, IDirectDrawSurface** copy) = 0;
  virtual HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC filter, LPVOID context,
                                   LPDDENUMMODESCALLBACK callback) = 0;
  virtual HRESULT EnumSurfaces(DWORD flags, LPDDSURFACEDESC filter, LPVOID context,
                               LPDDENUMSURFACESCALLBACK callback) = 0;
  virtual HRESULT FlipToGDISurface() = 0;
  virtual HRESULT GetCaps(LPDDCAPS driver_caps, LPDDCAPS emulation_caps) = 0;
  virtual HRESULT GetDisplayMode(LPDDSURFACEDESC desc) = 0;
  virtual HRESULT GetFourCCCodes(LPDWORD count, LPDWORD codes) = 0;
  virtual HRESULT GetGDISurface(IDirectDrawSurface** surface) = 0;
  virtual HRESULT GetMonitorFrequency(LPDWORD frequency) = 0;
  virtual HRESULT GetScanLine(LPDWORD line) = 0;
  virtual HRESULT GetVerticalBlankStatus(LPBOOL in_blank) = 0;
  virtual HRESULT Initialize(GUID* driver) = 0;
  virtual HRESULT RestoreDisplayMode() = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  // A refresh rate of 0 leaves the choice to the driver, as the shorter form does.
  virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits_per_pixel, DWORD refresh_rate,
                                 DWORD flags) = 0;
  virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;
  // The one added slot, number 23; `caps` narrows the question to one kind of surface memory.
  virtual HRESULT GetAvailableVidMem(LPDDSCAPS caps, LPDWORD total, LPDWORD free) = 0;
};
using LPDIRECTDRAW2 = IDirectDraw2*;

// Creates the DirectDraw object of the (only) display; `driver` may be null. An object made by
// class identifier (CLSID_DirectDraw) needs Initialize first.
extern "C" HRESULT WINAPI DirectDrawCreate(GUID* driver, LPDIRECTDRAW* ddraw, IUnknown* outer);

using LPDDENUMCALLBACKA = BOOL(CALLBACK*)(GUID* guid, LPSTR description, LPSTR name, LPVOID context);
// Lists the one display as the primary driver (null GUID).
extern "C" HRESULT WINAPI DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context);
