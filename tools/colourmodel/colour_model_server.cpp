// The stand-in colour model's server: one class entry; the framework brings the entry points.
#include "colour_model.h"

namespace colourmodel {
namespace {

ComUtilsClassEntry g_colourModel(&CLSID_NorvColourModel, ColourModel::CreateObject, nullptr, nullptr);

}  // namespace
}  // namespace colourmodel
