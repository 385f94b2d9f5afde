// The picture view's parts over the picture: the button strip with its slides, the captions,
// the navigator, and the slideshow's loads on a thread of their own.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "object/release.h"
#include "pixvert/manager.h"
#include "view/picture_view.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/thread.h"
#include "win/user_constants.h"
#include "win/wait.h"

namespace pixoptions {
namespace {

constexpr int kNavigatorLayer = 3;
constexpr int kPartsLayer = 4;
constexpr LONG kStripWidth = 144;
constexpr LONG kStripRight = 144;
constexpr LONG kStripTop = 44;
constexpr LONG kButtonPitch = 26;
constexpr LONG kFaceWidth = 128;
constexpr LONG kFaceHeight = 22;
// 16 + 128 fills the 144-pixel strip exactly at rest, and the 16 pixels on the left are what a
// face moves into when pressed.
constexpr LONG kFaceLeft = 16;
constexpr DWORD kFaceUp = 0x000080;    // the face colours without their alpha
constexpr DWORD kFaceDown = 0x008080;
constexpr int kSlideFrames = 72;
constexpr int kPressSteps = 16;
constexpr LONG kCaptionTop = 16;
constexpr LONG kCaptionHeight = 22;
constexpr LONG kNavigatorDrop = 256;
constexpr int kNavigatorSlideSteps = 128;
constexpr UINT kLoadedMessage = WM_APP + 0x51;
// Each button's gain of speed per frame of the slide-out.
constexpr float kSlideSteps[PictureView::kButtonCount] = {0.05f, 0.08f, 0.07f, 0.09f, 0.06f, 0.08f};
// The speeds carry over from one view's slide to the next, as the process keeps them.
float g_slide_speeds[PictureView::kButtonCount] = {};

// `stride` is in bytes, the other measures in pixels. The rectangle is clipped to 0..limit on both
// axes, so a face may slide past the strip's edge: x = 76, width 128 and limit 144 paint columns
// 76 to 143.
void FillRect24(std::vector<BYTE>& pixels, LONG stride, LONG x, LONG y, LONG width, LONG height, LONG limit_x,
                LONG limit_y, DWORD rgb) {
  const BYTE pixel[3] = {static_cast<BYTE>(rgb & 0xFF), static_cast<BYTE>((rgb >> 8) & 0xFF),
                         static_cast<BYTE>((rgb >> 16) & 0xFF)};
  for (LONG row = std::max<LONG>(y, 0); row < std::min(y + height, limit_y); ++row)
    for (LONG column = std::max<LONG>(x, 0); column < std::min(x + width, limit_x); ++column)
      std::memcpy(pixels.data() + static_cast<std::size_t>(row * stride + 3 * column), pixel, 3);
}

DWORD Rgb(DWORD colour) { return colour & 0xFFFFFF; }

}  // namespace

// Needs the display, the raster, the client size and the view's option flags set beforehand. When
// a sprite cannot be made it returns at once, leaving those made so far in their members for
// DeleteParts to remove.
HRESULT PictureView::CreateParts(const PictureViewCreateInfo& info) {
  if ((info.flags & kViewCallbacks) != 0) {
    next_ = info.next;
    previous_ = info.previous;
    navigator_ = info.navigator;
  }
  if ((info.flags & kViewTextColour) != 0) text_colour_ = info.text_colour;
  background_colour_ = (info.flags & kViewBackground) != 0 ? info.background : 0;
  const bool with_word = (info.flags & kViewOptionWord) != 0 && info.option_word != nullptr;
  captions_ = with_word && (*info.option_word & kViewCaptions) != 0;
  strip_shown_ = with_word && (*info.option_word & kViewButtonStrip) != 0;
  // The font takes the text colour here, so the colour must be settled first. A missing font is
  // tolerated: the strip then shows faces without labels.
  if (FAILED(raster_->CreateFont(&font_, "Arial", 20, 75, text_colour_, nullptr))) font_ = nullptr;

  // 432 bytes by 156 rows. DrawStrip later rewrites this buffer and merely invalidates the sprite,
  // so the vector must not be reallocated while the sprite lives.
  strip_pixels_.assign(static_cast<std::size_t>(3 * kStripWidth * kButtonPitch * kButtonCount), 0);
  HRESULT hr = display_->CreateSprite(&strip_, kPartsLayer, client_width_ - kStripRight, kStripTop, kStripWidth,
                                      kButtonPitch * kButtonCount, 1.0f, 1.0f, ZXR_FORMAT_RGB24, strip_pixels_.data(),
                                      3 * kStripWidth, strip_shown_ ? 0 : WMX_SPRITE_HIDDEN);
  if (FAILED(hr)) return hr;
  pressed_ = {filter_, quick_view_, preview_, stream_, auto_zoom_, false};
  offsets_ = {};
  DrawStrip();

  const LONG caption_width = std::max<LONG>(client_width_ - 32, 1);
  caption_pixels_.assign(static_cast<std::size_t>(3 * caption_width * kCaptionHeight), 0);
  hr = display_->CreateSprite(&caption_, kPartsLayer, 16, kCaptionTop, caption_width, kCaptionHeight, 1.0f, 1.0f,
                              ZXR_FORMAT_RGB24, caption_pixels_.data(), 3 * caption_width,
                              captions_ ? 0 : WMX_SPRITE_HIDDEN);
  if (FAILED(hr)) return hr;

  navigator_drop_ = preview_ ? 0 : kNavigatorDrop;
  // The bounds are strict: a width of 1280 gives 3, 800 gives 2 and 320 gives 1. PlaceParts
  // indexes a four-entry table with the result, so it must stay within 1 to 4.
  navigator_scale_ = client_width_ > 1280 ? 4 : client_width_ > 800 ? 3 : client_width_ > 320 ? 2 : 1;
  const DWORD hidden = preview_ ? 0 : WMX_SPRITE_HIDDEN;
  const LONG width = 64 * navigator_scale_, height = 48 * navigator_scale_;
  // For the shadow and the frame the bits pointer carries a plain number, not an address. All
  // three sprites start at 0,0 until PlaceParts moves them.
  hr = display_->CreateSprite(&navigator_shadow_, kNavigatorLayer, 0, 0, width + 8, height + 8, 1.0f, 1.0f,
                              WMX_FORMAT_BLEND_COLOUR, reinterpret_cast<BYTE*>(std::uintptr_t{0xA0}), 0, hidden);
  if (SUCCEEDED(hr))
    hr = display_->CreateSprite(&navigator_frame_, kNavigatorLayer, 0, 0, width + 4, height + 4, 1.0f, 1.0f,
                                WMX_FORMAT_COLOUR, reinterpret_cast<BYTE*>(std::uintptr_t{0xF0F0F0}), 0, hidden);
  if (SUCCEEDED(hr))
    hr = display_->CreateSprite(&navigator_thumbnail_, kNavigatorLayer, 0, 0, width, height, 1.0f, 1.0f,
                                WMX_FORMAT_COLOUR, nullptr, 0, hidden | WMX_SPRITE_SMOOTH);
  if (FAILED(hr)) return hr;
  PlaceParts();
  if (!strip_shown_) SlideStripOut();
  return S_OK;
}

// Works after a partly failed CreateParts and when called twice, since it skips null members and
// clears the rest. It must run while display_ and raster_ are still alive.
void PictureView::DeleteParts() {
  if (display_ != nullptr)
    for (WmxSprite* sprite : {strip_, caption_, navigator_shadow_, navigator_frame_, navigator_thumbnail_})
      if (sprite != nullptr) display_->DeleteSprite(sprite);
  strip_ = caption_ = navigator_shadow_ = navigator_frame_ = navigator_thumbnail_ = nullptr;
  if (raster_ != nullptr && font_ != nullptr) raster_->FreeFont(font_);
  font_ = nullptr;
}

// Repaints the whole buffer each time, because the faces move between calls and would otherwise
// leave trails.
void PictureView::DrawStrip() {
  if (strip_ == nullptr) return;
  const LONG height = kButtonPitch * kButtonCount;
  FillRect24(strip_pixels_, 3 * kStripWidth, 0, 0, kStripWidth, height, kStripWidth, height, Rgb(background_colour_));
  const ZxrSurface surface{strip_pixels_.data(), ZXR_FORMAT_RGB24, 3 * kStripWidth, kStripWidth, height};
  for (int button = 0; button < kButtonCount; ++button) {
    const LONG left = kFaceLeft + static_cast<LONG>(offsets_[static_cast<std::size_t>(button)]);
    const LONG top = kButtonPitch * button;
    FillRect24(strip_pixels_, 3 * kStripWidth, left, top, kFaceWidth, kFaceHeight, kStripWidth, height,
               pressed_[static_cast<std::size_t>(button)] ? kFaceDown : kFaceUp);
    if (font_ != nullptr && left + 4 < kStripWidth)
      raster_->DrawText24(font_, labels_[static_cast<std::size_t>(button)], &surface, left + 4, top);
  }
  display_->InvalidateSprite(strip_);
}

void PictureView::SlideStripOut() {
  for (int frame = 0; frame < kSlideFrames; ++frame) {
    for (int button = 0; button < kButtonCount; ++button) {
      g_slide_speeds[button] += kSlideSteps[button];
      offsets_[static_cast<std::size_t>(button)] += g_slide_speeds[button];
    }
    DrawStrip();
    Redraw();
  }
  if (strip_ != nullptr) display_->SetSpriteFlags(strip_, WMX_SPRITE_HIDDEN);
}

// The state is stored first so that the first frame already has the new colour. Down moves the
// face 16 pixels left and up moves it 16 right, so a press and a release cancel out.
void PictureView::PressAnimation(int button, bool down) {
  pressed_[static_cast<std::size_t>(button)] = down;
  for (int step = 0; step < kPressSteps; ++step) {
    offsets_[static_cast<std::size_t>(button)] += down ? -1.0f : 1.0f;
    DrawStrip();
    Redraw();
  }
}

bool PictureView::ClickStrip(POINT at) {
  const LONG left = client_width_ - kStripRight;
  if (!strip_shown_ || at.x < left || at.x >= left + kStripWidth || at.y < kStripTop ||
      at.y >= kStripTop + kButtonPitch * kButtonCount)
    return false;
  // y = 100 gives (100 - 44) / 26 = 2, which is kPreview. The gap under a face counts as part of
  // that button.
  const int button = static_cast<int>((at.y - kStripTop) / kButtonPitch);
  const bool down = !pressed_[static_cast<std::size_t>(button)];
  switch (button) {
    case kFilter:
      filter_ = down;
      if (scale_ != 1.0f) SetFiltering(filter_);
      break;
    case kQuickView:
      quick_view_ = down;
      break;
    case kPreview:
      // SlideNavigator takes its direction from preview_, so the flag is set first.
      preview_ = down;
      SlideNavigator();
      break;
    case kStream:
      stream_ = down;
      if (stream_)
        SetTimer(window_, 1, 4000, nullptr);
      else
        KillTimer(window_, 1);
      break;
    case kAutoZoom:
      auto_zoom_ = down;
      break;
    default: {
      // Print stays down only while Print() runs. Each label change comes before an animation
      // because PressAnimation repaints the strip, and the early return skips the toggle below.
      labels_[kPrint] = "Printing";
      PressAnimation(button, true);
      Print();
      labels_[kPrint] = "Print";
      PressAnimation(button, false);
      return true;
    }
  }
  PressAnimation(button, down);
  return true;
}

void PictureView::DrawCaptions() {
  char size[32];
  std::snprintf(size, sizeof size, "(%d,%d)", static_cast<int>(picture_width_), static_cast<int>(picture_height_));
  size_caption_ = size;
  if (caption_ == nullptr) return;
  // Must match the width CreateParts sized caption_pixels_ with: the fill and the surface below
  // rely on the buffer holding 3 x width x 22 bytes.
  const LONG width = std::max<LONG>(client_width_ - 32, 1);
  FillRect24(caption_pixels_, 3 * width, 0, 0, width, kCaptionHeight, width, kCaptionHeight, Rgb(background_colour_));
  if (font_ == nullptr) return;
  const ZxrSurface surface{caption_pixels_.data(), ZXR_FORMAT_RGB24, 3 * width, width, kCaptionHeight};
  LONG name_width = 0, size_width = 0;
  raster_->MeasureText(font_, file_name_.c_str(), &name_width);
  raster_->MeasureText(font_, size_caption_.c_str(), &size_width);
  raster_->DrawText24(font_, file_name_.c_str(), &surface, 0, 0);
  // At the right edge when both fit across with room between them, else just after the name.
  const LONG size_x = name_width + size_width + 40 <= client_width_ ? client_width_ - size_width - 36 - 16
                                                                      : name_width + 8;
  // With a client width of 640, a name of 200 and a size text of 90, the sum 330 fits, so the text
  // starts at 640 - 90 - 52 = 498 in the sprite.
  raster_->DrawText24(font_, size_caption_.c_str(), &surface, size_x, 0);
  display_->InvalidateSprite(caption_);
}

// Works out the positions afresh from the client size and navigator_drop_, so it has to be called
// after either changes. The captions stay where they were created.
void PictureView::PlaceParts() {
  if (display_ == nullptr) return;
  // Each sprite is marked where it was and where it goes, for the display to repaint both.
  auto move = [this](WmxSprite* sprite, LONG x, LONG y) {
    if (sprite == nullptr) return;
    display_->InvalidateSprite(sprite);
    display_->SetSpritePosition(sprite, x, y);
    display_->InvalidateSprite(sprite);
  };
  move(strip_, client_width_ - kStripRight, kStripTop);
  const LONG width = 64 * navigator_scale_, height = 48 * navigator_scale_;
  const LONG lift[] = {8, 4, 0, -4};
  const LONG below = lift[navigator_scale_ - 1] + navigator_drop_;
  // A 1024 x 768 client at scale 3 puts the 192 x 144 navigator at 808, 600; a drop of 256 moves
  // its top to 856, below the window.
  const LONG left = client_width_ - 24 - width, top = client_height_ - 24 - height + below;
  move(navigator_thumbnail_, left, top);
  // The frame is 4 larger and shifted by -2, a border of 2 all round. The shadow is 8 larger and
  // shifted by +2, so it reaches 8 pixels beyond the frame at the right and bottom.
  move(navigator_frame_, left - 2, top - 2);
  move(navigator_shadow_, left + 2, top + 2);
}

// Slides the navigator in or out by 2-pixel steps, showing it before it comes in and hiding it
// once it is out.
void PictureView::SlideNavigator() {
  if (preview_) RefreshNavigator();
  for (int step = 0; step < kNavigatorSlideSteps; ++step) {
    navigator_drop_ = std::clamp<LONG>(navigator_drop_ + (preview_ ? -2 : 2), 0, kNavigatorDrop);
    PlaceParts();
    Redraw();
  }
  if (!preview_) RefreshNavigator();
}

void PictureView::RefreshNavigator() {
  if (navigator_thumbnail_ == nullptr) return;
  for (WmxSprite* sprite : {navigator_shadow_, navigator_frame_, navigator_thumbnail_}) {
    if (preview_)
      display_->ClearSpriteFlags(sprite, WMX_SPRITE_HIDDEN);
    else
      display_->SetSpriteFlags(sprite, WMX_SPRITE_HIDDEN);
  }
  if (preview_ && pixels_ != nullptr && picture_width_ > 0 && picture_height_ > 0) {
    const float width = 64.0f * navigator_scale_, height = 48.0f * navigator_scale_;
    // The smaller ratio keeps the proportions: 1000 x 500 into 128 x 96 gives min(0.128, 0.192),
    // so 128 x 64.
    const float scale = std::min(width / picture_width_, height / picture_height_);
    display_->SetSpriteBits(navigator_thumbnail_, ZXR_FORMAT_RGB24, pixels_, 3 * picture_width_);
    display_->SetSpriteSize(navigator_thumbnail_, picture_width_, picture_height_);
    display_->SetSpriteScale(navigator_thumbnail_, scale, scale);
    if (navigator_ != nullptr) {
      char name[260] = {};
      navigator_(name);
    }
  }
  PlaceParts();
  for (WmxSprite* sprite : {navigator_shadow_, navigator_frame_, navigator_thumbnail_}) display_->InvalidateSprite(sprite);
  Redraw();
}

bool PictureView::OnNavigatorClick(POINT at, bool right) {
  if (!preview_ || navigator_thumbnail_ == nullptr) return false;
  WmxSpriteInfo info{};
  if (FAILED(display_->GetSpriteInfo(navigator_thumbnail_, &info)) || at.x < info.left || at.x >= info.right ||
      at.y < info.top || at.y >= info.bottom)
    return false;
  std::array<char, MAX_PATH> name{};
  // At most 259 characters are copied, so the zero-filled array still ends in a null; a longer
  // name is cut.
  std::memcpy(name.data(), file_name_.c_str(), std::min(file_name_.size(), name.size() - 1));
  if (right) {
    if (previous_ != nullptr) previous_(name.data());
    RefreshNavigator();
    return true;
  }
  if (stream_) return true;
  if (next_ != nullptr) next_(name.data());
  // Without a callback the buffer still holds the old name, and the same file loads again.
  file_name_ = name.data();
  if (LoadFile() != 0) {
    DestroyWindow(window_);
    return true;
  }
  Fit();
  return true;
}

void PictureView::NextInStream() {
  if (thread_loading_.load()) return;  // the last load is still going
  std::array<char, MAX_PATH> name{};
  std::memcpy(name.data(), file_name_.c_str(), std::min(file_name_.size(), name.size() - 1));
  if (next_ != nullptr) next_(name.data());
  // Changed only once no slideshow load is under way, as LoadThread reads file_name_ without a
  // lock.
  file_name_ = name.data();
  // The last thread may have cleared the flag without having ended yet; waiting for it keeps to
  // one thread at a time.
  if (load_thread_.valid()) {
    WaitForSingleObject(load_thread_.get(), INFINITE);
    load_thread_.close();
  }
  // Set before the thread starts: a load that failed quickly would clear the flag, and setting it
  // afterwards would leave it stuck at true, so that no further picture loads.
  thread_loading_ = true;
  DWORD id = 0;
  load_thread_.reset(CreateThread(nullptr, 0, &PictureView::LoadThread, this, 0, &id));
  if (!load_thread_.valid()) {
    thread_loading_ = false;
    DestroyWindow(window_);
  }
}

// Loads the next picture and hands it to the window's thread, which sets it: the view's
// sprites and pixels are touched on that thread only.
DWORD WINAPI PictureView::LoadThread(LPVOID parameter) {
  auto* view = static_cast<PictureView*>(parameter);
  // COM is set up per thread, and CoUninitialize below may only pair with a call that succeeded.
  const HRESULT com = CoInitialize(nullptr);
  IPixvertManager2* manager = nullptr;
  IPixvertImage* picture = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager2,
                                 reinterpret_cast<void**>(&manager))) &&
      manager != nullptr) {
    if (FAILED(manager->LoadFile2(view->file_name_.c_str(), 0x400, &picture, nullptr, nullptr))) picture = nullptr;
    manager->Release();
  }
  // A posted picture belongs to whoever receives the message, who must release it. If there is no
  // picture or the post fails, the reference is dropped here, before CoUninitialize, and the flag
  // is cleared; after a successful post this thread leaves the flag set.
  if (picture == nullptr || !PostMessageA(view->window_, kLoadedMessage, 0, reinterpret_cast<LPARAM>(picture))) {
    ReleaseAndClear(picture);
    view->thread_loading_ = false;
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}

}  // namespace pixoptions
