// The control's resource library holds every text and rectangle the control reads from it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fotrix_test_support.h"
#include "resourcelib/resource_library.h"

namespace {

using fotrix::ResourceLibrary;

// The numbers of the library's texts, as ranges.
const std::vector<std::pair<UINT, UINT>> kLibraryTexts = {
    {1, 1}, {9, 36}, {38, 49}, {51, 60}, {62, 76}, {80, 85}, {91, 106}, {109, 109}, {113, 122}, {370, 377}};

TEST(ResourceBundles, TheLibraryHoldsEveryTextTheControlReads) {
  ResourceLibrary library(fotrix::test::ResourceLibraryPath().c_str(), nullptr);
  ASSERT_NE(library.module(), nullptr);
  for (const auto& [first, last] : kLibraryTexts) {
    for (UINT id = first; id <= last; ++id) {
      const char* text = library.LoadText(id);
      ASSERT_NE(text, nullptr) << "text " << id;
      EXPECT_NE(std::string(text), "") << "text " << id;
    }
  }
}

// Texts the control formats or splits: each must take exactly the arguments it is given.
TEST(ResourceBundles, FormatsTakeTheirArguments) {
  ResourceLibrary library(fotrix::test::ResourceLibraryPath().c_str(), nullptr);
  struct Case {
    UINT id;
    const char* conversion;  // the one conversion the text holds, or null for none
  };
  const Case cases[] = {
      {33, "%d"},  {91, "%s"},  {94, "%d"},  {101, "%d"}, {114, "%d"},
      {34, nullptr}, {109, nullptr}, {102, nullptr}, {103, nullptr}, {104, nullptr},
  };
  for (const Case& c : cases) {
    const std::string text = library.LoadText(c.id) ? library.LoadText(c.id) : "";
    const auto first = text.find('%');
    if (c.conversion == nullptr) {
      EXPECT_EQ(first, std::string::npos) << "text " << c.id << ": " << text;
      continue;
    }
    ASSERT_NE(first, std::string::npos) << "text " << c.id;
    EXPECT_EQ(text.substr(first, 2), c.conversion) << "text " << c.id << ": " << text;
    EXPECT_EQ(text.find('%', first + 1), std::string::npos) << "text " << c.id << ": " << text;
  }
  // The set-up files' filter: pairs of text and pattern, ended by an empty pair.
  const std::string filter = library.LoadText(32);
  EXPECT_NE(filter.find("|*.ss|"), std::string::npos) << filter;
  EXPECT_EQ(filter.substr(filter.size() - 2), "||") << filter;
}

TEST(ResourceBundles, TheLibraryHoldsBothLayoutRectangles) {
  ResourceLibrary library(fotrix::test::ResourceLibraryPath().c_str(), nullptr);
  for (UINT id : {fotrix::kStatusViewRect, fotrix::kPowerPreviewRect}) {
    RECT rect{};
    library.LoadRect(id, &rect);
    EXPECT_GT(rect.right - rect.left, 0) << id;
    EXPECT_GT(rect.bottom - rect.top, 0) << id;
    // Both sit inside the 630 x 341 panel beside their labels.
    EXPECT_LE(rect.right, 630) << id;
    EXPECT_LE(rect.bottom, 341) << id;
  }
}

}  // namespace
