// What the view draws over the picture: the preview of the picture that comes next, the info bar
// with the path and the size, and the button panel with its animations.
#include <cstdint>
#include <cstring>

#include "view/view_record.h"
#include "zxr/zxr_font.h"
#include "win/user.h"

namespace imageroamer {
namespace {

// The order must match the button constants that index these arrays and the on[] list in
// MakeButtonPanel; the labels also serve to restore the Print text after printing.
constexpr const char* kButtonLabels[kButtonCount] = {"Filter", "QuickView", "Preview", "Stream", "AutoZoom", "Print"};
// In pixels per step, added at every step. From speed 0, 72 steps out move a button 1 + 2 + ... +
// 72 = 2628 times its value, so even the slowest, at 0.05, goes about 131 pixels, past the panel's
// width of 128.
constexpr float kSlideAcceleration[kButtonCount] = {0.05f, 0.08f, 0.07f, 0.09f, 0.06f, 0.08f};
constexpr int kSlideSteps = 72;
constexpr int kToggleSteps = 16;
constexpr int kPreviewSlideSteps = 128;
// Must equal kPreviewSlideSteps times the step of 2 that OnViewButton passes, 128 * 2 = 256, or
// the preview would drift a little with each toggle.
constexpr LONG kPreviewDrop = 256;
constexpr DWORD kPrintingColour = 0x00808000;

// The buttons' speeds stay from one slide to the next for the life of the process.
float g_slide_speed[kButtonCount] = {};

// Carries a plain value, not an address, through the pointer parameter of CreateSprite; going
// through uintptr_t first makes the widening explicit.
BYTE* AsBits(DWORD value) { return reinterpret_cast<BYTE*>(static_cast<std::uintptr_t>(value)); }

// Without a font the width is 0, so the callers still get a usable layout.
LONG Measure(const PictureView& view, const char* text) {
  LONG width = 0;
  if (view.font != nullptr) view.raster->MeasureText(view.font, text, &width);
  return width;
}

// The three preview sprites where the vertical offset puts them.
void PlacePreview(PictureView& view) {
  // The frame is 8 wider than the picture and starts 4 to its left and above it, which leaves a
  // border of 4; the shadow lies 8 right of and below the frame.
  const LONG W = view.W, H = view.H, e = view.preview_e, g = view.preview_g, d = view.preview_offset;
  view.display->SetSpritePosition(view.preview_shadow, W - e - 20, H - g - 20 + d);
  view.display->SetSpritePosition(view.preview_frame, W - e - 28, H - g - 28 + d);
  view.display->SetSpritePositionF(view.preview_picture, float(W - e - 24) + 0.5f, float(H - g - 24 + d) + 0.5f);
}

void RedrawButtons(PictureView& view) { Redraw(view, view.button_panel); }

void SetButtonX(PictureView& view, int button, LONG x) {
  view.button_rects[std::size_t(button)].x = x;
  view.button_texts[std::size_t(button)].x = x + 4;
}

// Out and in are exact inverses: out changes the speed and then moves, in moves and then changes
// the speed back. A slide in therefore has to follow a slide out, whose negative speeds bring the
// buttons home.
void SlideButtons(PictureView& view, bool out) {
  float position[kButtonCount];
  // The half pixel absorbs the truncation to LONG. Button 0 at 16 starts from 16.5 and ends near
  // 147.9, stored as 147; the way back runs from 147.5 to about 16.1, which is 16 again.
  for (int i = 0; i < kButtonCount; ++i) position[i] = float(view.button_rects[std::size_t(i)].x) + 0.5f;
  for (int step = 0; step < kSlideSteps; ++step) {
    for (int i = kButtonCount - 1; i >= 0; --i) {
      if (out) {
        g_slide_speed[i] -= kSlideAcceleration[i];
        position[i] -= g_slide_speed[i];
      } else {
        position[i] += g_slide_speed[i];
        g_slide_speed[i] += kSlideAcceleration[i];
      }
      view.button_rects[std::size_t(i)].x = LONG(position[i]);
      view.button_texts[std::size_t(i)].x = LONG(position[i] + 4.0f);
    }
    RedrawButtons(view);
  }
}

}  // namespace

HRESULT MakePreview(PictureView& view) {
  const LONG W = view.W;
  view.preview_scale = W > 1280 ? 4 : W > 800 ? 3 : W > 320 ? 2 : 1;
  // A width of 1024 gives scale 3 and offset 0, or 256 with the preview off, so that the first
  // slide up ends at the shown position.
  view.preview_offset = (W > 1280 ? -4 : W > 800 ? 0 : W > 320 ? 4 : 8) + (view.preview ? 0 : kPreviewDrop);
  view.preview_e = kPreviewWidth * view.preview_scale;
  view.preview_g = kPreviewHeight * view.preview_scale;
  const LONG width = view.preview_e + 8, height = view.preview_g + 32;
  const auto scale = float(view.preview_scale);
  HRESULT hr = view.display->CreateSprite(&view.preview_shadow, kPreviewLayer, 0, 0, width, height, 1, 1,
                                          WMX_FORMAT_BLEND_COLOUR, AsBits(160), 0, WMX_SPRITE_HIDDEN);
  if (SUCCEEDED(hr))
    hr = view.display->CreateSprite(&view.preview_frame, kPreviewLayer, 0, 0, width, height, 1, 1, WMX_FORMAT_COLOUR,
                                    AsBits(0xF0F0F0F0), 0, WMX_SPRITE_HIDDEN);
  // No pixels until a picon comes: black.
  if (SUCCEEDED(hr))
    hr = view.display->CreateSprite(&view.preview_picture, kPreviewLayer, 0, 0, kPreviewWidth, kPreviewHeight, scale,
                                    scale, WMX_FORMAT_COLOUR, nullptr, 0, WMX_SPRITE_HIDDEN | WMX_SPRITE_SMOOTH);
  if (FAILED(hr)) return hr;
  // The sprites were created at 0, 0; this gives them their real places.
  PlacePreview(view);
  return S_OK;
}

// Leaves the preview black at its old size. The old source is read first, then detached from the
// sprite, and only then freed, so the sprite never points at freed pixels.
void ResetPreviewPicture(PictureView& view) {
  view.display->InvalidateSprite(view.preview_picture);
  WmxSpriteInfoEx info{};
  view.display->GetSpriteInfoEx(view.preview_picture, &info);
  const ZxrSurface empty{nullptr, WMX_FORMAT_COLOUR, 0, info.source.width, info.source.height};
  view.display->SetSpriteSource(view.preview_picture, &empty);
  if (info.source.format == ZXR_FORMAT_RGB24 && info.source.bits != nullptr) view.raster->FreeBuffer(info.source.bits);
}

void UpdatePreview(PictureView& view) {
  ResetPreviewPicture(view);
  WmxSprite* const parts[] = {view.preview_shadow, view.preview_frame, view.preview_picture};
  if (!view.preview) {
    // Hidden only after being invalidated, and below invalidated only after being shown, so that
    // each of these calls meets a visible sprite.
    for (WmxSprite* sprite : parts) view.display->InvalidateSprite(sprite);
    for (WmxSprite* sprite : parts) view.display->SetSpriteFlags(sprite, WMX_SPRITE_HIDDEN);
    return;
  }
  for (WmxSprite* sprite : parts) view.display->ClearSpriteFlags(sprite, WMX_SPRITE_HIDDEN);
  char following[MAX_PATH] = {};
  view.peek(following);
  ZxrSurface picon{nullptr, WMX_FORMAT_COLOUR, 0, kPreviewWidth, kPreviewHeight};
  // With the time 0 a picon in the cache file always stands, and a new one is kept for next time.
  if (following[0] != '\0' && SUCCEEDED(view.picons->GetPicon(following, 0, &picon, 0, 0)) && picon.bits != nullptr) {
    // Overwrites the picon's first row and, on the next line, its first column with 0.
    view.raster->Fill24(0, picon.bits, kPreviewWidth, 1, picon.stride);
    view.raster->Fill24(0, picon.bits, 1, kPreviewHeight, picon.stride);
    const ZxrSurface source{picon.bits, ZXR_FORMAT_RGB24, picon.stride, kPreviewWidth, kPreviewHeight};
    view.display->SetSpriteSource(view.preview_picture, &source);
  }
  // Runs whether or not a picon was found; in the latter case the sprite stays black from the
  // reset above.
  view.picons->CloseCache();
  for (WmxSprite* sprite : parts) view.display->InvalidateSprite(sprite);
}

// Moves the preview by 128 steps, up when the step is negative, and returns only when the slide is
// over.
void SlidePreview(PictureView& view, LONG step) {
  for (int i = 0; i < kPreviewSlideSteps; ++i) {
    // Both the old and the new place are invalidated, so that the strip just left is redrawn. The
    // picture lies wholly within the frame and needs no call of its own.
    view.display->InvalidateSprite(view.preview_shadow);
    view.display->InvalidateSprite(view.preview_frame);
    view.preview_offset += step;
    PlacePreview(view);
    view.display->InvalidateSprite(view.preview_shadow);
    view.display->InvalidateSprite(view.preview_frame);
    Redraw(view, nullptr);
  }
}

// Must run again whenever the size text is assigned, since the old c_str() pointer may no longer
// be valid.
void MeasureInfoBar(PictureView& view) {
  view.info_path.text = view.path;
  view.info_size.text = view.size_text.c_str();
  const LONG w1 = Measure(view, view.info_path.text);
  const LONG w2 = Measure(view, view.info_size.text);
  view.info_path.width = w1;
  view.info_size.width = w2;
  // The size normally ends 8 before the bar's right edge: W 800 and w2 60 give x 700. With a path
  // of 720 the sum does not fit (-20), and the size follows the path at 728.
  view.info_size.x = view.W - w1 - w2 - 40 < 0 ? w1 + 8 : view.W - w2 - 40;
}

HRESULT MakeInfoBar(PictureView& view) {
  BYTE characters[ZXR_CHARACTER_CODES] = {};
  view.raster->GetDefaultCharacterSet(characters);
  // A missing font does not fail the view; the texts then measure 0.
  if (FAILED(view.raster->CreateFont(&view.font, "Arial", 20, 75, 0xE0E0E0FF, characters))) view.font = nullptr;
  view.info_rect = {0, 0, view.W - 32, 22, 0x00000080};
  view.info_path = {4, 0, 0, 20, view.font, view.path};
  view.info_size = {0, 0, 0, 20, view.font, view.size_text.c_str()};
  MeasureInfoBar(view);
  view.info_entries = {{{ZXR_ELEMENT_BLEND_FILL, &view.info_rect},
                        {ZXR_ELEMENT_TEXT, &view.info_path},
                        {ZXR_ELEMENT_TEXT, &view.info_size}}};
  // The sprite gets the address of this list, which points on to records inside the view, so the
  // view must stay at one address while the sprite lives.
  view.info_list = {0, 0, DWORD(view.info_entries.size()), nullptr, view.info_entries.data()};
  const HRESULT hr =
      view.display->CreateSprite(&view.info_bar, kPanelLayer, 16, 16, view.W - 32, 22, 1, 1, WMX_FORMAT_ELEMENT,
                                 reinterpret_cast<BYTE*>(&view.info_list), 0, WMX_SPRITE_HIDDEN);
  if (FAILED(hr)) return hr;
  ShowInfoBar(view);
  return S_OK;
}

// Only marks the area; the change appears at the next Compose and Present.
void ShowInfoBar(PictureView& view) {
  if (view.info_bar_shown) {
    view.display->ClearSpriteFlags(view.info_bar, WMX_SPRITE_HIDDEN);
    view.display->InvalidateSprite(view.info_bar);
  } else {
    view.display->InvalidateSprite(view.info_bar);
    view.display->SetSpriteFlags(view.info_bar, WMX_SPRITE_HIDDEN);
  }
}

HRESULT MakeButtonPanel(PictureView& view) {
  for (int i = 0; i < kButtonCount; ++i) {
    const auto at = std::size_t(i);
    view.button_rects[at] = {16, kButtonPitch * i, 128, 22, kButtonOffColour};
    view.button_texts[at] = {20, kButtonPitch * i, Measure(view, kButtonLabels[i]), 20, view.font, kButtonLabels[i]};
    view.button_entries[2 * at] = {ZXR_ELEMENT_BLEND_FILL, &view.button_rects[at]};
    view.button_entries[2 * at + 1] = {ZXR_ELEMENT_TEXT, &view.button_texts[at]};
  }
  view.button_list = {0, 0, DWORD(view.button_entries.size()), nullptr, view.button_entries.data()};
  const bool on[] = {view.filter, view.quick_view, view.preview, view.stream, view.auto_zoom};
  // Buttons that are on move from x 16 to 0 here, before the sprite exists. Print is left out
  // because it has no lasting state, which requires it to be the last index.
  for (int i = 0; i < kPrintButton; ++i)
    if (on[i]) ToggleButtonLook(view, i);
  const HRESULT hr = view.display->CreateSprite(&view.button_panel, kPanelLayer, view.W - 144, 44, 128,
                                                kButtonPitch * kButtonCount, 1, 1, WMX_FORMAT_ELEMENT,
                                                reinterpret_cast<BYTE*>(&view.button_list), 0, WMX_SPRITE_HIDDEN);
  if (FAILED(hr)) return hr;
  if (view.button_panel_shown) {
    view.display->ClearSpriteFlags(view.button_panel, WMX_SPRITE_HIDDEN);
    view.display->InvalidateSprite(view.button_panel);
  } else {
    // Done even though the sprite is hidden: it sets the positions and speeds that the first slide
    // in will undo.
    SlideButtonsOut(view);
    view.display->InvalidateSprite(view.button_panel);
    view.display->SetSpriteFlags(view.button_panel, WMX_SPRITE_HIDDEN);
  }
  return S_OK;
}

void ShowButtonPanel(PictureView& view) {
  if (view.button_panel_shown) {
    view.display->ClearSpriteFlags(view.button_panel, WMX_SPRITE_HIDDEN);
    view.display->InvalidateSprite(view.button_panel);
    SlideButtonsIn(view);
  } else {
    // The sprite must stay visible until the slide has ended.
    SlideButtonsOut(view);
    view.display->InvalidateSprite(view.button_panel);
    view.display->SetSpriteFlags(view.button_panel, WMX_SPRITE_HIDDEN);
  }
}

void SlideButtonsOut(PictureView& view) { SlideButtons(view, true); }
void SlideButtonsIn(PictureView& view) { SlideButtons(view, false); }

void ToggleButtonLook(PictureView& view, int button) {
  ZxrFillRecord& rect = view.button_rects[std::size_t(button)];
  // The same XOR switches the look on and off. The colour it yields then picks the direction: 16
  // pixels left for on, 16 back for off.
  rect.colour ^= 0x80008000;
  const LONG step = rect.colour == kButtonOnColour ? -1 : 1;
  for (int i = 0; i < kToggleSteps; ++i) {
    SetButtonX(view, button, rect.x + step);
    // While the panel is being made there is nothing to draw yet.
    if (view.button_panel != nullptr) RedrawButtons(view);
  }
}

void OnViewButton(PictureView& view, int button) {
  ToggleButtonLook(view, button);
  RedrawButtons(view);
  switch (button) {
    case kFilterButton: {
      view.filter = !view.filter;
      WmxSpriteInfoEx info{};
      view.display->GetSpriteInfoEx(view.picture, &info);
      // At scale 1 the sprite's flag is left alone and only the option changes.
      if (info.scaleX != 1.0f) {
        view.display->ClearSpriteFlags(view.picture, WMX_SPRITE_SMOOTH);
        if (view.filter) view.display->SetSpriteFlags(view.picture, WMX_SPRITE_SMOOTH);
        view.display->InvalidateSprite(view.picture);
      }
      break;
    }
    case kQuickViewButton:
      view.quick_view = !view.quick_view;
      break;
    case kPreviewButton:
      view.preview = !view.preview;
      // Showing fills the sprites before they rise; hiding lets them sink first, because
      // UpdatePreview empties and hides them at once.
      if (view.preview) {
        UpdatePreview(view);
        SlidePreview(view, -2);
      } else {
        SlidePreview(view, 2);
        UpdatePreview(view);
      }
      break;
    case kStreamButton:
      // ToggleButtonLook has already run, so the colour holds the new state.
      if (view.button_rects[kStreamButton].colour == kButtonOnColour) {
        view.stream = true;
        SetTimer(view.window, kStreamTimer, kStreamPeriod, nullptr);
      } else {
        KillTimer(view.window, kStreamTimer);
        view.stream = false;
      }
      break;
    case kAutoZoomButton:
      view.auto_zoom = !view.auto_zoom;
      break;
    case kPrintButton: {
      ZxrFillRecord& rect = view.button_rects[kPrintButton];
      ZxrTextRecord& text = view.button_texts[kPrintButton];
      rect.colour ^= kPrintingColour;
      text.text = "Printing";
      text.width = Measure(view, text.text);
      RedrawButtons(view);
      WmxSpriteInfoEx info{};
      view.display->GetSpriteInfoEx(view.picture, &info);
      // The print dialog dispatches messages while it is open, so the slide-show timer is stopped
      // meanwhile. info.source refers to the sprite's own pixels, and view.stream stays set to
      // tell whether to restart.
      if (view.stream) KillTimer(view.window, kStreamTimer);
      PrintPicture(view.window, info.source);
      if (view.stream) SetTimer(view.window, kStreamTimer, kStreamPeriod, nullptr);
      text.text = kButtonLabels[kPrintButton];
      text.width = Measure(view, text.text);
      // The second XOR brings back the on colour, which ToggleButtonLook needs in order to move
      // the button back to its off place.
      rect.colour ^= kPrintingColour;
      ToggleButtonLook(view, kPrintButton);
      RedrawButtons(view);
      break;
    }
    default:
      break;
  }
}

// Calls nest: from 0, two hides give -2, and only the second show, which finds -1, brings the
// arrow back.
void HideViewCursor(PictureView& view) {
  if (view.cursor_count == 0) SetCursor(nullptr);
  --view.cursor_count;
}

void ShowViewCursor(PictureView& view) {
  if (view.cursor_count++ == -1) SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

}  // namespace imageroamer
