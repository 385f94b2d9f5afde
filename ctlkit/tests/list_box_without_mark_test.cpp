// A list box in a module without the check-mark picture: no marks and no indent for them.
#include <gtest/gtest.h>

#include "button_fixture.h"
#include "ctlkit/list_box.h"
#include "lists/norv_list_box.h"

namespace {

TEST(ListBoxWithoutMark, ShowsNoMarksAndNoIndent) {
  EXPECT_FALSE(ctlkit::LoadCheckMark().mask);
  button_test::ControlPtr box = button_test::MakeControl(CLSID_NorvListBox);
  auto* list = button_test::As<ctlkit::NorvListBox>(box);
  EXPECT_EQ(list->check_width(), 0);
  const SIZE size{200, -1};
  box->SetSize(ctlkit::kSizeHandle, &size);
  ASSERT_EQ(list->AddItem("marked", -1), S_OK);
  ASSERT_EQ(list->SelectItem(0), S_OK);
  // The face paints without a mark; the minimum width has no check column.
  Dib canvas(300, 200);
  canvas.Clear(0);
  const RECT area{0, 0, 300, 200};
  const POINT origin{0, 0};
  EXPECT_EQ(box->Paint(canvas.GetInfo(), canvas.GetBits(), &area, &origin), S_OK);
  SIZE minimum{}, bar{};
  box->GetSize(ctlkit::kSizeMinimum, &minimum);
  list->scroll_bar()->GetSize(ctlkit::kSizeHandle, &bar);
  EXPECT_EQ(minimum.cx, std::max<LONG>(200, LONG(list->text_width() + bar.cx + 10)));
}

}  // namespace
