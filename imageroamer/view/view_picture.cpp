// The view's graphics objects and its picture: loading a file into the picture sprite (at once
// or on a slide-show thread), placing, fitting and panning it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pixvert/ids.h"
#include "pixvert/image.h"
#include "pixvert/pixel_format.h"
#include "rvx/rvx_ids.h"
#include "view/view_record.h"
#include "win/com.h"
#include "win/thread.h"
#include "win/user.h"
#include "win/wait.h"
#include "zxr/zxr_ids.h"

namespace imageroamer {
namespace {

// The application message by which a slide-show load reports that it has finished.
constexpr UINT kLoadedMessage = WM_APP + 0x108;

enum class Decode { ok, no_picture, no_buffer };

// Reads a picture file into a new top-down 24-bit raster buffer. Touches only the manager and
// the raster, so that a slide-show thread may run it.
Decode DecodePicture(PictureView& view, const char* path, DecodedPicture* out) {
  ctlkit::ComRef<IPixvertImage> image;
  if (FAILED(view.manager->LoadFile2(path, pixvert::PF_RGB24, image.put(), nullptr, nullptr)) || !image)
    return Decode::no_picture;
  SNorvBitMap* bitmap = nullptr;
  if (FAILED(image->GetSNorvBitMap(&bitmap)) || bitmap == nullptr || bitmap->header == nullptr ||
      bitmap->bits == nullptr || bitmap->header->biWidth <= 0 || bitmap->header->biHeight == 0)
    return Decode::no_picture;
  const LONG width = bitmap->header->biWidth;
  const LONG height = std::abs(bitmap->header->biHeight);
  const DWORD bottom_up = bitmap->header->biHeight > 0 ? 1 : 0;
  BYTE* bits = nullptr;
  if (FAILED(view.raster->CreateBuffer24(static_cast<const BYTE*>(bitmap->bits), &bits, (3 * width + 3) & ~3,
                                         width, height, nullptr, bottom_up)) ||
      bits == nullptr)
    return Decode::no_buffer;
  *out = {bits, width, height};
  return Decode::ok;
}

// The picture sprite without pixels, keeping its size; its old pixels are freed.
void EmptyPictureSprite(PictureView& view) {
  WmxSpriteInfoEx info{};
  view.display->GetSpriteInfoEx(view.picture, &info);
  const ZxrSurface empty{nullptr, WMX_FORMAT_COLOUR, 0, info.source.width, info.source.height};
  view.display->SetSpriteSource(view.picture, &empty);
  if (info.source.format == ZXR_FORMAT_RGB24 && info.source.bits != nullptr) view.raster->FreeBuffer(info.source.bits);
}

// Puts a decoded picture into the picture sprite, centred where the previous one was, or fitted.
void InstallPicture(PictureView& view, const DecodedPicture& picture) {
  WmxSpriteInfoEx before{};
  view.display->GetSpriteInfoEx(view.picture, &before);
  EmptyPictureSprite(view);
  view.display->InvalidateSprite(view.picture);
  const ZxrSurface source{picture.bits, ZXR_FORMAT_RGB24, 3 * picture.width, picture.width, picture.height};
  view.display->SetSpriteSource(view.picture, &source);
  // One pixel less than the picture each way, but never nothing.
  const LONG width = std::max<LONG>(picture.width - 1, 1);
  const LONG height = std::max<LONG>(picture.height - 1, 1);
  view.display->SetSpriteSize(view.picture, width, height);
  const float scale = before.scaleX;
  view.display->SetSpritePosition(
      view.picture, LONG((float(before.left + before.right) - float(width) * scale + 1.0f) * 0.5f),
      LONG((float(before.top + before.bottom) - float(height) * scale + 1.0f) * 0.5f));

  if (view.preview) UpdatePreview(view);
  char size[32];
  std::snprintf(size, sizeof size, "(%d,%d)", int(picture.width), int(picture.height));
  view.size_text = size;
  MeasureInfoBar(view);
  view.display->InvalidateSprite(view.info_bar);
  if (view.fit) {
    const float fitted = FitScale(view, width, height);
    view.display->SetSpritePosition(view.picture, (view.W - LONG(float(width) * fitted)) / 2,
                                    (view.H - LONG(float(height) * fitted)) / 2);
    view.display->SetSpriteScale(view.picture, fitted, fitted);
  }
  view.display->InvalidateSprite(view.picture);
}

DWORD WINAPI LoadThreadProc(LPVOID parameter) {
  auto& view = *static_cast<PictureView*>(parameter);
  const HRESULT com = CoInitialize(nullptr);
  DecodedPicture decoded;
  const Decode result = DecodePicture(view, view.load_path, &decoded);
  view.decoded = decoded;
  view.decode_failed = result != Decode::ok;
  view.decoded_empties = result == Decode::no_buffer;
  if (SUCCEEDED(com)) CoUninitialize();
  // The view's thread joins this one before it reads what was decoded.
  PostMessageA(view.window, kLoadedMessage, 0, 0);
  return 0;
}

}  // namespace

UINT LoadedMessage() { return kLoadedMessage; }

int CreateViewComponents(PictureView& view) {
  if (FAILED(CoCreateInstance(CLSID_ZXR, nullptr, CLSCTX_INPROC_SERVER, IID_IZXR, view.raster.put_void())) ||
      !view.raster)
    return -1;
  view.raster->Initialize();
  if (FAILED(CoCreateInstance(CLSID_WMX, nullptr, CLSCTX_INPROC_SERVER, IID_IWMX, view.display.put_void())) ||
      !view.display)
    return -1;
  if (FAILED(CoCreateInstance(CLSID_PiconCache, nullptr, CLSCTX_INPROC_SERVER, IID_IPiconCache,
                              view.picons.put_void())) ||
      !view.picons || FAILED(view.picons->Init()))
    return -1;
  RECT screen = view.screen;
  if (FAILED(view.display->Initialize(view.window, WMX_INIT_ACCEPTED, &screen, 1, view.W, view.H))) return -1;
  view.display_ready = true;
  if (FAILED(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager2,
                              view.manager.put_void())) ||
      !view.manager)
    return -1;
  return 0;
}

