// The framework's small string: UTF-8 text with the operations the controls' code uses.
#pragma once

#include <string>
#include <string_view>

#include "win/oleauto.h"

class CString {
 public:
  CString() = default;
  CString(const char* text) : text_(text != nullptr ? text : "") {}
  CString(std::string text) : text_(std::move(text)) {}
  CString(std::string_view text) : text_(text) {}
  CString(char c, int count) : text_(count > 0 ? static_cast<std::size_t>(count) : 0, c) {}

  int GetLength() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  void Empty() { text_.clear(); }
  operator const char*() const { return text_.c_str(); }
  const std::string& str() const { return text_; }
  char GetAt(int index) const { return text_.at(static_cast<std::size_t>(index)); }

  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first, int count = -1) const;
  // The position of `what` from `start`, or -1.
  int Find(std::string_view what, int start = 0) const;
  int ReverseFind(char c) const;
  void MakeUpper();
  void MakeLower();
  // 0 when equal ignoring case; below or above 0 as the first differing character.
  int CompareNoCase(std::string_view other) const;
  // printf-style; the result replaces the text.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The string resource `id` of the current resource module; FALSE (text emptied) when missing.
  BOOL LoadString(UINT id);
  // A new BSTR of the text; the caller frees it.
  BSTR AllocSysString() const;

  CString& operator=(const char* text) {
    text_ = text != nullptr ? text : "";
    return *this;
  }
  CString& operator+=(std::string_view more) {
    text_ += more;
    return *this;
  }
  CString& operator+=(char c) {
    text_ += c;
    return *this;
  }
  friend CString operator+(const CString& a, std::string_view b) { return CString(a.text_ + std::string(b)); }
  friend bool operator==(const CString& a, std::string_view b) { return a.text_ == b; }
  friend bool operator==(const CString& a, const char* b) { return a.text_ == (b != nullptr ? b : ""); }
  friend bool operator==(const CString& a, const CString& b) { return a.text_ == b.text_; }

 private:
  std::string text_;
};
