// The dialogs of a camera that does not answer: pick another LPT port, or (through
// "Advanced...") type a port's I/O address. The device takes an address only when it is the base
// of a port it found, so a typed address cannot reach other hardware.
#pragma once

#include "fotrixp/fotrix_device.h"
#include "olecontrol/dialog.h"
#include "resourcelib/resource_library.h"

namespace fotrix {

class CPortAddressDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 255;
  CPortAddressDlg(CWnd* parent, ResourceLibrary* library) : CDialog(kTemplate, parent), library_(library) {}

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 258, text); }

  UINT address = 0x378;
  CString text;

 private:
  ResourceLibrary* library_;
};

class CHardwareNotFoundDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 251;
  // `device_port`: the owner's device, asked for its port count (may be null: no ports).
  CHardwareNotFoundDlg(IFotrixPort* device_port, CWnd* parent, ResourceLibrary* library)
      : CDialog(kTemplate, parent), device_port_(device_port), library_(library) {}

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 245, message); }

  // The answer after IDOK: an LPT number 1..n, 0 for no choice, or a typed I/O address.
  int port = 0;
  CString message;

 private:
  IFotrixPort* device_port_;
  ResourceLibrary* library_;
};

// The leading hexadecimal digits of `text` as a number; 0 when it starts with none.
UINT ReadHexAddress(const char* text);

}  // namespace fotrix
