// The save types: taken from the picture library's format list (no video frame stores, "AVI" the
// one movie type), looked up by key and by extension in any case, their options records and the
// three filters of the Save As dialog.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ctlkit/com_ref.h"
#include "norv/test_support.h"
#include "saving/file_type_catalog.h"
#include "win/com.h"
#include "win/module.h"

namespace {

using ctlkit::ComRef;
using fotrix::FileTypeCatalog;

// A format list as the library hands it out: each entry's extensions (NUL-separated), name, key.
class FakeList final : public IPixvertFormatEnum {
 public:
  struct Item {
    // `extensions` may hold NULs between its parts, so it is a std::string with a length and not a
    // C string.
    std::string extensions, name;
    DWORD key;
  };
  explicit FakeList(std::vector<Item> items) : items_(std::move(items)) {}

  HRESULT QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are fixed because the lists live on the test's stack: no Release may ever delete
  // them.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Next(LONG block_size, LONG text_size, char* block, char* text) override {
    return NextEx(block_size, text_size, block, text, nullptr);
  }
  HRESULT Skip(LONG) override { return E_NOTIMPL; }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT Clone(IPixvertFormatEnum**) override { return E_NOTIMPL; }
  // Hands out one entry per call and S_FALSE once the list is used up. The caller's buffers have a
  // fixed size, so both texts are filled up with NULs to exactly that size: "BMP\0DIB" in a block
  // of 16 is 7 characters and 9 NULs. A longer text would be cut and left without a closing NUL.
  HRESULT NextEx(LONG block_size, LONG text_size, char* block, char* text, DWORD* key) override {
    if (position_ >= items_.size()) return S_FALSE;
    const Item& item = items_[position_++];
    std::string extensions = item.extensions;
    extensions.resize(std::size_t(block_size), '\0');
    std::copy(extensions.begin(), extensions.end(), block);
    std::string name = item.name;
    name.resize(std::size_t(text_size), '\0');
    std::copy(name.begin(), name.end(), text);
    // Next passes no place for the key, so null is allowed here.
    if (key != nullptr) *key = item.key;
    return S_OK;
  }
  HRESULT Clone2(REFIID, void**) override { return E_NOTIMPL; }

 private:
  std::vector<Item> items_;
  // In a list of three entries this is already the end, so a Build that did not call Reset would
  // find nothing in it.
  std::size_t position_ = 3;  // the catalogue starts the list over itself
};

// A maker that always fails, so that the list handling is tested without any format object.
FileTypeCatalog::FormatMaker NoFormats() {
  return [](DWORD, IPixvertFormat4** format) {
    *format = nullptr;
    return E_FAIL;
  };
}

// Builds the layout of a file dialog's filter: a NUL after each text and one more at the end.
// Pairs({"A", "*.A"}) gives the seven characters "A\0*.A\0\0".
std::string Pairs(std::initializer_list<const char*> texts) {
  std::string result;
  for (const char* text : texts) {
    result += text;
    result += '\0';
  }
  return result + '\0';
}

