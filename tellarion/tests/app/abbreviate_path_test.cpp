// Shortening paths for a label: measured with the screen's font, inner folders give way from the
// left behind "...", the root, the first folder and the file name always stay.
#include <gtest/gtest.h>

#include <string>

#include "program/abbreviate_path.h"
#include "win/gdi.h"
#include "win/user.h"

namespace tellarion::app {
namespace {

int Width(const std::string& text) {
  HDC screen = GetDC(nullptr);
  SIZE size{};
  GetTextExtentPoint32A(screen, text.c_str(), int(text.size()), &size);
  ReleaseDC(nullptr, screen);
  return int(size.cx);
}

TEST(AbbreviatePath, InnerFoldersGiveWayFromTheLeft) {
  const std::string deep = "C:\\Shows\\Holiday\\Greece\\Beach\\Sunset.bmp";
  struct Row {
    std::string path;
    int width;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"", 10, ""},
      {"Sunset.bmp", 1, "Sunset.bmp"},
      {"C:\\Sunset.bmp", 1, "C:\\Sunset.bmp"},
      {"C:\\Shows\\Sunset.bmp", 1, "C:\\Shows\\Sunset.bmp"},
      {deep, Width(deep) + 1, deep},
      {deep, Width(deep), "C:\\Shows\\...\\Greece\\Beach\\Sunset.bmp"},
      {deep, Width("C:\\Shows\\...\\Greece\\Beach\\Sunset.bmp"), "C:\\Shows\\...\\Beach\\Sunset.bmp"},
      {deep, 1, "C:\\Shows\\...\\Sunset.bmp"},
      {"\\\\Server\\Share\\Pictures\\Sea\\Wave.bmp", 1, "\\\\Server\\...\\Wave.bmp"},
  };
  for (const Row& row : rows) EXPECT_EQ(AbbreviatePath(row.path, row.width), row.expected) << row.path;
}

}  // namespace
}  // namespace tellarion::app
