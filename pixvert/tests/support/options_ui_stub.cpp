// The least an options dialog object must offer the picture library, for its tests. The
// answer of Run comes from NORV_TEST_OPTIONS_ANSWER: "accept" (which also edits the record:
// compression value 42) or "cancel"; with anything else the panel cannot be shown.
#include <cstdlib>
#include <cstring>
#include <new>

#include "pixvert/core/com_support.h"
#include "foundation/comutils.h"
#include "pixvert/options_ui.h"

namespace pixvert::test {
namespace {

class OptionsUiStub final : public ComUtilsObject, public IPixvertOptionsUI {
 public:
  OptionsUiStub(IUnknown* outer, HRESULT* result) : ComUtilsObject(outer, result) {}
  static ComUtilsObject* Create(IUnknown* outer, HRESULT* result) {
    return new (std::nothrow) OptionsUiStub(outer, result);
  }
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override {
    if (iid == IID_IPixvertOptionsUI) return ComUtilsGetInterface(static_cast<IPixvertOptionsUI*>(this), ppv);
    return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
  }
  COMUTILS_FORWARD_IUNKNOWN

  HRESULT SetPanelFile(const char*) override { return S_OK; }
  HRESULT SetMode(LONG) override { return S_OK; }
  HRESULT Run(IPixvertFormat* format, IPixvertImage*, IUnknown*) override {
    if (format != nullptr) {
      LONG bits = 0;
      format->GetCapabilities(&bits);
    }
    const char* answer = std::getenv("NORV_TEST_OPTIONS_ANSWER");
    if (answer == nullptr) return E_FAIL;
    if (std::strcmp(answer, "cancel") == 0) return S_FALSE;
    if (std::strcmp(answer, "accept") != 0) return E_FAIL;
    if (record_ != nullptr) record_->compressionValue = 42;
    return S_OK;
  }
  HRESULT SetOptionsRecord(PixvertOptions* record) override {
    record_ = record;
    return S_OK;
  }
  HRESULT SetShowFlags(LONG) override { return S_OK; }
  HRESULT SetAutoFlag(LONG) override { return S_OK; }
  HRESULT SetPreviewPair(LONG, LONG) override { return S_OK; }
  HRESULT SetOwnerValue(LONG) override { return S_OK; }

 private:
  PixvertOptions* record_ = nullptr;
};

ComUtilsClassEntry g_optionsUi(&CLSID_PixOptionsUI, OptionsUiStub::Create, nullptr, nullptr);

}  // namespace
}  // namespace pixvert::test
