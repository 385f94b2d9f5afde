// The power preview: the last snapshot reprocessed by a device object of the window's own at the
// window's size every time a colour value changes, progressively line by line while the
// thread's messages go on. The user draws the crop frame with eight handles that keep the
// window's shape, drags a magnified part of the picture in zoom mode, and sets a custom rotation
// with two markers.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "fotrixp/fotrix_device.h"
#include "olecontrol/wnd.h"

namespace fotrix {

// What the power preview needs of the capture control.
class PowerPreviewOwner {
 public:
  virtual ~PowerPreviewOwner() = default;
  // The control's RotateMode (4: a custom angle, drawn by the markers).
  virtual int RotateMode() = 0;
  // RotateRise and RotateRun from the markers.
  virtual void SetRotation(int rise, int run) = 0;
  // The control palette realised on a palette display, or null.
  virtual HPALETTE ControlPalette() = 0;
  // The module of cursor 253.
  virtual HINSTANCE Module() = 0;
  // When the snapshot pad is open and takes new snaps: the path of a new raw file (the pad then
  // counts the snap as its current one, its raw file saved); empty otherwise.
  virtual std::string NewRawFileForPad() = 0;
};

// The two marker points, shared by every power preview and the snap settings record.
struct RotationMarkerPoints {
  int x1 = 4, y1 = 82, x2 = 204, y2 = 82;
};
RotationMarkerPoints& SharedRotationMarkers();

// The crop handles' and markers' control ids.
enum : int {
  kHandleTopLeft = 101,
  kHandleTopRight = 102,
  kHandleBottomLeft = 103,
  kHandleBottomRight = 104,
  kHandleLeft = 105,
  kHandleTop = 106,
  kHandleBottom = 107,
  kHandleRight = 108,
  kFirstMarker = 109,
  kSecondMarker = 110,
};

// The crop rectangle after handle `id` was dragged so that its edges stand at `moved` (the
// handle's window rectangle in the preview, moved by the pointer): corners and edges keep the
// reference shape; outside zoom mode the new position is first limited to the reference size.
// The rectangle as it was when the limited position is where the handle already is.
RECT DragCropHandle(int id, const RECT& crop, const RECT& moved, SIZE reference, bool zoom_mode);
// A marker point limited to its track: y 4..152, x 4..204.
POINT ClampMarkerPoint(POINT point);

class CPowerPreviewWnd;

class CCropHandleWnd final : public CWnd {
 public:
  CCropHandleWnd(CPowerPreviewWnd& preview, int id) : preview_(preview), id_(id) {}
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;

 private:
  CPowerPreviewWnd& preview_;
  int id_;
  POINT press_{};
};

class CRotationMarkerWnd final : public CWnd {
 public:
  CRotationMarkerWnd(CPowerPreviewWnd& preview, int id) : preview_(preview), id_(id) {}
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;
  void Enable(BOOL enabled) {
    enabled_ = enabled;
    Invalidate();
  }

 private:
  CPowerPreviewWnd& preview_;
  int id_;
  BOOL enabled_ = TRUE;
  POINT press_{};
};

class CPowerPreviewWnd final : public CWnd {
 public:
  // Makes the device object of `device_class` answering IFotrixProcess; CoCreateInstance unless
  // given.
  using DeviceMaker = std::function<HRESULT(REFCLSID device_class, IFotrixProcess** device)>;

  // A hidden child of `parent` at `rect`.
  CPowerPreviewWnd(HWND parent, const RECT& rect, int video_format, PowerPreviewOwner* owner,
                   DeviceMaker make_device = {});
  ~CPowerPreviewWnd() override;

