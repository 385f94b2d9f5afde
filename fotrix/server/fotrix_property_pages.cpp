// The control's property pages: their class factories and registration, and the list the
// control hands its container.
#include "dialogs/property_pages.h"
#include "fotrix/fotrix_ids.h"
#include "olecontrol/control_module.h"
#include "server/fotrix_ctrl.h"

namespace fotrix {

namespace {

// The registration names are the control's own strings 3, 5, 4 and 10.
COleObjectFactory acquire_page_factory(CLSID_FotrixPropPage, "Fotrix.FotrixPropPage.1", "Fotrix Property Page",
                                       []() -> CCmdTarget* { return new CFotrixPropPage; }, ObjectKind::property_page);
COleObjectFactory adjust_page_factory(CLSID_AdjustPpg, "FOTRIX.CAdjustPpg", "Fotrix Adjust Property Page",
                                      []() -> CCmdTarget* { return new CAdjustPpg; }, ObjectKind::property_page);
COleObjectFactory save_page_factory(CLSID_SaveOptsPpg, "FOTRIX.CSaveOptsPpg", "Fotrix Save Property Page",
                                    []() -> CCmdTarget* { return new CSaveOptsPpg; }, ObjectKind::property_page);
COleObjectFactory misc_page_factory(CLSID_FotrixMiscPpg, "Fotrix.CFotrixMiscPpg", "Fotrix Miscellaneous Property Page",
                                    []() -> CCmdTarget* { return new CFotrixMiscPpg; }, ObjectKind::property_page);

}  // namespace

std::vector<CLSID> FotrixCtrl::GetPropPageIDs() const {
  return {CLSID_FotrixPropPage, CLSID_AdjustPpg, CLSID_SaveOptsPpg, CLSID_FotrixMiscPpg};
}

}  // namespace fotrix
