// The options dialog library's server: one class entry, the options object. The framework
// linked whole brings the four entry points.
#include "foundation/comutils.h"
#include "object/pix_options_ui.h"

namespace pixoptions {
namespace {

ComUtilsClassEntry g_optionsUi(&CLSID_PixOptionsUI, PixOptionsUI::CreateObject, nullptr, nullptr);

}  // namespace
}  // namespace pixoptions
