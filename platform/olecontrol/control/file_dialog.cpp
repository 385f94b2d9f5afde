// The framework's common file dialog.
#include "olecontrol/file_dialog.h"

#include <cstring>

#include "olecontrol/module_state.h"

// Wraps the common open and save dialogs around one OPENFILENAMEA record held in the object. The
// constructor fills the record with pointers to the object's own buffers and strings, so the
// object must stay where it is while the record is in use. DoModal runs the dialog on that record,
// and the Get methods then cut the parts they return out of the path buffer.
CFileDialog::CFileDialog(BOOL open, const char* default_extension, const char* file_name, DWORD flags,
                         const char* filter, CWnd* parent)
    : m_bOpenFileDialog(open) {
  if (filter != nullptr) {
    filter_ = filter;
    // A '|'-separated filter becomes the record's zero-separated form, ended by two zeros.
    if (filter_.find('|') != std::string::npos) {
      for (char& c : filter_)
        if (c == '|') c = '\0';
    }
    // For example, "Text|*.txt" becomes "Text", zero, "*.txt", zero, zero. Both zeros must be in
    // place before the record takes c_str() below, since growing the string can move it.
    filter_.push_back('\0');
    filter_.push_back('\0');
  }
  if (default_extension != nullptr) default_extension_ = default_extension;
  if (file_name != nullptr) std::strncpy(file_, file_name, sizeof(file_) - 1);
  m_ofn.lStructSize = sizeof(OPENFILENAMEA);
  m_ofn.hwndOwner = parent != nullptr ? parent->m_hWnd : nullptr;
  m_ofn.hInstance = AfxGetResourceHandle();
  m_ofn.lpstrFilter = filter_.empty() ? nullptr : filter_.c_str();
  m_ofn.nFilterIndex = 1;
  m_ofn.lpstrFile = file_;
  m_ofn.nMaxFile = sizeof(file_);
  m_ofn.lpstrFileTitle = title_;
  m_ofn.nMaxFileTitle = sizeof(title_);
  m_ofn.lpstrDefExt = default_extension_.empty() ? nullptr : default_extension_.c_str();
  m_ofn.Flags = flags | OFN_EXPLORER;
}

INT_PTR CFileDialog::DoModal() {
  const BOOL chosen = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
  if (chosen) return IDOK;
  // A zero extended error means the user cancelled. Any other code means the dialog failed, which
  // is told apart by returning 0.
  return CommDlgExtendedError() == 0 ? IDCANCEL : 0;
}

CString CFileDialog::GetPathName() const {
  return CString(m_ofn.lpstrFile != nullptr ? std::string(m_ofn.lpstrFile, strnlen(m_ofn.lpstrFile, m_ofn.nMaxFile))
                                            : std::string());
}

CString CFileDialog::GetFileName() const {
  const std::string path = GetPathName().str();
  const std::size_t slash = path.find_last_of("\\/");
  return CString(slash == std::string::npos ? path : path.substr(slash + 1));
}

CString CFileDialog::GetFileExt() const {
  const std::string name = GetFileName().str();
  const std::size_t dot = name.rfind('.');
  return CString(dot == std::string::npos ? std::string() : name.substr(dot + 1));
}

CString CFileDialog::GetFileTitle() const {
  const std::string name = GetFileName().str();
  // Only the last dot counts: "a.tar.gz" has the title "a.tar" and the extension "gz".
  const std::size_t dot = name.rfind('.');
  return CString(dot == std::string::npos ? name : name.substr(0, dot));
}
