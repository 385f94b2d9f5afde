// Errors that a property or method raises to its late-bound caller. ThrowError in a getter,
// setter or method ends the call; the dispatch interface answers DISP_E_EXCEPTION and fills the
// caller's EXCEPINFO with the code, the description, the object's source name and the help
// context.
#pragma once

#include <string>

#include "win/oleauto.h"

class COleDispatchException {
 public:
  COleDispatchException(SCODE code, std::string description, UINT help_context = 0)
      : m_scError(code), m_strDescription(std::move(description)), m_dwHelpContext(help_context) {}

  SCODE m_scError;
  std::string m_strDescription;  // UTF-8
  UINT m_dwHelpContext;
};

// Raises `code` with `description` (UTF-8; when empty, the text the layer knows for the code).
[[noreturn]] void ThrowError(SCODE code, const std::string& description = {}, UINT help_context = 0);

namespace norv::olecontrol {

// The text for a control error code when the raiser gives none (empty when unknown).
std::string error_text(SCODE code);

// Fills `info` (when given) for an error raised by the object named `source`.
void fill_exception(EXCEPINFO* info, const COleDispatchException& error, const std::string& source);

// UTF-8 text as a new BSTR (null on failure) and a BSTR's text as UTF-8 (empty for null).
BSTR bstr_from_utf8(std::string_view text);
std::string utf8_from_bstr(const OLECHAR* text);

}  // namespace norv::olecontrol
