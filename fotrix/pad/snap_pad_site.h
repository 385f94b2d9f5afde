// What the snapshot pad asks of the control it belongs to. The control implements it; the pad
// never reaches the control's panel, device or saving in any other way.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "pad/snap_record.h"
#include "win/types.h"

namespace fotrix {

class SnapPadSite {
 public:
  // A question box over the control (message box style bits); the answer's button number, 2
  // for Cancel.
  virtual int AskUser(const char* text, UINT style) = 0;
  // True while the device is acquiring a snap: reopening waits for it to end.
  virtual bool IsAcquiring() = 0;
  // The pad works (or stops working): the control greys out what must not run meanwhile.
  virtual void SetPadBusy(bool busy) = 0;

  // The settings the control's picture was made with, and the device's largest crop.
  virtual void FillSnapRecord(SnapSettingsRecord& record) = 0;
  virtual void GetMaxCrop(int& width, int& height) = 0;
  // The device saves the raw frame it holds as a raw frame file.
  virtual bool SaveRawFile(const std::string& path) = 0;

  // Reopening: the panel shows its adjust page, the record's settings are applied, and the raw
  // frame (header and lines, kept by the caller) is processed again. The picture comes back
  // through the control's picture handler, which files it with the pad.
  virtual void ShowAdjustPage() = 0;
  virtual void ApplySnapRecord(const SnapSettingsRecord& record) = 0;
  virtual void LoadRawBlock(std::span<const std::uint8_t> block) = 0;

  // Save As of the current picture: 0 saved, 1 cancelled, anything else failed.
  virtual int SaveAs() = 0;
  // Quick saving: whether a save format is chosen, its file type ("BMP", ...), and saving the
  // current picture under `name` in it.
  virtual bool HasSaveFormat() = 0;
  virtual std::string SaveFileType() = 0;
  virtual bool SavePictureAs(const std::string& name) = 0;

 protected:
  ~SnapPadSite() = default;
};

}  // namespace fotrix
