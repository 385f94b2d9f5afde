// PictureView: a picture viewer window drawn through the graphics library's window display.
// The picture is a scaled sprite that a left-button drag pans and a right-button drag zooms;
// Fit and ActualSize place it; the cursor hides itself after a second without movement. Only
// one view exists in a process at a time: creating one registers the window class
// "Picture View" and Close unregisters it.
#pragma once

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "norv/owned_handle.h"
#include "pixvert/image.h"
#include "pixvert/manager.h"
#include "win/user.h"
#include "zxr/iwmx.h"
#include "zxr/izxr.h"
#include "zxr/zxr_font.h"

namespace pixoptions {

// Which fields of the create record count.
inline constexpr DWORD kViewRect = 0x01;
inline constexpr DWORD kViewParent = 0x02;
inline constexpr DWORD kViewStyle = 0x04;
inline constexpr DWORD kViewInsertAfter = 0x08;
inline constexpr DWORD kViewFileName = 0x10;
inline constexpr DWORD kViewPicture = 0x20;
inline constexpr DWORD kViewPictureObject = 0x40;
inline constexpr DWORD kViewOptionWord = 0x80;
inline constexpr DWORD kViewCallbacks = 0x100;
inline constexpr DWORD kViewBackground = 0x200;
inline constexpr DWORD kViewTextColour = 0x400;

// Bits of the option word.
inline constexpr DWORD kViewCaptions = 0x01;
inline constexpr DWORD kViewButtonStrip = 0x02;
inline constexpr DWORD kViewStream = 0x04;
inline constexpr DWORD kViewFilter = 0x08;
inline constexpr DWORD kViewNoEffect = 0x10;
inline constexpr DWORD kViewPreview = 0x20;
inline constexpr DWORD kViewAutoZoom = 0x40;
inline constexpr DWORD kViewQuickView = 0x80;

using PictureViewCallback = LONG (*)(char* buffer);

struct PictureViewCreateInfo {
  DWORD flags = 0;
  LONG x = 0, y = 0, width = 200, height = 140;
  HWND parent = nullptr;
  DWORD style = 0xCF0000;
  HWND insert_after = nullptr;
  const char* file_name = nullptr;
  IPixvertImage* picture = nullptr;
  IUnknown* picture_object = nullptr;
  DWORD* option_word = nullptr;
  PictureViewCallback next = nullptr;
  PictureViewCallback previous = nullptr;
  PictureViewCallback navigator = nullptr;
  DWORD background = 0;
  DWORD text_colour = 0xE0E0E0FF;
};

class PictureView {
 public:
  PictureView() = default;
  ~PictureView();
  PictureView(const PictureView&) = delete;
  PictureView& operator=(const PictureView&) = delete;

  HRESULT Create(const PictureViewCreateInfo* info);
  // Create, then the wait step inline (own_thread false) or on a thread of its own.
  HRESULT Start(const PictureViewCreateInfo* info, bool own_thread);
  // 0, or -1 when the picture cannot be copied (the old one stays).
  LONG SetPicture(IPixvertImage* picture);
  HRESULT SetPictureObject(IUnknown* object);
  LONG LoadFile();
  void Fit();
  void ActualSize();
  void Close();

  HWND window() const { return window_; }
  float scale() const { return scale_; }
  float x() const { return x_; }
  float y() const { return y_; }
  LONG client_width() const { return client_width_; }
  LONG client_height() const { return client_height_; }
  LONG picture_width() const { return picture_width_; }
  LONG picture_height() const { return picture_height_; }
  bool filter() const { return filter_; }
  bool quick_view() const { return quick_view_; }
  bool auto_zoom() const { return auto_zoom_; }
  bool cursor_hidden() const { return hide_count_ < 0; }
  // The picture's 24-bit rows (top-down, 3 x width bytes each), for printing.
  const BYTE* pixels() const { return pixels_; }

  // Prints the picture centred on the page at the largest scale that fits its printable area.
  HRESULT PrintTo(HDC printer) const;
  // Through the print dialog; a cancelled dialog prints nothing.
  void Print();

