// The UI library's text-renderer class object for the help server's tests: ctlkit2 is
// registered into the test's own registry and the class object fetched through COM.
#pragma once

#include <gtest/gtest.h>

#include "ctlkit/com_ref.h"
#include "ctlkit/text_renderer.h"
#include "norv/register_server.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/errors.h"

namespace help::test {

// ctlkit2 in the test's own registry, so its classes can be made through COM.
inline void RegisterUiLibrary() {
  ASSERT_TRUE(norv::register_with_regsvr32(norv::test::bin_dir(), norv::test::bin_dir() / "ctlkit2.so"));
}

class WithTextRenderers : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterUiLibrary();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(CoGetClassObject(CLSID_NorvTextRenderer, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               renderers_.put_void()),
              S_OK);
  }
  void TearDown() override {
    renderers_.reset();
    CoUninitialize();
  }

  ctlkit::ComRef<IClassFactory> renderers_;
};

}  // namespace help::test
