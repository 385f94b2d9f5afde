// The framework's common file dialog: the open or save dialog of the layer with its record
// (m_ofn) ready to adjust before DoModal: a hook procedure and a child template (the control
// module's) are set there as with the system call. The filter may separate its parts with '|'.
#pragma once

#include <string>

#include "olecontrol/cstring.h"
#include "olecontrol/wnd.h"
#include "win/commdlg.h"

class CFileDialog {
 public:
  CFileDialog(BOOL open, const char* default_extension = nullptr, const char* file_name = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
              CWnd* parent = nullptr);
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;
  virtual ~CFileDialog() = default;

  // IDOK, IDCANCEL, or 0 when the dialog failed.
  virtual INT_PTR DoModal();
  // The chosen path, from the record's file buffer (a derived dialog may give it its own).
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;

  OPENFILENAMEA m_ofn{};
  BOOL m_bOpenFileDialog;

 private:
  std::string filter_;
  std::string default_extension_;
  char file_[MAX_PATH] = {};
  char title_[MAX_PATH] = {};
};
