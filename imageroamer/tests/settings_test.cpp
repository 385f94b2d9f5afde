// The settings record: its defaults on a first start, the window's clamping, texts without a
// terminator, and the record written back at the end.
#include <gtest/gtest.h>

#include <cstring>

#include "roamer_fixture.h"
#include "settings/roamer_settings.h"

namespace imageroamer::test {
namespace {

// Checks the settings record from both sides: the raw bytes in the registry, and the fields that
// loading, clamping and a whole start of the browser make of them. Store puts a record under the
// key before the browser loads it, and StoredData reads back what Shutdown has written. The record
// is a single binary value of 544 bytes, so a field that is added, moved or resized breaks these
// tests, and a stored value of another size is not taken over.
RoamerSettingsData StoredData() {
  HKEY key = nullptr;
  RoamerSettingsData data{};
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD size = sizeof data;
  EXPECT_EQ(RegQueryValueExA(key, "Data", nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 544u);
  RegCloseKey(key);
  return data;
}

// Creates the key when it is missing. It must run before Load or Start, which read the record.
void Store(const RoamerSettingsData& data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD version = 0;
  RegSetValueExA(key, "Ver", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version), sizeof version);
  RegSetValueExA(key, "Data", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&data), sizeof data);
  RegCloseKey(key);
}

TEST(RoamerSettingsRecord, AFirstLoadCreatesTheKeyWithVersionZeroAndTheDefaults) {
  RoamerSettings settings;
  ASSERT_TRUE(settings.Load());
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  // Starts at 7 so that the 0 expected below can only come from the registry.
  DWORD version = 7;
  DWORD size = sizeof version;
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueExA(key, "Ver", nullptr, &type, reinterpret_cast<BYTE*>(&version), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(version, 0u);
  // Larger than the record, so a value that had grown would still be read and then fail on its
  // size.
  BYTE bytes[600]{};
  size = sizeof bytes;
  ASSERT_EQ(RegQueryValueExA(key, "Data", nullptr, &type, bytes, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, DWORD(REG_BINARY));
  ASSERT_EQ(size, 544u);
  // Reads by byte offset and not through the struct, which pins the stored layout: width at 8,
  // height at 12, the texts at 16 and 276 (260 bytes each), the format mask at 536 and the view
  // options at 540.
  const auto at = [&](int offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes + offset, 4);
    return value;
  };
  EXPECT_EQ(at(0), 0u);
  EXPECT_EQ(at(4), 0u);
  EXPECT_EQ(at(8), 460u);
  EXPECT_EQ(at(12), 465u);
  EXPECT_EQ(bytes[16], 0);
  EXPECT_EQ(bytes[276], 0);
  EXPECT_EQ(at(536), 0xFFFFFFFFu);
  EXPECT_EQ(at(540), 0x88u);
}

TEST(RoamerSettingsRecord, TheWindowIsClampedToItsSizesAndTheScreen) {
  struct Case {
    std::int32_t x, y, width, height;
    std::int32_t want_x, want_y, want_width, want_height;
  };
  // Sizes are held between 460 x 465 and 2048 x 2048. A position beyond the screen becomes 0, so x
  // 1100 on a width of 1024 gives 0, while exactly 1024 is kept, and so are negative positions.
  // Each axis is handled alone: y 900 turns to 0 and x 10 stays.
  const Case cases[] = {
      {0, 0, 3000, 3000, 0, 0, 2048, 2048},      {1100, 10, 460, 465, 0, 10, 460, 465},
      {10, 900, 100, 100, 10, 0, 460, 465},       {1024, 700, 500, 600, 1024, 700, 500, 600},
      {-50, -20, 2048, 465, -50, -20, 2048, 465},
  };
  for (const Case& c : cases) {
    RoamerSettingsData data = DefaultSettings();
    data.x = c.x;
    data.y = c.y;
    data.width = c.width;
    data.height = c.height;
    ClampWindow(data, 1024, 700);
    EXPECT_EQ(data.x, c.want_x) << c.x;
    EXPECT_EQ(data.y, c.want_y) << c.y;
    EXPECT_EQ(data.width, c.want_width) << c.width;
    EXPECT_EQ(data.height, c.want_height) << c.height;
  }
}

TEST(RoamerSettingsRecord, StoredTextsWithoutATerminatorAreCutInTheirField) {
  RoamerSettingsData stored = DefaultSettings();
  // Fills the whole field, leaving no room for a terminator. Loading has to end the text in the
  // last of the 260 bytes, which leaves 259 letters and keeps a reader from running on into the
  // next field.
  std::memset(stored.search_start, 'a', sizeof stored.search_start);
  std::memset(stored.search_results, 'b', sizeof stored.search_results);
  Store(stored);
  RoamerSettings settings;
  ASSERT_TRUE(settings.Load());
  EXPECT_EQ(std::string(settings.data.search_start), std::string(259, 'a'));
  EXPECT_EQ(std::string(settings.data.search_results), std::string(259, 'b'));
  EXPECT_EQ(settings.data.format_mask, 0xFFFFFFFFu) << "the fields after the texts are untouched";
}

TEST(RoamerSettingsRecord, AValueOfAnotherSizeLeavesTheDefaults) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Eight bytes would cover just x and y. Load still succeeds, but the short value is dropped and
  // the defaults stay.
  const BYTE shortData[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  RegSetValueExA(key, "Data", 0, REG_BINARY, shortData, sizeof shortData);
  RegCloseKey(key);
  RoamerSettings settings;
  ASSERT_TRUE(settings.Load());
  EXPECT_EQ(settings.data.width, 460);
  EXPECT_EQ(settings.data.view_options, 0x88u);
}

class RoamerStart : public RoamerFixture {};

TEST_F(RoamerStart, AFirstStartOpensAtTheOriginWithTheDefaultSizeAndWritesTheSettings) {
  MakePicture(drive_ / "Photos" / "one.jpg");
  Start("D:\\Photos");
  const RECT window = WindowRect();
  EXPECT_EQ(window.left, 0);
  EXPECT_EQ(window.top, 0);
  EXPECT_EQ(window.right - window.left, 460);
  EXPECT_EQ(window.bottom - window.top, 465);
  // The record is written back here, so it has to come before StoredData.
  app_.Shutdown();
  const RoamerSettingsData data = StoredData();
  EXPECT_EQ(data.width, 460);
  EXPECT_EQ(data.height, 465);
  EXPECT_EQ(data.view_options, 0x88u);
}

// The same clamping through a real start: only the x of 5000 and the width of 3000 are changed,
// while y 12 and height 500 are within their ranges and kept.
TEST_F(RoamerStart, AStoredWidthOf3000StartsAs2048AndAnXBeyondTheScreenAt0) {
  RoamerSettingsData stored = DefaultSettings();
  stored.x = 5000;
  stored.y = 12;
  stored.width = 3000;
  stored.height = 500;
  Store(stored);
  Start("D:\\");
  const RECT window = WindowRect();
  EXPECT_EQ(window.left, 0);
  EXPECT_EQ(window.top, 12);
  EXPECT_EQ(window.right - window.left, 2048);
  EXPECT_EQ(window.bottom - window.top, 500);
}

TEST_F(RoamerStart, AFilePathShowsOnlyThatPictureAndKeepsTheViewOptionsItReturns) {
  MakePicture(drive_ / "Photos" / "one.jpg");
  std::vector<std::string> shown;
  // Stands in for the picture view. Null callbacks mean the picture is shown alone, without a
  // browser behind it, and the returned 0x8A differs from the 0x88 passed in so that its way into
  // the stored record can be seen.
  app_.run_picture_view = [&](const char* path, DWORD options, const PictureViewCallbacks* callbacks) -> DWORD {
    shown.push_back(std::string(path) + (callbacks == nullptr ? " alone" : " browsing"));
    EXPECT_EQ(options, 0x88u);
    return 0x8A;
  };
  // False means there is no window to run a loop for; Shutdown must still be called to store the
  // returned options.
  EXPECT_FALSE(app_.Start(GetModuleHandleA(nullptr), "D:\\Photos\\one.jpg"));
  EXPECT_EQ(app_.main_window, nullptr) << "no browsing window is made";
  app_.Shutdown();
  EXPECT_EQ(shown, std::vector<std::string>{"D:\\Photos\\one.jpg alone"});
  EXPECT_EQ(StoredData().view_options, 0x8Au);
}

TEST_F(RoamerStart, AnExistingFolderIsTheStartFolderWithOrWithoutItsBackslash) {
  MakePicture(drive_ / "Photos" / "one.jpg");
  for (const char* line : {"D:\\Photos", "D:\\Photos\\", "\"D:\\Photos\""}) {
    // A new browser for each spelling, so no folder is left over from the one before. The
    // fixture's own app_ is not started.
    RoamerApp app;
    bool viewed = false;
    app.run_picture_view = [&](const char*, DWORD options, const PictureViewCallbacks*) {
      viewed = true;
      return options;
    };
    ASSERT_TRUE(app.Start(GetModuleHandleA(nullptr), line)) << line;
    norv::desktop::run_until_idle();
    BinBrowserState state{};
    app.browser->GetState(&state);
    // The three spellings, the quoted one included, end as the same folder with one trailing
    // backslash.
    EXPECT_EQ(std::string(state.folder), "D:\\Photos\\") << line;
    EXPECT_FALSE(viewed) << line;
    app.Shutdown();
  }
}

}  // namespace
}  // namespace imageroamer::test
