// The control's side of its snapshot pad: what the pad asks of the control, answered from the
// control's state, device, panel and saving.
#pragma once

#include "pad/snap_pad_site.h"

namespace fotrix {

class FotrixCtrl;

class ControlPadSite final : public SnapPadSite {
 public:
  explicit ControlPadSite(FotrixCtrl& control) : control_(control) {}
  ControlPadSite(const ControlPadSite&) = delete;
  ControlPadSite& operator=(const ControlPadSite&) = delete;

  int AskUser(const char* text, UINT style) override;
  bool IsAcquiring() override;
  void SetPadBusy(bool busy) override;
  void FillSnapRecord(SnapSettingsRecord& record) override;
  void GetMaxCrop(int& width, int& height) override;
  bool SaveRawFile(const std::string& path) override;
  void ShowAdjustPage() override;
  void ApplySnapRecord(const SnapSettingsRecord& record) override;
  void LoadRawBlock(std::span<const std::uint8_t> block) override;
  int SaveAs() override;
  bool HasSaveFormat() override;
  std::string SaveFileType() override;
  bool SavePictureAs(const std::string& name) override;

 private:
  FotrixCtrl& control_;
};

}  // namespace fotrix
