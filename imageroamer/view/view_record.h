// The state of one full-screen picture view: what RunPictureView owns for the length of the call,
// reached from the window through GWL_USERDATA. Everything here is touched on the view's thread
// only, but for `loading` and the decoded picture a slide-show load hands back.
#pragma once

#include <array>
#include <atomic>
#include <string>

#include "ctlkit/com_ref.h"
#include "pixvert/manager.h"
#include "rvx/ipicon_cache.h"
#include "view/picture_view.h"
#include "win/types.h"
#include "zxr/iwmx.h"
#include "zxr/izxr.h"
#include "zxr/zxr_elements.h"

namespace imageroamer {

// The option bits, in and out.
inline constexpr DWORD kViewInfoBar = 0x01;
inline constexpr DWORD kViewButtonPanel = 0x02;
inline constexpr DWORD kViewStream = 0x04;
inline constexpr DWORD kViewFilter = 0x08;
inline constexpr DWORD kViewFit = 0x10;
inline constexpr DWORD kViewPreview = 0x20;
inline constexpr DWORD kViewAutoZoom = 0x40;
inline constexpr DWORD kViewQuickView = 0x80;

inline constexpr char kPictureViewClass[] = "Picture View";

// Display layers.
inline constexpr LONG kBackLayer = 0;
inline constexpr LONG kPictureLayer = 2;
inline constexpr LONG kPreviewLayer = 3;
inline constexpr LONG kPanelLayer = 4;

// Timers of the view window.
inline constexpr UINT_PTR kIdleTimer = 0;
inline constexpr UINT kIdleTick = 200;
inline constexpr UINT_PTR kStreamTimer = 1;
inline constexpr UINT kStreamPeriod = 4000;

// Buttons of the button panel, top to bottom.
enum ViewButton { kFilterButton, kQuickViewButton, kPreviewButton, kStreamButton, kAutoZoomButton, kPrintButton };
inline constexpr int kButtonCount = 6;
inline constexpr LONG kButtonPitch = 26;
inline constexpr DWORD kButtonOffColour = 0x80000080;
inline constexpr DWORD kButtonOnColour = 0x00008080;

// The preview's thumbnail size before its scale.
inline constexpr LONG kPreviewWidth = 64;
inline constexpr LONG kPreviewHeight = 48;

// A picture decoded by a slide-show load, waiting for the view's thread to show it.
struct DecodedPicture {
  BYTE* bits = nullptr;  // a raster buffer of 3 x width bytes a row, top row first
  LONG width = 0;
  LONG height = 0;
};

struct PictureView {
  HWND window = nullptr;
  RECT screen{};
  LONG W = 0;
  LONG H = 0;

  ctlkit::ComRef<IZXR> raster;
  ctlkit::ComRef<IWMX> display;
  ctlkit::ComRef<IPiconCache> picons;
  ctlkit::ComRef<IPixvertManager2> manager;

  WmxSprite* back = nullptr;
  WmxSprite* picture = nullptr;

  char path[MAX_PATH] = {};
  PathCallback next;
  PathCallback previous;
  PathCallback peek;

  bool left_drag = false;
  bool right_drag = false;
  bool info_bar_shown = false;
  bool button_panel_shown = false;
  bool fit = false;
  bool mouse_active = false;
  bool preview = false;
  bool stream = false;
  bool display_ready = false;
  bool auto_zoom = false;
  bool filter = false;
  bool quick_view = false;
  // Set while a picture is being loaded, on either thread: a second load is never started.
  std::atomic<bool> loading{false};

  POINT reference{};
  POINT press{};
  float press_x = 0;
  float press_y = 0;
  float press_scale = 1;

  HANDLE loader = nullptr;
  DWORD loader_id = 0;
  // What the running slide-show load decoded; taken on the view's thread when the load reports.
  char load_path[MAX_PATH] = {};
  DecodedPicture decoded;
  bool decode_failed = false;
  bool decoded_empties = false;  // the file was read but no buffer could be made for it

  int idle_ticks = 0;
  int cursor_count = 0;

  WmxSprite* preview_shadow = nullptr;
  WmxSprite* preview_frame = nullptr;
  WmxSprite* preview_picture = nullptr;
  LONG preview_scale = 1;
  LONG preview_e = kPreviewWidth;
  LONG preview_g = kPreviewHeight;
  LONG preview_offset = 0;  // how far below its place the preview lies (256 more while it is off)

  std::string size_text;
  ZxrFont* font = nullptr;

  ZxrFillRecord info_rect{};
  ZxrTextRecord info_path{};
  ZxrTextRecord info_size{};
  std::array<ZxrElementEntry, 3> info_entries{};
  ZxrElementList info_list{};
  WmxSprite* info_bar = nullptr;

  std::array<ZxrFillRecord, kButtonCount> button_rects{};
  std::array<ZxrTextRecord, kButtonCount> button_texts{};
  std::array<ZxrElementEntry, 2 * kButtonCount> button_entries{};
  ZxrElementList button_list{};
  WmxSprite* button_panel = nullptr;
};

// Components and pictures (view_picture.cpp).
int CreateViewComponents(PictureView& view);
int LoadViewPicture(PictureView& view, const char* path);
void ReleaseView(PictureView& view);
void StartLoadThread(PictureView& view);
// The message a slide-show load posts to the view window when it has finished.
UINT LoadedMessage();
void FinishLoadThread(PictureView& view);
void ShowDecodedPicture(PictureView& view);
void PanPicture(PictureView& view, LONG dx, LONG dy);
LONG ClampPictureX(const PictureView& view, LONG x);
LONG ClampPictureY(const PictureView& view, LONG y);
float FitScale(const PictureView& view, LONG width, LONG height);
void Redraw(PictureView& view, WmxSprite* sprite);

// Preview, info bar and button panel (view_panels.cpp).
HRESULT MakePreview(PictureView& view);
void UpdatePreview(PictureView& view);
void ResetPreviewPicture(PictureView& view);
void SlidePreview(PictureView& view, LONG step);
HRESULT MakeInfoBar(PictureView& view);
void ShowInfoBar(PictureView& view);
void MeasureInfoBar(PictureView& view);
HRESULT MakeButtonPanel(PictureView& view);
void ShowButtonPanel(PictureView& view);
void SlideButtonsOut(PictureView& view);
void SlideButtonsIn(PictureView& view);
void ToggleButtonLook(PictureView& view, int button);
void OnViewButton(PictureView& view, int button);
void HideViewCursor(PictureView& view);
void ShowViewCursor(PictureView& view);

// Printing (view_print.cpp).
void PrintPicture(HWND owner, const ZxrSurface& source);
void PrintPictureRows(HDC printer, const ZxrSurface& source);

// The window procedure (picture_view.cpp).
LRESULT PictureViewWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace imageroamer
