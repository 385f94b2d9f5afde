// The warning that the display shows too few colours for the control's pictures.
#pragma once

#include "olecontrol/dialog.h"

namespace fotrix {

class CColorDepthWarningDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 259;
  explicit CColorDepthWarningDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, 263, first_part);
    DDX_Text(dx, 264, second_part);
  }

  CString first_part;
  CString second_part;
};

// Whether the control warns of its display: the warning is not turned off ("Use16Colors" 0) and
// the screen has fewer than 8 bits a pixel.
bool DisplayNeedsColourWarning(DWORD use_16_colours);

}  // namespace fotrix