  void TakeRawData(const BYTE* block);
  void LoadRawData(const BYTE* block);
  void SetSaturation(int value) { SetValue(&IFotrixProcess::GetSaturation, &IFotrixProcess::SetSaturation, value); }
  void SetBrightness(int value) { SetValue(&IFotrixProcess::GetBrightness, &IFotrixProcess::SetBrightness, value); }
  void SetContrast(int value) { SetValue(&IFotrixProcess::GetContrast, &IFotrixProcess::SetContrast, value); }
  void SetGamma(int value) { SetValue(&IFotrixProcess::GetGamma, &IFotrixProcess::SetGamma, value); }
  void SetSharpness(int value) { SetValue(&IFotrixProcess::GetSharpness, &IFotrixProcess::SetSharpness, value); }
  void SetTint(int value) { SetValue(&IFotrixProcess::GetTint, &IFotrixProcess::SetTint, value); }
  void SetRed(int value) { SetValue(&IFotrixProcess::GetRed, &IFotrixProcess::SetRed, value); }
  void SetGreen(int value) { SetValue(&IFotrixProcess::GetGreen, &IFotrixProcess::SetGreen, value); }
  void SetBlue(int value) { SetValue(&IFotrixProcess::GetBlue, &IFotrixProcess::SetBlue, value); }
  void SetCropMode(BOOL on);
  void SetCropMargins(const RECT& margins);
  void GetCropMargins(RECT& margins) const;
  void SetOutputSize(const SIZE& size);
  void SetZoomMode(BOOL on);
  void Refresh();
  void ProcessAll();
  void ResetRotationMarkers();
  void ShowRotationMarkers(BOOL show);
  void EnableRotationMarkers(BOOL enable);
  // Suspends (FALSE) or resumes refreshing; set by TakeRawData.
  void SetUpdate(BOOL update) { update_ = update; }
  BOOL update() const { return update_; }

  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;

  // ---- State, for the handles, the markers and tests ------------------------------------
  const RECT& crop() const { return crop_; }
  void SetCrop(const RECT& crop) { crop_ = crop; }
  POINT scroll() const { return {scroll_x_, scroll_y_}; }
  BOOL zoom_mode() const { return zoom_mode_; }
  BOOL crop_mode() const { return crop_mode_; }
  BOOL running() const { return running_; }
  SIZE reference() const { return {reference_width_, reference_height_}; }
  SIZE image_size() const { return {image_width_, image_height_}; }
  SIZE canvas() const { return {canvas_width_, canvas_height_}; }
  IFotrixProcess* device() const { return device_; }
  HWND Child(int id) const { return GetDlgItem(id); }

  // Used by the handles and markers.
  void ShowHandles(BOOL show);
  void PlaceHandles();
  void ApplyHandleDrag(int id, const RECT& moved);
  void MoveMarker(int id, POINT point);
  void MoveMarkers();

 private:
  using Getter = HRESULT (IFotrixProcess::*)(int*);
  using Setter = HRESULT (IFotrixProcess::*)(int);
  void SetValue(Getter get, Setter set, int value);
  void CreateDevice();
  void AllocImage();
  void FreeImage();
  BOOL ProcessNextLine();
  void ScrollBy(int dx, int dy);
  void Paint(HDC dc);
  void DrawCropFrame(HDC dc);
  void DrawRotationLine(HDC dc);
  LRESULT OnPaletteMessage(UINT msg, WPARAM wparam);
  LRESULT OnMouse(UINT msg, POINT point);
  BOOL OnSetCursor(LPARAM lparam);

  BOOL zoom_mode_ = FALSE;
  int current_line_ = 0;
  int stop_line_ = 0;
  BOOL running_ = FALSE;
  int image_width_ = 0, image_height_ = 0;
  int scroll_x_ = 0, scroll_y_ = 0;
  RECT crop_{};
  BOOL crop_mode_ = FALSE;
  BOOL update_ = FALSE;
  POINT rotation_line_[2]{};
  IFotrixProcess* device_ = nullptr;
  PowerPreviewOwner* owner_;
  int video_format_;
  int reference_width_ = 0, reference_height_ = 0;
  int canvas_width_ = 640, canvas_height_ = 480;
  HGLOBAL image_ = nullptr;
  unsigned short max_crop_width_ = 0, max_crop_height_ = 0;
  int anchor_x_ = 0, anchor_y_ = 0;
  DeviceMaker make_device_;
  std::unique_ptr<CCropHandleWnd> handles_[8];
  std::unique_ptr<CRotationMarkerWnd> markers_[2];
};

}  // namespace fotrix