TEST(FileTypeCatalog, KeepsStillTypesButVideoFramesAndOnlyTheAviMovie) {
  // The lengths 7 and 8 are given because a string made from the bare literal would stop at the
  // first NUL. The two frame stores differ in case, so both spellings must be left out.
  FakeList stills({{std::string("BMP\0DIB", 7), "Windows Bitmap", 11},
                   {"MFS", "Frame Store", 12},
                   {std::string("JPG\0JPEG", 8), "JPEG Still", 13},
                   {"mfs", "Frame Store Too", 14}});
  // MOV is passed over and the first AVI, with key 22, is taken; the second one must not add
  // another entry. With BMP and JPG that makes three types.
  FakeList movies({{"MOV", "QuickTime Movie", 21}, {"AVI", "Video for Windows", 22}, {"AVI", "Second AVI", 23}});
  FileTypeCatalog catalogue;
  catalogue.Build(&stills, &movies, NoFormats(), "Desktop Wallpaper");
  ASSERT_EQ(catalogue.Count(), 3u);
  EXPECT_EQ(catalogue.GetExt(0), "BMP");
  EXPECT_EQ(catalogue.GetName(1), "JPEG Still");
  EXPECT_EQ(catalogue.GetExt(2), "AVI");
  EXPECT_EQ(catalogue.GetKey(2), 22u);
  // Indexes past the end, whether by one or by several, give an empty text or a null record.
  EXPECT_EQ(catalogue.GetExt(3), "");
  EXPECT_EQ(catalogue.GetName(7), "");
  EXPECT_EQ(catalogue.GetRecord(3), nullptr);
  // No format object could be made: the records stay unfilled, and no type gives one.
  EXPECT_EQ(catalogue.GetRecord(0)->size, 0);
  EXPECT_EQ(catalogue.GetFormat(0), nullptr);

  EXPECT_EQ(catalogue.GetFilter(false, false),
            Pairs({"Windows Bitmap (*.BMP)", "*.BMP", "JPEG Still (*.JPG)", "*.JPG", "Video for Windows (*.AVI)", "*.AVI"}));
  // The wallpaper flag has an effect only together with the stills flag.
  EXPECT_EQ(catalogue.GetFilter(false, true), catalogue.GetFilter(false, false));
  EXPECT_EQ(catalogue.GetFilter(true, false),
            Pairs({"Windows Bitmap (*.BMP)", "*.BMP", "JPEG Still (*.JPG)", "*.JPG"}));
  EXPECT_EQ(catalogue.GetFilter(true, true), Pairs({"Windows Bitmap (*.BMP)", "*.BMP", "JPEG Still (*.JPG)", "*.JPG",
                                                    "Desktop Wallpaper", "*.BMP"}));
}

TEST(FileTypeCatalog, FindsTypesFromTheLastEntry) {
  // The duplicates show the direction of the search: "TGA" is at 0 and 1 and must give 1, while
  // key 5 is at 0 and 2 and must give 2.
  FakeList stills({{"TGA", "Targa", 5}, {"tga", "Targa Again", 6}, {"PCX", "Paintbrush", 5}});
  FileTypeCatalog catalogue;
  catalogue.Build(&stills, nullptr, NoFormats(), "");
  const struct {
    const char* extension;
    int found;
    std::uint32_t index;
  } by_extension[] = {{"TGA", 0, 1}, {"Tga", 0, 1}, {"pcx", 0, 2}, {"PC", 1, 99}, {"PCXX", 1, 99}, {"", 1, 99}};
  for (const auto& c : by_extension) {
    // Set to 99 before each search, because one that finds nothing returns 1 and must leave the
    // caller's index alone. "PC" and "PCXX" check that the whole extension has to match.
    std::uint32_t index = 99;
    EXPECT_EQ(catalogue.FindByExt(c.extension, &index), c.found) << c.extension;
    EXPECT_EQ(index, c.index) << c.extension;
  }
  std::uint32_t index = 99;
  EXPECT_EQ(catalogue.FindByKey(5, &index), 0);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(catalogue.FindByKey(6, &index), 0);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(catalogue.FindByKey(7, &index), 1);
  EXPECT_EQ(catalogue.RecordByKey(7), nullptr);
  EXPECT_EQ(catalogue.RecordByKey(6), catalogue.GetRecord(1));
  catalogue.Clear();
  EXPECT_EQ(catalogue.Count(), 0u);
  EXPECT_EQ(catalogue.FindByExt("TGA", &index), 1);
}