int LoadViewPicture(PictureView& view, const char* path) {
  view.loading = true;
  DecodedPicture decoded;
  const Decode result = DecodePicture(view, path, &decoded);
  if (result == Decode::no_buffer) EmptyPictureSprite(view);
  if (result == Decode::ok) InstallPicture(view, decoded);
  view.loading = false;
  return result == Decode::ok ? 0 : -1;
}

void StartLoadThread(PictureView& view) {
  // One load at a time: a tick that comes while one runs is skipped.
  if (view.loading.exchange(true)) return;
  std::memcpy(view.load_path, view.path, sizeof view.load_path);
  view.loader = CreateThread(nullptr, 0, &LoadThreadProc, &view, 0, &view.loader_id);
  if (view.loader == nullptr) view.loading = false;
}

void FinishLoadThread(PictureView& view) {
  if (view.loader == nullptr) return;
  WaitForSingleObject(view.loader, INFINITE);
  CloseHandle(view.loader);
  view.loader = nullptr;
}

void ShowDecodedPicture(PictureView& view) {
  const DecodedPicture decoded = std::exchange(view.decoded, {});
  // A failed slide-show load leaves the view open.
  if (!view.decode_failed) InstallPicture(view, decoded);
  else if (view.decoded_empties) EmptyPictureSprite(view);
  view.loading = false;
  view.display->Compose();
  view.display->Present();
}

float FitScale(const PictureView& view, LONG width, LONG height) {
  const float scale = std::min(float(view.W) / float(std::max<LONG>(width, 1)),
                               float(view.H) / float(std::max<LONG>(height, 1)));
  // Like the zoom: no smaller than half and no larger than the screen's width over 32.
  return std::min(std::max(scale, 0.5f), std::max(float(view.W / 32), 0.5f));
}

LONG ClampPictureX(const PictureView& view, LONG x) {
  WmxSpriteInfoEx info{};
  view.display->GetSpriteInfoEx(view.picture, &info);
  const LONG shown = LONG(float(info.width) * info.scaleX);
  return std::max(std::min(x, view.W - 32), 32 - shown);
}

LONG ClampPictureY(const PictureView& view, LONG y) {
  WmxSpriteInfoEx info{};
  view.display->GetSpriteInfoEx(view.picture, &info);
  const LONG shown = LONG(float(info.height) * info.scaleY);
  return std::max(std::min(y, view.H - 32), 32 - shown);
}

void PanPicture(PictureView& view, LONG dx, LONG dy) {
  if (GetKeyState(VK_CONTROL) < 0) {
    dx *= 10;
    dy *= 10;
  }
  WmxSpriteInfoEx info{};
  view.display->GetSpriteInfoEx(view.picture, &info);
  const LONG x = ClampPictureX(view, info.left + dx);
  const LONG y = ClampPictureY(view, info.top + dy);
  view.display->InvalidateSprite(view.picture);
  view.display->SetSpritePosition(view.picture, x, y);
  Redraw(view, view.picture);
}

void Redraw(PictureView& view, WmxSprite* sprite) {
  if (sprite != nullptr) view.display->InvalidateSprite(sprite);
  view.display->Compose();
  view.display->Present();
}

void ReleaseView(PictureView& view) {
  if (view.display) {
    if (view.preview_picture != nullptr) ResetPreviewPicture(view);
    if (view.picture != nullptr) EmptyPictureSprite(view);
  }
  if (view.decoded.bits != nullptr && view.raster) view.raster->FreeBuffer(view.decoded.bits);
  view.decoded = {};
  if (view.font != nullptr && view.raster) view.raster->FreeFont(view.font);
  view.font = nullptr;
  view.manager.reset();
  view.picons.reset();
  view.display.reset();
  view.raster.reset();
}

}  // namespace imageroamer
