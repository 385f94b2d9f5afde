/*
 * Drives the utility object through its COM interface against a fresh folder of tiny files. The
 * search tests pass FindFiles one member of a numbered series, then read the list that call left
 * in the object through GetFileCount and GetFileName. Options given to SetExtraBlock stay in force
 * for later searches on the same object, so the order of calls matters.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "pixvert/core/utility/pix_utility.h"
#include "norv/test_support.h"

namespace {

using pixvert::ComPtr;

class PixUtilityTest : public testing::Test {
 protected:
  void SetUp() override {
    HRESULT hr = S_OK;
    ComUtilsObject* object = pixvert::PixUtility::CreateObject(nullptr, &hr);
    ASSERT_EQ(object->NonDelegatingQueryInterface(IID_IPixvertUtility, utility_.put_void()), S_OK);
    folder_ = norv::test::fresh_dir("sequence").string();
  }
  std::string touch(const std::string& name) {
    const std::string path = folder_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the file is on disk before its
    // path is returned.
    std::ofstream(path) << name;
    return path;
  }
  std::vector<std::string> found_names() {
    std::vector<std::string> names;
    LONG count = 0;
    utility_->GetFileCount(&count);
    for (LONG i = 0; i < count; ++i) {
      const char* path = nullptr;
      EXPECT_EQ(utility_->GetFileName(i, &path), S_OK);
      // With no separator in the path, npos + 1 wraps to 0 and the whole text is kept.
      const std::string text(path);
      names.push_back(text.substr(text.find_last_of("\\/") + 1));
    }
    return names;
  }

  ComPtr<IPixvertUtility> utility_;
  std::string folder_;
};

TEST_F(PixUtilityTest, FindsNumberedFilesInNumberOrder) {
  // a10 is created before a01, so creation order cannot pass for number order.
  for (const char* name : {"a10.bmp", "a01.bmp", "b01.bmp", "a02.jpg", "a02.bmp", "notes.txt"}) touch(name);
  std::filesystem::create_directory(folder_ + "/a03.bmp");  // folders are passed over
  LONG count = 0;
  ASSERT_EQ(utility_->FindFiles((folder_ + "/a02.bmp").c_str(), &count), S_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(found_names(), (std::vector<std::string>{"a01.bmp", "a02.bmp", "a10.bmp"}));

  SequenceOptions anyExtension{28, 0, 1, 0, 1, 1, 0};
  ASSERT_EQ(utility_->SetExtraBlock(&anyExtension), S_OK);
  ASSERT_EQ(utility_->FindFiles((folder_ + "/a02.bmp").c_str(), &count), S_OK);
  EXPECT_EQ(count, 4);
  // The two a02 files share a number, so only the ends of the list are checked.
  const std::vector<std::string> names = found_names();
  EXPECT_EQ(names.front(), "a01.bmp");
  EXPECT_EQ(names.back(), "a10.bmp");
}

TEST_F(PixUtilityTest, ALoneFileIsNoSequence) {
  const std::string lone = touch("x7.tga");
  LONG count = -1;
  ASSERT_EQ(utility_->FindFiles(lone.c_str(), &count), S_OK);
  // A lone file is reported as 0 found, yet the list still holds that one file.
  EXPECT_EQ(count, 0);
  utility_->GetFileCount(&count);
  EXPECT_EQ(count, 1);
  // A non-null start value shows that the failed call itself clears the pointer.
  const char* path = "x";
  EXPECT_EQ(utility_->GetFileName(1, &path), E_INVALIDARG);
  EXPECT_EQ(path, nullptr);
  EXPECT_EQ(utility_->FindFiles("ab", &count), E_FAIL);
  utility_->GetFileCount(&count);
  EXPECT_EQ(count, 0);  // the earlier list is dropped
}

TEST_F(PixUtilityTest, SequenceBlockAndDepthNames) {
  SequenceOptions block{20, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(utility_->SetExtraBlock(&block), S_OK);
  block.size = 51;
  EXPECT_EQ(utility_->SetExtraBlock(&block), E_FAIL);
  const ColourDepthEntry* table = nullptr;
  LONG count = 0, longest = 0;
  ASSERT_EQ(utility_->GetDepthNames(&table, &count, &longest), S_OK);
  EXPECT_EQ(count, 9);
  EXPECT_EQ(longest, 18);
  EXPECT_EQ(table[5].flag, 0x100);
  EXPECT_STREQ(table[5].name, "32 K Color(15 bit)");
  LONG mmx = -1;
  ASSERT_EQ(utility_->HasMmx(&mmx), S_OK);
  EXPECT_TRUE(mmx == 0 || mmx == 1);
}

}  // namespace
