// Numbered names for files that must not replace another, and temporary files that go with their
// last holder.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "files/temp_file.h"
#include "files/unique_name.h"
#include "norv/test_support.h"
#include "win/file.h"

namespace {

namespace fs = std::filesystem;

// Makes an empty file at a path of the layer's (a temporary folder's path is one).
void Touch(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  CloseHandle(file);
}

TEST(MakeUniqueName, NumbersTakenNames) {
  const fs::path folder = norv::test::fresh_dir("unique");
  for (const char* taken : {"Beach.bmp", "Sea.bmp", "Sea(0002).bmp", "Dunes(0007).jpg", "(12).bmp", "Cove(x).png",
                            "notes"})
    norv::test::write_file(folder / taken, "x");
  const struct {
    const char* given;
    const char* expected;
  } cases[] = {
      {"Free.bmp", "Free.bmp"},
      {"Beach.bmp", "Beach(0002).bmp"},
      {"Sea.bmp", "Sea(0003).bmp"},
      {"Sea(0002).bmp", "Sea(0003).bmp"},
      {"Dunes(0007).jpg", "Dunes(0002).jpg"},
      {"Dunes(0009).jpg", "Dunes(0009).jpg"},
      {"(12).bmp", "(12)(0002).bmp"},
      {"Cove(x).png", "Cove(x)(0002).png"},
      {"notes", "notes(0002)"},
  };
  for (const auto& c : cases) {
    std::string path = (folder / c.given).string();
    EXPECT_TRUE(fotrix::MakeUniqueName(path)) << c.given;
    EXPECT_EQ(path, (folder / c.expected).string()) << c.given;
  }
}

TEST(MakeUniqueName, RefusesPathsPastTheLimit) {
  std::string path = "/" + std::string(300, 'a') + ".bmp";
  const std::string before = path;
  EXPECT_FALSE(fotrix::MakeUniqueName(path));
  EXPECT_EQ(path, before);
}

TEST(TempFile, NamesUniqueFilesInTheTemporaryFolder) {
  char folder[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
  auto first = fotrix::TempFile::InTempFolder("Fotrix.avi");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->path(), std::string(folder) + "Fotrix.avi");
  // The name is only reserved once the file is there.
  Touch(first->path());
  const auto second = fotrix::TempFile::InTempFolder("Fotrix.avi");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->path(), std::string(folder) + "Fotrix(0002).avi");
  EXPECT_EQ(fotrix::TempFolderPath(std::string(400, 'n')), std::string(400, 'n'));
  // The first file goes with its holder; the second name was never made into a file.
  const std::string path = first->path();
  EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  first.reset();
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(TempFile, GoesWithItsLastHolder) {
  const fs::path file = norv::test::fresh_dir("temp") / "note.wav";
  norv::test::write_file(file, "RIFF");
  auto held = fotrix::TempFile::Create();
  ASSERT_TRUE(held->SetPath(file.string()));
  EXPECT_FALSE(held->SetPath(std::string(300, 'x')));
  EXPECT_EQ(held->path(), file.string());
  auto other = held;
  held.reset();
  EXPECT_TRUE(fs::exists(file)) << "a holder is left";
  other.reset();
  EXPECT_FALSE(fs::exists(file));
  // Without a path nothing is deleted.
  const fs::path kept = norv::test::fresh_dir("kept") / "x";
  norv::test::write_file(kept, "x");
  fotrix::TempFile::Create().reset();
  EXPECT_TRUE(fs::exists(kept));
}

}  // namespace
