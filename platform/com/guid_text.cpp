// GUID text in wide characters, for the OLE calls that take and give it.
#include <algorithm>
#include <string>

#include "win/com.h"

namespace {

std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Leaves the target untouched on failure. Null text counts as malformed, but a null target is an
// argument error and is checked first.
HRESULT guid_from_wide(LPCOLESTR text, GUID* guid) {
  if (!guid) return E_INVALIDARG;
  if (!text) return CO_E_CLASSSTRING;
  std::string narrow;
  for (; *text; ++text) {
    // Stops overlong text early: the 40th character is refused here, and a 39-character string
    // fails the parser's exact length test of 38.
    if (*text > 0x7F || narrow.size() > 38) return CO_E_CLASSSTRING;
    narrow += static_cast<char>(*text);
  }
  auto parsed = norv::guid_from_string(narrow);
  if (!parsed) return CO_E_CLASSSTRING;
  *guid = *parsed;
  return S_OK;
}

}  // namespace

int StringFromGUID2(REFGUID guid, LPOLESTR text, int size) {
  auto wide = widen(norv::guid_to_string(guid));
  // The size counts characters, terminator included, so a GUID's 38 characters need 39; with less,
  // nothing is written.
  if (!text || size < static_cast<int>(wide.size() + 1)) return 0;
  std::copy(wide.begin(), wide.end(), text);
  text[wide.size()] = u'\0';
  return static_cast<int>(wide.size() + 1);
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
  if (!text) return E_INVALIDARG;
  *text = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
  // The caller owns the block and frees it with CoTaskMemFree.
  if (!*text) return E_OUTOFMEMORY;
  StringFromGUID2(clsid, *text, 39);
  return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) { return guid_from_wide(text, clsid); }

HRESULT IIDFromString(LPCOLESTR text, LPGUID iid) {
  HRESULT hr = guid_from_wide(text, iid);
  // Malformed text has a different error code here than in CLSIDFromString.
  return hr == CO_E_CLASSSTRING ? E_INVALIDARG : hr;
}
