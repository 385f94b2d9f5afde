/*
 * Splits a page path at its last separator, so that folder and file name can be used apart.
 */
#include "directory/page_record.h"

#include <algorithm>

#include "win/errors.h"

namespace help {

HRESULT HelpPageRecord::SetPath(std::string_view path) {
  if (path.empty()) return E_FAIL;
  std::string name(path);
  std::replace(name.begin(), name.end(), '/', '\\');
  const std::size_t slash = name.rfind('\\');
  if (slash == std::string::npos) {
    file_ = name;
    folder_ = kContentFolder;
  } else {
    file_ = name.substr(slash + 1);
    // "x\a.htm" has its separator at 1 and goes to the content folder; "C:\a.htm" has it at 2 and
    // keeps "C:\".
    folder_ = slash <= 1 ? std::string(kContentFolder) : name.substr(0, slash + 1);
  }
  return S_OK;
}

}  // namespace help
