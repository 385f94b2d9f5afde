// The version information dialog: what a support person asks for (the product build, the
// system, the display's colours, the memory figures and the versions of the capture system's
// modules loaded in the process).
#pragma once

#include <string>

#include "olecontrol/dialog.h"
#include "resourcelib/resource_library.h"
#include "win/sysinfo.h"

namespace fotrix {

class CVersionInfoDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 260;
  // `video_format` 1: the PAL build; anything else NTSC.
  CVersionInfoDlg(int video_format, CWnd* parent, ResourceLibrary* library)
      : CDialog(kTemplate, parent), video_format_(video_format), library_(library) {}
  ~CVersionInfoDlg() override;

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;

 private:
  void DeleteBoldFont();

  HFONT bold_font_ = nullptr;
  int video_format_;
  ResourceLibrary* library_;
};

// The dialog's lines, each as it shows them.
std::string OperatingSystemLine(const OSVERSIONINFOA& version);
std::string DisplayLine(ResourceLibrary* library, int bits_per_pixel);
std::string MemoryLine(ResourceLibrary* library, const MEMORYSTATUS& memory);
// One line a module for the host program and each of the capture system's modules loaded.
std::string ModuleList();
// "Fotrix 4.0 <PAL|NTSC> build <n>", the build read from the control's own version block.
std::string ProductLine(int video_format);

}  // namespace fotrix
