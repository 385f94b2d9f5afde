// The framework's dialogs: a dialog object over a template of the current resource module (or
// one in memory), run modally (DoModal) or made as a child (Create), whose controls are exchanged
// with members in DoDataExchange through DDX_ functions and checked by DDV_ functions. A value
// that fails a check shows the standard message, puts the focus on its control and keeps the
// dialog open.
#pragma once

#include <string>

#include "olecontrol/cstring.h"
#include "olecontrol/wnd.h"
#include "win/user_dialog.h"

class CDataExchange;

class CDialog : public CWnd {
 public:
  // `template_id`: a dialog resource of the current resource module.
  explicit CDialog(UINT template_id, CWnd* parent = nullptr);
  // A template in memory (kept by the caller while the dialog runs).
  explicit CDialog(LPCDLGTEMPLATEA memory_template, CWnd* parent = nullptr);

  // Runs the dialog modally, owned by the parent's window or, without one, by the thread's
  // active window; the dialog opens centred on its owner (on the screen without one), whole on
  // the screen, unless it placed itself while it was initialised.
  virtual INT_PTR DoModal();
  // A modeless dialog (a child page when its template says so) in `parent`.
  BOOL Create(HWND parent);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // WM_COMMAND of a control other than OK and Cancel; TRUE when handled.
  virtual BOOL OnCommand(WPARAM wparam, LPARAM lparam);
  void EndDialog(int result);

  // save: controls to members (FALSE when a check failed); otherwise members to controls.
  BOOL UpdateData(BOOL save = TRUE);
  virtual void DoDataExchange(CDataExchange* dx) { (void)dx; }

  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;

 protected:
  UINT template_id_ = 0;
  LPCDLGTEMPLATEA memory_template_ = nullptr;
  CWnd* parent_ = nullptr;

 private:
  void CentreOnOwner();

  bool modal_ = false;
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
};

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL save) : m_pDlgWnd(dialog), m_bSaveAndValidate(save) {}

  // The control `id` of the dialog, remembered as the one a failing check gives the focus to.
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Ends the exchange: the last prepared control gets the focus.
  [[noreturn]] void Fail();

  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
  HWND m_hWndLastControl = nullptr;
  bool m_bEditLastControl = false;
};

// Thrown by CDataExchange::Fail and caught by UpdateData.
struct DataExchangeFailure {};

// Text of an edit (or any control) as an integer (a failure shows "Please enter an integer."),
// an unsigned integer, or text.
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, SHORT& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, CString& value);
// A check box's state (0, 1, 2).
void DDX_Check(CDataExchange* dx, int id, int& value);
// The selected index of a combo box (-1: none).
void DDX_CBIndex(CDataExchange* dx, int id, int& value);
// The selected index of a list box (-1: none).
void DDX_LBIndex(CDataExchange* dx, int id, int& value);
// A group of radio buttons that starts at `id` (the first button, WS_GROUP) and runs to the next
// control with WS_GROUP: the index of the checked one (-1: none).
void DDX_Radio(CDataExchange* dx, int id, int& value);
// The text of a combo box: saving reads the edit part (or the selected item); loading selects the
// item starting with the text, or sets the edit part.
void DDX_CBString(CDataExchange* dx, int id, CString& value);

// Range checks when saving, with the standard message "Please enter an integer between MIN and MAX."
void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minimum, UINT maximum);
void DDV_MaxChars(CDataExchange* dx, const CString& value, int count);

// The framework's message box on the current window.
int AfxMessageBox(const std::string& text, UINT type = MB_OK);
