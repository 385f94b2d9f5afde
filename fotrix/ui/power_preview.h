// What the capture UI asks of the adjust page's power preview: the window beside label 43 that
// shows the last raw snap processed with the pending settings, with crop and zoom frames.
#pragma once

#include "win/types.h"

namespace fotrix {

class PowerPreview {
 public:
  virtual ~PowerPreview() = default;
  virtual HWND Window() const = 0;
  virtual void SetOutputSize(int width, int height) = 0;
  virtual void SetCropMargins(int left, int top, int right, int bottom) = 0;
  virtual void GetCropMargins(int* left, int* top, int* right, int* bottom) = 0;
  virtual void SetCropMode(bool on) = 0;
  virtual void SetZoomMode(bool on) = 0;
  // The nine colour values by row of the adjust page (saturation, brightness, contrast, gamma,
  // sharpness, tint, red, green, blue).
  virtual void SetColourValue(int row, int value) = 0;
  // Whether a change processes the picture again at once.
  virtual bool UpdateFlag() const = 0;
  virtual void SetUpdateFlag(bool on) = 0;
  // The device copies the block; the caller keeps its own. Null leaves no picture.
  virtual void TakeRawData(HGLOBAL block) = 0;
  virtual void LoadRawData(HGLOBAL block) = 0;
  virtual void ShowRotationMarkers(bool on) = 0;
  virtual void EnableRotationMarkers(bool on) = 0;
  virtual void ResetRotationMarkers() = 0;
  virtual void Refresh() = 0;
  virtual void ProcessAll() = 0;
};

}  // namespace fotrix
