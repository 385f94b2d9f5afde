// The type label names the translator the dialog was opened for, from the picture library's
// resource library; those names read as the translators' own registered long texts, so the
// format lists show the same names with or without the library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fake_format.h"
#include "options_fixture.h"
#include "pixvert/ids.h"
#include "win/registry.h"

namespace {

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using pixoptions::PixOptionsUI;

class FormatNames : public pixoptions::test::DialogTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_virtual);
    DialogTest::SetUp();
  }
  // Outlives the options object, which keeps the format it ran with.
  pixoptions::test::FakeFormat fake_;
};

struct NamedFormat {
  CLSID clsid;
  const char* long_name;
};

TEST_F(FormatNames, TheTypeLabelShowsTheTranslatorsLongName) {
  const NamedFormat formats[] = {
      {pixvert::class_id(0x0A), "Windows Still"},
      {pixvert::class_id(0x0F), "JPEG Still"},
      {pixvert::class_id(0x0E), "Portable Network Graphic"},
      {pixvert::class_id(0x0D), "Tagged Image File Still"},
      {pixvert::class_id(0x13), "Apple Quicktime"},
      {pixvert::class_id(0x26), "Sun Raster Still"},
      {pixvert::later_class_id(0x28), "Electric Image Still File"},
      {pixvert::later_class_id(0x29), "Chronobay Clip"},
  };
  for (const NamedFormat& named : formats) {
    SCOPED_TRACE(named.long_name);
    IPixvertFormat* format = nullptr;
    ASSERT_EQ(CoCreateInstance(named.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertFormat,
                               reinterpret_cast<void**>(&format)),
              S_OK);
    std::string shown;
    InDialog([&](PixOptionsUI& ui) { shown = ui.type_label().Text(); }, format);
    EXPECT_EQ(shown, named.long_name);
    format->Release();
  }
}

TEST_F(FormatNames, AFormatWithoutALongNameLeavesTheTypeLabelEmpty) {
  std::string shown = "unread";
  InDialog([&](PixOptionsUI& ui) { shown = ui.type_label().Text(); }, &fake_);
  EXPECT_EQ(shown, "");
}

std::string TextValue(HKEY key, const char* name) {
  char text[262] = {};
  DWORD size = sizeof text;
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return "(missing)";
  return std::string(text);
}

// Every translator registered beside the resource library gets its internal long text, and
// it is the same text the translator registers as its default.
TEST_F(FormatNames, RegisteredLongTextsMatchTheDefaults) {
  HKEY list = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Pixvert\\File Formats", 0,
                          KEY_READ, &list),
            ERROR_SUCCESS);
  int rows = 0;
  char name[80] = {};
  for (DWORD index = 0;; ++index) {
    DWORD length = sizeof name;
    if (RegEnumKeyExA(list, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY row = nullptr;
    ASSERT_EQ(RegOpenKeyExA(list, name, 0, KEY_QUERY_VALUE, &row), ERROR_SUCCESS);
    const std::string fallback = TextValue(row, "Default Long Text");
    EXPECT_EQ(TextValue(row, "Int Long Text"), fallback) << name;
    RegCloseKey(row);
    ++rows;
  }
  RegCloseKey(list);
  EXPECT_EQ(rows, 20);
}

}  // namespace
