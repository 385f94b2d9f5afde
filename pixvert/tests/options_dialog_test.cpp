// The options dialog of a format and of the manager through a stand-in options UI object.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pixvert/manager.h"
#include "support/server_registration.h"
#include "support/test_translators.h"
#include "win/com.h"

namespace {

using pixvert::ComPtr;
namespace t = pixvert::test;

class OptionsDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(t::register_library("pixvert2.so"), S_OK);
    ASSERT_EQ(t::register_library("pixvert_test_optionsui.so"), S_OK);
    HRESULT hr = S_OK;
    ComUtilsObject* object = t::TestTranslator::Create(t::alpha_format(), nullptr, &hr);
    ASSERT_EQ(object->NonDelegatingQueryInterface(IID_IPixvertFormat4, format_.put_void()), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IPixvertManager4, manager_.put_void()),
              S_OK);
  }
  void TearDown() override {
    format_.reset();
    manager_.reset();
    unsetenv("NORV_TEST_OPTIONS_ANSWER");
    CoUninitialize();
  }
  WORD format_compression() {
    PixvertOptions record;
    pixvert::InitOptionsRecord(&record);
    format_->GetOptions(&record);
    return record.compressionValue;
  }

  ComPtr<IPixvertFormat4> format_;
  ComPtr<IPixvertManager4> manager_;
};

TEST_F(OptionsDialogTest, FormatTakesTheEditedRecordOnlyWhenAcceptedInMode0) {
  struct Case {
    const char* answer;
    LONG mode;
    HRESULT result;
    WORD compression;
  } cases[] = {
      {"accept", 0, S_OK, 42},
      {"accept", 1, S_OK, 75},   // mode 1 never changes the options
      {"cancel", 0, S_FALSE, 75},
      {"broken", 0, E_FAIL, 75},  // the panel cannot be shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.answer << " in mode " << c.mode);
    format_->SetOptions([] {
      static PixvertOptions defaults;
      pixvert::InitOptionsRecord(&defaults);
      return &defaults;
    }());
    setenv("NORV_TEST_OPTIONS_ANSWER", c.answer, 1);
    EXPECT_EQ(format_->ShowOptionsDialog("C:\\panels\\some.pnl", nullptr, c.mode, nullptr), c.result);
    EXPECT_EQ(format_compression(), c.compression);
  }
}

TEST_F(OptionsDialogTest, ManagerTakesTheEditedRecordWhenAccepted) {
  setenv("NORV_TEST_OPTIONS_ANSWER", "cancel", 1);
  EXPECT_EQ(manager_->ShowOptionsDialog(nullptr, nullptr), S_FALSE);
  WORD value = 0;
  manager_->GetOptionWord(&value);
  EXPECT_EQ(value, 75);
  setenv("NORV_TEST_OPTIONS_ANSWER", "accept", 1);
  EXPECT_EQ(manager_->ShowOptionsDialog(nullptr, nullptr), S_OK);
  manager_->GetOptionWord(&value);
  EXPECT_EQ(value, 42);
}

}  // namespace
