#include "search/search_panel.h"

namespace imageroamer {

int RunSearchPanel(HWND, const std::string&, SearchChoice*) {
  // The panel of the controls library is not part of this build yet: no search is offered.
  return -1;
}

}  // namespace imageroamer
