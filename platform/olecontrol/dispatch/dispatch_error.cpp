// Raised errors and their texts, and the UTF-8 / BSTR conversions the framework's members use.
#include <utility>

#include "norv/utf16.h"
#include "olecontrol/dispatch_error.h"
#include "win/olectl.h"

namespace norv::olecontrol {

namespace {

struct KnownError {
  SCODE code;
  const char* text;
};

constexpr KnownError kKnownErrors[] = {
    {CTL_E_ILLEGALFUNCTIONCALL, "Illegal function call"},
    {CTL_E_OVERFLOW, "Overflow"},
    {CTL_E_OUTOFMEMORY, "Out of memory"},
    {CTL_E_INVALIDPROPERTYVALUE, "Invalid property value"},
    {CTL_E_SETNOTSUPPORTEDATRUNTIME, "Property cannot be set at run time"},
    {CTL_E_SETNOTSUPPORTED, "Property is read-only"},
    {CTL_E_SETNOTPERMITTED, "Property cannot be set on this control"},
    {CTL_E_GETNOTSUPPORTEDATRUNTIME, "Property cannot be read at run time"},
    {CTL_E_GETNOTSUPPORTED, "Property is write-only"},
    {CTL_E_PROPERTYNOTFOUND, "Property not found"},
    {CTL_E_INVALIDPICTURE, "Invalid picture"},
};

}  // namespace

std::string error_text(SCODE code) {
  // A code outside the table gives an empty string, which callers must expect as a description.
  for (const auto& known : kKnownErrors)
    if (known.code == code) return known.text;
  return {};
}

BSTR bstr_from_utf8(std::string_view text) {
  const std::u16string wide = platform::utf16_from_utf8(text);
  // The length is passed explicitly, so zero characters inside the text are kept. The caller owns
  // the string and frees it with SysFreeString.
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::string utf8_from_bstr(const OLECHAR* text) {
  // A null BSTR counts as an empty string by COM convention, so it is no error here.
  if (text == nullptr) return {};
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return platform::utf8_from_utf16(std::u16string_view(text, length));
}

// Overwrites the whole structure without freeing earlier strings. Both new strings pass to the
// caller, who frees them.
void fill_exception(EXCEPINFO* info, const COleDispatchException& error, const std::string& source) {
  if (info == nullptr) return;
  *info = EXCEPINFO{};
  info->scode = error.m_scError;
  info->dwHelpContext = error.m_dwHelpContext;
  // An error thrown without a text of its own gets the standard one for its code, if the table has
  // it.
  const std::string description = error.m_strDescription.empty() ? error_text(error.m_scError) : error.m_strDescription;
  info->bstrDescription = bstr_from_utf8(description);
  info->bstrSource = bstr_from_utf8(source);
}

}  // namespace norv::olecontrol

// Meant for members running under DispatchMap::invoke, which catches the exception and turns it
// into DISP_E_EXCEPTION with a filled EXCEPINFO.
void ThrowError(SCODE code, const std::string& description, UINT help_context) {
  throw COleDispatchException(code, description.empty() ? norv::olecontrol::error_text(code) : description,
                              help_context);
}
