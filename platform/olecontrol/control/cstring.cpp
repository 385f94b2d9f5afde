// The framework string's operations that are more than a line.
#include "olecontrol/cstring.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "olecontrol/dispatch_error.h"
#include "olecontrol/module_state.h"
#include "win/resource.h"

// Cuts, searches, recases, compares, formats and loads the text held in text_. Positions and
// lengths count bytes, not characters. The cutting operations answer out-of-range requests with a
// shorter or empty string, and the searches answer -1 when nothing is found. Formatting and
// loading replace the old text even when they fail, leaving it empty.
CString CString::Left(int count) const {
  if (count <= 0) return {};
  return CString(text_.substr(0, static_cast<std::size_t>(count)));
}

CString CString::Right(int count) const {
  if (count <= 0) return {};
  const std::size_t n = std::min(text_.size(), static_cast<std::size_t>(count));
  return CString(text_.substr(text_.size() - n));
}

CString CString::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (static_cast<std::size_t>(first) >= text_.size()) return {};
  // A negative count takes the rest of the string, and a count that is too large is cut at the
  // end: Mid(3, 10) of "abcde" gives "de".
  return CString(text_.substr(static_cast<std::size_t>(first), count < 0 ? std::string::npos : static_cast<std::size_t>(count)));
}

int CString::Find(std::string_view what, int start) const {
  if (start < 0 || static_cast<std::size_t>(start) > text_.size()) return -1;
  const std::size_t at = text_.find(what, static_cast<std::size_t>(start));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char c) const {
  const std::size_t at = text_.rfind(c);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

void CString::MakeUpper() {
  // The cast is needed because toupper is undefined for negative char values other than EOF.
  for (char& c : text_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void CString::MakeLower() {
  for (char& c : text_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

int CString::CompareNoCase(std::string_view other) const {
  const std::size_t n = std::min(text_.size(), other.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int a = std::tolower(static_cast<unsigned char>(text_[i]));
    const int b = std::tolower(static_cast<unsigned char>(other[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return text_.size() == other.size() ? 0 : text_.size() < other.size() ? -1 : 1;
}

void CString::Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  // The first vsnprintf only measures and uses up its argument list, so the second needs a copy.
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::vector<char> buffer(length > 0 ? static_cast<std::size_t>(length) + 1 : 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, again);
  va_end(again);
  // The result is built in a separate buffer, so an argument may point into this string's own
  // text.
  text_.assign(buffer.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
}

BOOL CString::LoadString(UINT id) {
  char buffer[4096];
  const int length = LoadStringA(AfxGetResourceHandle(), id, buffer, sizeof(buffer));
  text_.assign(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
  return length > 0 ? TRUE : FALSE;
}

BSTR CString::AllocSysString() const { return norv::olecontrol::bstr_from_utf8(text_); }
