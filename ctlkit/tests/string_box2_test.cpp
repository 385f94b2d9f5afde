// String box 2: its size in "M" characters for every kind of size, the preferred height of two
// rows, the wrap of two words at their space and of a long word seven characters at a time, and
// the rows a click selects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "button_fixture.h"
#include "ctlkit/classes.h"
#include "stringbox/norv_string_box2.h"
#include "text_box_fixture.h"

namespace {

using button_test::As;
using button_test::ControlPtr;
using button_test::MakeControl;
using ctlkit::NorvStringBox2;

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// The width of a text in the boxes' font (the class font), as a renderer of its own measures it.
LONG WidthOf(const std::string& text) {
  INorvTextRenderer* renderer = nullptr;
  EXPECT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvTextRenderer, IID_INorvTextRenderer,
                                        reinterpret_cast<void**>(&renderer)),
            S_OK);
  if (renderer == nullptr) return 0;
  renderer->SetFont("Arial", 14, 1);
  renderer->SetText(text.c_str());
  SIZE size{};
  renderer->GetSize(&size);
  renderer->Release();
  return size.cx;
}

TEST(StringBox2Object, SizesInEmsForEveryKindAndTwoRowsHigh) {
  ControlPtr box = MakeControl(CLSID_NorvStringBox2);
  EXPECT_EQ(box->GetType(), ctlkit::kTypeStringBox);
  EXPECT_EQ(ctlkit::FindLibraryClass(CLSID_OlderNorvStringBox2), ctlkit::FindLibraryClass("NorvStringBox2"));
  EXPECT_EQ(box->SetSize(1, nullptr), E_INVALIDARG);
  auto* two = As<NorvStringBox2>(box);
  const SIZE size{120, 16};
  for (long which : {1L, 2L, 7L}) {
    EXPECT_EQ(box->SetSize(which, &size), S_OK) << which;
    SIZE back{};
    EXPECT_EQ(box->GetSize(1, &back), S_OK);
    EXPECT_EQ(back.cx, 120);
    EXPECT_EQ(back.cy, 16);
  }
  const std::uint32_t ems = two->width_in_characters();
  EXPECT_GT(ems, 1u);
  EXPECT_LT(ems, 1023u);
  two->RecalcLayout();
  SIZE preferred{};
  EXPECT_EQ(box->GetSize(0, &preferred), S_OK);
  EXPECT_EQ(preferred.cy, 2 * (16 + 1));
  EXPECT_EQ(box->GetSize(1, nullptr), E_INVALIDARG);
}

TEST(StringBox2Rows, WrapsAtASpaceOrBreaksBackSevenCharactersAtATime) {
  struct Case {
    const char* name;
    const char* text;
    LONG width;  // of the box
    bool wrapped;
    const char* upper;
    const char* lower;
  };
  const Case cases[] = {
      {"fits in the lower row", "short", WidthOf("short") + 20, false, "", "short"},
      {"two words one character too wide wrap at their space", "hello world", WidthOf("hello worl"), true, "hello ",
       "world"},
      // 21 characters step back 7 to index 14, where the 14 before fit: the character at the
      // break still ends the upper row.
      {"a long word breaks back seven at a time", "abcdefghijklmnopqrstu", WidthOf("abcdefghijklmn"), true,
       "abcdefghijklmno", "pqrstu"},
  };
  for (const Case& c : cases) {
    ControlPtr box = MakeControl(CLSID_NorvStringBox2);
    const SIZE size{c.width, 16};
    box->SetSize(1, &size);
    box->SetText(c.text);
    auto* two = As<NorvStringBox2>(box);
    two->UpdateRows();
    EXPECT_EQ(two->wrapped(), c.wrapped) << c.name;
    const std::string text = c.text;
    const std::string upper =
        c.wrapped ? text.substr(two->first_visible(), two->lower_start() - two->first_visible()) : "";
    EXPECT_EQ(upper, c.upper) << c.name;
    EXPECT_EQ(text.substr(two->lower_start(), two->lower_length()), c.lower) << c.name;
  }
}

TEST(StringBox2Rows, APressSelectsTheLowerRowAndTheUpperOnlyWhenWrapped) {
  text_box_test::Scene scene(CLSID_NorvStringBox2);
  const SIZE size{WidthOf("hello worl"), 16};
  scene.box->SetSize(1, &size);
  auto* two = scene.concrete<NorvStringBox2>();
  two->RecalcLayout();
  scene.box->SetText("hello");
  two->UpdateRows();
  const LONG top = two->area_offset().y;
  SIZE body{};
  ASSERT_EQ(scene.box->GetSize(ctlkit::kSizeMinimum, &body), S_OK);
  EXPECT_TRUE(two->HitTest(POINT{5, top + body.cy + 2}));
  EXPECT_FALSE(two->HitTest(POINT{5, top + 2})) << "the empty upper row";
  scene.box->SetText("hello world");
  two->UpdateRows();
  EXPECT_TRUE(two->HitTest(POINT{5, top + 2}));
  // A click at the left of the centred upper row finds its first character.
  EXPECT_EQ(two->CharIndexFromPoint(0), 0u);
}

}  // namespace
