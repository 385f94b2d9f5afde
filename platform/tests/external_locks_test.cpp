// CoLockObjectExternal: each lock holds a reference to the object until its unlock.
#include <gtest/gtest.h>

#include "win/ole.h"

namespace {

// Counts its references; a second interface answers with the same identity.
class Counted final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (riid != IID_IUnknown) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  ULONG references = 1;
};

TEST(ExternalLocks, EachLockHoldsAReferenceUntilItsUnlock) {
  Counted object;
  struct Step {
    BOOL lock;
    ULONG references_after;
  };
  const Step steps[] = {{TRUE, 2}, {TRUE, 3}, {FALSE, 2}, {FALSE, 1}, {FALSE, 1}};  // the last unlock has no lock
  for (const Step& step : steps) {
    EXPECT_EQ(CoLockObjectExternal(&object, step.lock, TRUE), S_OK);
    EXPECT_EQ(object.references, step.references_after);
  }
  EXPECT_EQ(CoLockObjectExternal(nullptr, TRUE, TRUE), E_INVALIDARG);
}

}  // namespace
