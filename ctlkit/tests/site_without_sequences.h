// The picture-store fakes of the tests keep pictures only: every sequence operation answers as a
// store whose sequences cannot be loaded.
#pragma once

#include "ctlkit/control.h"

namespace ctlkit::test {

class SiteWithoutSequences : public INorvPanelSite {
 public:
  HRESULT GetSequence(const char*, long, INorvBitmap** picture) override {
    if (picture != nullptr) *picture = nullptr;
    return E_FAIL;
  }
  HRESULT GetSequenceLength(const char*, long*) override { return E_FAIL; }
  HRESULT AddRefSequence(const char*) override { return E_FAIL; }
  HRESULT ReleaseSequence(const char*) override { return E_FAIL; }
  HRESULT ReloadSequence(const char*) override { return E_FAIL; }
};

}  // namespace ctlkit::test