  // The button strip's buttons, top to bottom.
  enum Button { kFilter, kQuickView, kPreview, kStream, kAutoZoom, kPrint, kButtonCount };
  // A left click on the strip at a client point presses the button there; false when the point
  // is not on the strip.
  bool ClickStrip(POINT at);
  bool strip_shown() const { return strip_shown_; }
  bool navigator_shown() const { return preview_; }
  LONG navigator_drop() const { return navigator_drop_; }
  bool stream() const { return stream_; }
  const std::string& size_caption() const { return size_caption_; }
  // Each button's horizontal offset in the strip (0 at rest; the slide-out moves them right).
  float button_offset(int button) const { return offsets_[static_cast<std::size_t>(button)]; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void Place(float scale);
  void PlaceSprite();
  void Redraw();
  void HideCursor();
  void ShowCursorAgain();
  void OnMouseMove(POINT at);
  void OnButtonDown(POINT at, bool right);
  void OnButtonUp();
  void OnSize(LONG width, LONG height);
  void SetFiltering(bool on);
  // The strip, the captions and the navigator (picture_view_parts.cpp).
  HRESULT CreateParts(const PictureViewCreateInfo& info);
  void DeleteParts();
  void DrawStrip();
  void SlideStripOut();
  void PressAnimation(int button, bool down);
  void DrawCaptions();
  void RefreshNavigator();
  void SlideNavigator();
  void PlaceParts();
  bool OnNavigatorClick(POINT at, bool right);
  void NextInStream();
  static DWORD WINAPI LoadThread(LPVOID view);

  HWND window_ = nullptr;
  IZXR* raster_ = nullptr;
  IWMX* display_ = nullptr;
  IPixvertManager2* manager_ = nullptr;
  WmxSprite* background_ = nullptr;
  WmxSprite* picture_ = nullptr;
  BYTE* pixels_ = nullptr;
  LONG client_width_ = 0;
  LONG client_height_ = 0;
  LONG picture_width_ = 0;
  LONG picture_height_ = 0;
  float scale_ = 1.0f;
  float x_ = 0.0f;
  float y_ = 0.0f;
  std::string file_name_;
  bool filter_ = true;
  bool quick_view_ = true;
  bool auto_zoom_ = false;
  bool preview_ = false;
  bool stream_ = false;
  bool panning_ = false;
  bool zooming_ = false;
  bool zoom_armed_ = false;
  bool moving_ = false;
  bool placed_ = false;
  bool loading_ = false;
  bool com_started_ = false;
  int cursor_ticks_ = 0;
  int hide_count_ = 0;
  POINT down_{};
  POINT anchor_{};
  float down_x_ = 0.0f;
  float down_y_ = 0.0f;
  float down_scale_ = 1.0f;

  PictureViewCallback next_ = nullptr;
  PictureViewCallback previous_ = nullptr;
  PictureViewCallback navigator_ = nullptr;
  DWORD text_colour_ = 0xE0E0E0FF;
  DWORD background_colour_ = 0;
  ZxrFont* font_ = nullptr;
  bool captions_ = false;
  bool strip_shown_ = false;
  std::array<bool, kButtonCount> pressed_{};
  std::array<float, kButtonCount> offsets_{};
  std::array<const char*, kButtonCount> labels_{"Filter", "QuickView", "Preview", "Stream", "AutoZoom", "Print"};
  WmxSprite* strip_ = nullptr;
  std::vector<BYTE> strip_pixels_;
  WmxSprite* caption_ = nullptr;
  std::vector<BYTE> caption_pixels_;
  std::string size_caption_;
  WmxSprite* navigator_shadow_ = nullptr;
  WmxSprite* navigator_frame_ = nullptr;
  WmxSprite* navigator_thumbnail_ = nullptr;
  int navigator_scale_ = 1;
  // How far below its place the navigator sits: 0 shown, 256 out of sight.
  LONG navigator_drop_ = 256;
  // The slideshow's loads: one thread at a time; the picture it loaded is set on the window's
  // thread.
  norv::OwnedHandle load_thread_;
  std::atomic<bool> thread_loading_{false};
};

}  // namespace pixoptions