// Over the picture library itself.
class LibraryCatalogue : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // Set only after COM has started, since TearDown also runs when SetUp stops early and must not
    // close what was not opened.
    com_ = true;
    // The library stays loaded for the process: it is created next.
    HMODULE library = LoadLibraryA((norv::test::bin_dir() / "pixvert2.so").string().c_str());
    ASSERT_NE(library, nullptr);
    using RegisterServer = HRESULT (*)();
    auto entry = reinterpret_cast<RegisterServer>(GetProcAddress(library, "DllRegisterServer"));
    ASSERT_NE(entry, nullptr);
    // Registration has to come before Build, which gets its format lists from the registered
    // library.
    ASSERT_EQ(entry(), S_OK);
    catalogue_.Build("Wallpaper");
    ASSERT_GT(catalogue_.Count(), 2u);
  }
  void TearDown() override {
    // Emptied while COM is still open; the member itself is destroyed only after TearDown.
    catalogue_.Clear();
    if (com_) CoUninitialize();
  }
  FileTypeCatalog catalogue_;
  bool com_ = false;
};

TEST_F(LibraryCatalogue, ListsTheLibrarysStillsAndTheAviMovieLast) {
  // SetUp has made sure of more than two types, so this unsigned subtraction cannot wrap.
  const std::uint32_t last = catalogue_.Count() - 1;
  EXPECT_EQ(catalogue_.GetExt(last), "AVI");
  std::uint32_t index = 0;
  EXPECT_EQ(catalogue_.FindByExt("MFS", &index), 1);
  EXPECT_EQ(catalogue_.FindByExt("MOV", &index), 1);
  ASSERT_EQ(catalogue_.FindByExt("jpg", &index), 0);
  EXPECT_EQ(catalogue_.GetName(index), "JPEG Still");
  EXPECT_EQ(catalogue_.FindByExt("AVI", &index), 0);
  EXPECT_EQ(index, last);
  for (std::uint32_t i = 0; i < catalogue_.Count(); ++i) {
    SCOPED_TRACE(catalogue_.GetExt(i));
    EXPECT_EQ(catalogue_.FindByKey(catalogue_.GetKey(i), &index), 0);
    // The search by key starts at the last entry, so getting `i` back also shows that no later
    // type has the same key.
    EXPECT_EQ(index, i);
    // Each type's record is the library's, and its format object is of that type.
    ASSERT_EQ(catalogue_.GetRecord(i)->size, kOptionsFullSize);
    ComRef format(catalogue_.GetFormat(i));
    ASSERT_TRUE(format);
    DWORD key = 0;
    ASSERT_EQ(format->GetFormatKey(&key), S_OK);
    EXPECT_EQ(key, catalogue_.GetKey(i));
    EXPECT_EQ(catalogue_.RecordForFormat(format.get()), catalogue_.GetRecord(i));
  }
  const std::string& with_wallpaper = catalogue_.GetFilter(true, true);
  // The length is given so that the NULs are searched for too: 9 + 1 + 5 + 2 = 17. The double NUL
  // proves that the wallpaper entry is the last one.
  EXPECT_NE(with_wallpaper.find(std::string("Wallpaper\0*.BMP\0\0", 17)), std::string::npos);
  EXPECT_EQ(catalogue_.GetFilter(true, false).find("*.AVI"), std::string::npos);
  EXPECT_NE(catalogue_.GetFilter(false, false).find(std::string("*.AVI\0\0", 7)), std::string::npos);
}

// The value 33 goes from the record to the format. The record is then changed to 90, so finding 33
// in it again shows that ReadOptions fetched it from the format.
TEST_F(LibraryCatalogue, CarriesEachTypesOptionsToItsFormatAndBack) {
  std::uint32_t index = 0;
  ASSERT_EQ(catalogue_.FindByExt("JPG", &index), 0);
  PixvertOptions* record = catalogue_.GetRecord(index);
  record->compressionValue = 33;
  ComRef format(catalogue_.GetFormat(index));
  ASSERT_TRUE(format);
  ASSERT_EQ(catalogue_.ApplyOptions(format.get()), S_OK);
  record->compressionValue = 90;
  ASSERT_EQ(catalogue_.ReadOptions(format.get()), S_OK);
  EXPECT_EQ(record->compressionValue, 33);
  EXPECT_EQ(record->size, kOptionsFullSize);
  EXPECT_EQ(catalogue_.ApplyOptions(nullptr), E_FAIL);
}

}  // namespace
