// The stand-in cursor provider as the controls and the help server use it: registered like a
// server, made by class identifier, a system cursor for each kind, and Init setting the cursor
// and answering the kind set before.
#include <gtest/gtest.h>

#include "ctlkit/com_ref.h"
#include "ctlkit/ids.h"
#include "ctlkit/look_config.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

class CursorProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s",
                                    (norv::test::bin_dir() / "cursorprovider.so").string()}),
              0);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_NorvCursors, nullptr, CLSCTX_INPROC_SERVER, IID_INorvCursors,
                               cursors_.put_void()),
              S_OK);
  }
  void TearDown() override {
    cursors_.reset();
    CoUninitialize();
  }
  ctlkit::ComRef<INorvCursors> cursors_;
};

TEST_F(CursorProviderTest, EachKindIsItsSystemCursor) {
  struct Case {
    LONG kind;
    LPCSTR system;
  };
  const Case cases[] = {{0, IDC_ARROW}, {1, IDC_WAIT},  {2, IDC_SIZEALL}, {3, IDC_SIZEWE},
                        {4, IDC_SIZENS}, {7, IDC_HAND}, {5, IDC_ARROW},   {-1, IDC_ARROW}};
  for (const Case& c : cases) {
    EXPECT_EQ(cursors_->GetCursor(c.kind), LoadCursorA(nullptr, c.system)) << c.kind;
  }
}

TEST_F(CursorProviderTest, InitSetsTheCursorAndAnswersTheKindBefore) {
  ASSERT_EQ(cursors_->Init(0, nullptr), S_OK);
  LONG previous = -1;
  ASSERT_EQ(cursors_->Init(7, &previous), S_OK);
  EXPECT_EQ(previous, 0);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND));
  // A second provider shares the cursor, so it knows what the first one set.
  ctlkit::ComRef<INorvCursors> other;
  ASSERT_EQ(CoCreateInstance(CLSID_NorvCursors, nullptr, CLSCTX_INPROC_SERVER, IID_INorvCursors, other.put_void()),
            S_OK);
  ASSERT_EQ(other->Init(1, &previous), S_OK);
  EXPECT_EQ(previous, 7);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
  // Setting the kind before back, as the busy cursor's end does.
  ASSERT_EQ(cursors_->Init(previous, &previous), S_OK);
  EXPECT_EQ(previous, 1);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND));
}

}  // namespace
