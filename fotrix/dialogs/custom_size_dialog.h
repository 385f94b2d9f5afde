// The custom picture size dialog: any output width and height, optionally kept at the video
// frame's 4:3 shape while typing. The caller presets the members and reads them after IDOK.
#pragma once

#include "olecontrol/dialog.h"
#include "resourcelib/resource_library.h"

namespace fotrix {

class CCustomSizeDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 213;
  // `owner` is kept for the caller; `library` gives the dialog's texts (may be null).
  CCustomSizeDlg(CWnd* owner, ResourceLibrary* library);

  BOOL OnInitDialog() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  void DoDataExchange(CDataExchange* dx) override;

  CWnd* owner = nullptr;
  int keep_aspect = TRUE;
  UINT height = 480;
  UINT width = 640;

 private:
  // The other edit follows a typed value; keep_aspect is cleared while it is written, so that its
  // own change notification does not echo back.
  void FollowTyped(int typed_id, UINT& typed, int other_id, UINT& other, int numerator, int denominator);

  ResourceLibrary* library_;
  struct Preset {
    int keep_aspect;
    UINT height, width;
  } preset_{};
};

}  // namespace fotrix
