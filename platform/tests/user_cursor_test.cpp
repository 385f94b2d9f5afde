// Cursors from a module's resources.
#include <gtest/gtest.h>

#include "user/cursor_resource.h"
#include "user_test_support.h"

namespace {

using namespace user_test;

// One handle per cursor resource, found by name (any case) or number; a missing one fails.
TEST(UserCursor, ResourceCursorsAreSharedHandles) {
  HCURSOR named = LoadCursorA(nullptr, "SimpleArrow");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(LoadCursorA(nullptr, "SIMPLEARROW"), named);
  HCURSOR numbered = LoadCursorA(nullptr, MAKEINTRESOURCEA(300));
  ASSERT_NE(numbered, nullptr);
  EXPECT_NE(numbered, named);
  EXPECT_NE(named, LoadCursorA(nullptr, IDC_ARROW));
  SetCursor(named);
  EXPECT_EQ(GetCursor(), named);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  SetLastError(0);
  EXPECT_EQ(LoadCursorA(nullptr, "Missing"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

// The image: the hot spot of the file, and the four kinds of pixel of a one-bit cursor.
TEST(UserCursor, OneBitImageKeepsItsMaskAndHotSpot) {
  auto image = norv::platform::user::load_cursor_resource(nullptr, "SimpleArrow");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 16);
  EXPECT_EQ(image->height, 16);
  EXPECT_EQ(image->hotspot.x, 3);
  EXPECT_EQ(image->hotspot.y, 5);
  auto at = [&](int x, int y) { return image->argb[std::size_t(y) * 16 + std::size_t(x)]; };
  EXPECT_EQ(at(0, 0), 0xFF000000u);  // black
  EXPECT_EQ(at(0, 7), 0xFFFFFFFFu);  // white
  EXPECT_EQ(at(1, 0), 0x00000000u);  // transparent
  EXPECT_EQ(at(7, 0), 0xFF000000u);  // inverted, shown black
}

}  // namespace
