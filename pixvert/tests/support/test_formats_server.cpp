// A server of the test translators, registered like any translator library.
#include "foundation/comutils.h"
#include "test_translators.h"

namespace pixvert::test {
namespace {

// A class entry takes a plain function pointer with no room for a description, so the template
// argument carries it: each format gets its own instance.
template <const TestFormatDescription& (*Describe)()>
ComUtilsObject* create(IUnknown* outer, HRESULT* result) {
  return TestTranslator::Create(Describe(), outer, result);
}

// Serves registering and unregistering alike; the flag is passed on. A null or unknown class is
// refused before the registry is touched.
HRESULT register_row(BOOL registering, const CLSID* clsid) {
  const TestFormatDescription* description = clsid != nullptr ? find_test_format(*clsid) : nullptr;
  if (description == nullptr) return E_INVALIDARG;
  return RegisterFormat(registering, clsid, &description->registration);
}

// The entry keeps to one description for class id and creation alike.
ComUtilsClassEntry g_alpha(&alpha_format().clsid, create<alpha_format>, nullptr, register_row);
ComUtilsClassEntry g_beta(&beta_format().clsid, create<beta_format>, nullptr, register_row);
ComUtilsClassEntry g_gamma(&gamma_format().clsid, create<gamma_format>, nullptr, register_row);
ComUtilsClassEntry g_delta(&delta_format().clsid, create<delta_format>, nullptr, register_row);

}  // namespace
}  // namespace pixvert::test
