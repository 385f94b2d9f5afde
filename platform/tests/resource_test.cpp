// Resources linked into a module by the resource compiler, and the version block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "kernel/files/path_map.h"
#include "kernel/resources/resource_bundle.h"
#include "win/module.h"
#include "win/resource.h"

namespace {

// Puts the number together from single bytes, low byte first, so the offset need not be aligned:
// 0x34, 0x12 gives 0x1234. The result has 32 bits so that u32 can shift it up by 16 without losing
// anything.
std::uint32_t u16(const void* p, std::size_t at) {
  auto* b = static_cast<const std::uint8_t*>(p) + at;
  return std::uint32_t(b[0] | b[1] << 8);
}
std::uint32_t u32(const void* p, std::size_t at) { return u16(p, at) | u16(p, at + 2) << 16; }

// String tables are stored in blocks of 16, with id / 16 + 1 as the block: id 17 is entry 1 of
// block 2, and id 999 would be in block 63. A missing string gives length 0 and an empty text.
TEST(Resources, StringTableOfTheProgram) {
  struct Case {
    UINT id;
    // The room in bytes, including the NUL. With 6, five letters fit. With 4, "Gr" leaves one byte
    // before the NUL, and as the next character takes two in UTF-8, the text stops there.
    int size;
    std::string text;
  };
  const Case cases[] = {
      {1, 64, "First"},
      {17, 64, "Seventeenth, in the second block"},
      {17, 6, "Seven"},                      // cut to the buffer
      {18, 64, "Gr\xc3\xbc\xc3\x9f" "e"},     // UTF-8 from the UTF-16 table
      {18, 4, "Gr"},                         // never inside a character
      {2, 64, ""},                           // in a block, but empty
      {999, 64, ""},                         // no such block
  };
  for (const auto& c : cases) {
    char buffer[64];
    // Filled with 'x' so that a missing closing NUL shows up as extra characters in the
    // comparison.
    std::memset(buffer, 'x', sizeof buffer);
    int length = LoadStringA(nullptr, c.id, buffer, c.size);
    EXPECT_EQ(std::string(buffer), c.text) << c.id << "/" << c.size;
    // The length is in UTF-8 bytes without the NUL, after any cutting.
    EXPECT_EQ(length, int(c.text.size())) << c.id << "/" << c.size;
  }
}

TEST(Resources, FindLoadLockAndSize) {
  HRSRC bitmap = FindResourceA(nullptr, "logo", RT_BITMAP);  // names ignore case
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, bitmap), 56u);  // the file without its 14-byte header
  const void* data = LockResource(LoadResource(nullptr, bitmap));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(u32(data, 0), 40u);  // BITMAPINFOHEADER
  EXPECT_EQ(u32(data, 4), 2u);
  // "#300" is the text form of the number 300, so both calls must find the same resource and give
  // the same handle.
  EXPECT_EQ(FindResourceA(nullptr, "#300", RT_RCDATA), FindResourceA(nullptr, MAKEINTRESOURCEA(300), RT_RCDATA));
  EXPECT_EQ(SizeofResource(nullptr, FindResourceA(nullptr, MAKEINTRESOURCEA(300), RT_RCDATA)), 70u);

  // The error tells which part of the lookup failed. Id 301 is missing from a type that exists, so
  // the name is at fault; the module has no menus, so there the type is.
  struct Missing {
    LPCSTR name;
    LPCSTR type;
    DWORD error;
  };
  for (auto m : {Missing{MAKEINTRESOURCEA(301), RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
                 Missing{MAKEINTRESOURCEA(1), RT_MENU, ERROR_RESOURCE_TYPE_NOT_FOUND},
                 Missing{"NOPE", "CUSTOM", ERROR_RESOURCE_TYPE_NOT_FOUND}}) {
    // Cleared first, so that an error code left by an earlier row cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(FindResourceA(nullptr, m.name, m.type), nullptr);
    EXPECT_EQ(GetLastError(), m.error);
  }
}

// Resources of a module's own types must hold just the bytes of their listed numbers, low byte
// first. The second "RECTS" row is -5, 0, 2147483647 and -2147483648. The last row has 3 bytes, so
// nothing is padded to an even size.
TEST(Resources, TypesOfTheModulesOwnWithInlineData) {
  struct Case {
    LPCSTR type;
    int name;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"RECTS", 2000, {10, 0, 0, 0, 20, 0, 0, 0, 110, 0, 0, 0, 220, 0, 0, 0}},
      {"rects", 2001, {0xFB, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0x80}},
      {"Shorts", 1, {0xFF, 0xFF, 0xFF, 0xFF, 0x34, 0x12}},
      {"SHORTS", 2, {1, 255, 255}},
  };
  for (const Case& c : cases) {
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(c.name), c.type);
    ASSERT_NE(found, nullptr) << c.type << " " << c.name;
    // Must hold before the bytes are copied below, since that copy reads as many bytes as the row
    // expects.
    ASSERT_EQ(SizeofResource(nullptr, found), c.bytes.size()) << c.type << " " << c.name;
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, found)));
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + c.bytes.size()), c.bytes) << c.type << " " << c.name;
  }
  // A rectangle as the first 16 bytes of a "RECTS" resource.
  const auto* rect = static_cast<const RECT*>(
      LockResource(LoadResource(nullptr, FindResourceA(nullptr, MAKEINTRESOURCEA(2000), "RECTS"))));
  EXPECT_EQ(rect->left, 10);
  EXPECT_EQ(rect->bottom, 220);
  // The type exists but this id does not, so the error set by the lookup is about the name.
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(2002), "RECTS"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

// A cursor is stored in two parts: a group that lists the images, and each image as a resource of
// its own. The test follows the id in the group to the image and checks that the two agree.
TEST(Resources, CursorGroupAndImage) {
  HRSRC group = FindResourceA(nullptr, MAKEINTRESOURCEA(200), RT_GROUP_CURSOR);
  ASSERT_NE(group, nullptr);
  const void* directory = LockResource(LoadResource(nullptr, group));
  // A header of 6 bytes and one entry of 14. The entry begins at offset 6, so its size field is at
  // 14 and its image id at 18.
  ASSERT_EQ(SizeofResource(nullptr, group), 6u + 14u);
  EXPECT_EQ(u16(directory, 2), 2u);   // cursors
  EXPECT_EQ(u16(directory, 4), 1u);   // one image
  EXPECT_EQ(u16(directory, 6), 16u);  // width
  EXPECT_EQ(u16(directory, 8), 32u);  // height, doubled for the mask
  EXPECT_EQ(u16(directory, 12), 1u);  // bits per pixel
  std::uint32_t image_id = u16(directory, 18);
  HRSRC image = FindResourceA(nullptr, MAKEINTRESOURCEA(image_id), RT_CURSOR);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, image), u32(directory, 14));
  const void* bits = LockResource(LoadResource(nullptr, image));
  // A cursor image begins with its hot spot, here x 3 and y 5, in two 16-bit numbers. That moves
  // the bitmap header to offset 4.
  EXPECT_EQ(u16(bits, 0), 3u);    // hot spot
  EXPECT_EQ(u16(bits, 2), 5u);
  EXPECT_EQ(u32(bits, 4), 40u);   // then the image's bitmap header
}

// Walks the template by offset. The parts after the fixed 18 bytes vary in length, so each
// position depends on the texts before it.
TEST(Resources, DialogTemplate) {
  HRSRC dialog = FindResourceA(nullptr, MAKEINTRESOURCEA(400), RT_DIALOG);
  ASSERT_NE(dialog, nullptr);
  const auto* t = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, dialog)));
  EXPECT_EQ(u32(t, 0), 0x80C800C0u);  // popup, caption, system menu, modal frame, set font
  EXPECT_EQ(u16(t, 8), 2u);            // two items
  EXPECT_EQ(u16(t, 10), 10u);
  EXPECT_EQ(u16(t, 16), 100u);
  EXPECT_EQ(u16(t, 18), 0u);  // no menu
  EXPECT_EQ(u16(t, 20), 0u);  // standard class
  EXPECT_EQ(u16(t, 22), 'S');  // "Settings"
  // The title starts at 22 and takes 8 characters and a NUL of 2 bytes each, so the next field is
  // at 40.
  std::size_t at = 22 + 9 * 2;
  EXPECT_EQ(u16(t, at), 8u);  // point size, then the face
  at += 2 + (std::strlen("MS Sans Serif") + 1) * 2;
  // Each item starts on a multiple of 4. The point size and 14 characters of face name end at 40 +
  // 2 + 28 = 70, which rounds up to 72.
  at = (at + 3) & ~std::size_t(3);
  EXPECT_EQ(u32(t, at), 0x50010001u);  // the first item's style
  EXPECT_EQ(u16(t, at + 16), 1u);      // its id
  // 0xFFFF says that a number follows in place of a class name.
  EXPECT_EQ(u16(t, at + 18), 0xFFFFu);
  EXPECT_EQ(u16(t, at + 20), 0x80u);   // button
}

// The version and module calls take Windows paths, so the library's path on this system is
// converted first.
std::string library_path() {
  return norv::platform::to_windows_path(norv::test::bin_dir() / "kernel_test_resources.so");
}

TEST(Versions, FixedPartAndStringsOfTheProgram) {
  char program[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, program, MAX_PATH), 0u);
  // Starts at 1 so that the check for 0 proves that the call sets it.
  DWORD handle = 1;
  DWORD size = GetFileVersionInfoSizeA(program, &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<std::uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(program, 0, size, block.data()));
  // One byte less than the size asked for must be refused, with the error that says so.
  EXPECT_FALSE(GetFileVersionInfoA(program, 0, size - 1, block.data()));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  // Each half of the number is one part of the version: 2 and 1 here, 0 and 7 in the next,
  // together 2.1.0.7.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020001u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000007u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00020001u);
  EXPECT_EQ(fixed->dwFileType, VFT_APP);
  EXPECT_EQ(fixed->dwFileOS, VOS_NT_WINDOWS32);

  DWORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
  EXPECT_EQ(length, 4u);
  // The low half is the language, 0x0409, and the high half the code page, 0x04E4. The paths below
  // write them the other way round from the number, as "040904E4".
  EXPECT_EQ(*translation, 0x04E40409u);

  struct Value {
    const char* path;
    const char* text;
  };
  std::vector<char*> answers;
  for (auto v : {Value{"\\StringFileInfo\\040904E4\\CompanyName", "Norv"},
                 Value{"\\StringFileInfo\\040904e4\\FileDescription", "Kernel resource test"},
                 Value{"\\StringFileInfo\\040904E4\\ProductName", "Picture show suite \xc3\xa9"}}) {
    char* text = nullptr;
    ASSERT_TRUE(VerQueryValueA(block.data(), v.path, reinterpret_cast<void**>(&text), &length)) << v.path;
    EXPECT_STREQ(text, v.text);
    // The length counts UTF-8 bytes and the NUL. The last text has 19 plain characters and one of
    // two bytes, which makes 22.
    EXPECT_EQ(length, std::strlen(v.text) + 1);
    answers.push_back(text);
  }
  // Earlier answers stay valid.
  EXPECT_STREQ(answers[0], "Norv");
  void* nothing = nullptr;
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904E4\\Missing", &nothing, &length));
}

// Version information comes from a file that has not been loaded. The library is then loaded as
// data, and its strings must be kept apart from the program's.
TEST(Versions, ModuleFileNotLoadedAndLoadedAsData) {
  std::string path = library_path();
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
  ASSERT_GT(size, 0u) << path;
  std::vector<std::uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwFileType, VFT_DLL);

  HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(library, nullptr);
  char text[32];
  // 16 characters, without the NUL.
  EXPECT_EQ(LoadStringA(library, 5, text, sizeof text), 16);
  EXPECT_STREQ(text, "From the library");
  EXPECT_EQ(LoadStringA(nullptr, 5, text, sizeof text), 0);  // not the program's
  FreeLibrary(library);

  EXPECT_EQ(GetFileVersionInfoSizeA("C:\\no\\such\\file.dll", nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// A bundle is a header of 4 words (magic, 1, number of entries, total size) and then the entry
// records. Each row breaks one rule, and parsing must refuse it instead of reading outside the
// bundle.
TEST(Versions, MalformedBundlesAreRefused) {
  // A record has 7 words, so 28 bytes, and one entry makes a bundle of 16 + 28 = 44. Data at 16
  // with a length of 29 ends at 45, one byte too far; a name at 44 starts just outside.
  constexpr std::uint32_t kMagic = 0x4353524E, kEntry = 28;
  struct Case {
    const char* what;
    std::vector<std::uint32_t> words;  // header, then entry records
  };
  const Case cases[] = {
      {"no magic", {0, 1, 0, 16}},
      {"total size below the header", {kMagic, 1, 1, 0}},
      {"total size one byte short of the header", {kMagic, 1, 1, 15}},
      {"total size past the bytes", {kMagic, 1, 0, 1000}},
      {"more entries than fit", {kMagic, 1, 1000, 64}},
      {"entry data past the total size", {kMagic, 1, 1, 16 + kEntry, 1, 0, 1, 0, 0, 16, kEntry + 1}},
      {"entry name past the total size", {kMagic, 1, 1, 16 + kEntry, 1, 0, 0, 16 + kEntry, 0, 16, 0}},
  };
  for (const auto& c : cases) {
    // The bytes handed over are 64 in every row, more than the 44 that the last two declare. The
    // declared total has to set the limit there, not the length of the buffer.
    std::vector<std::uint8_t> bytes(64, 0);
    std::memcpy(bytes.data(), c.words.data(), c.words.size() * 4);
    EXPECT_FALSE(norv::platform::ResourceBundle::parse(bytes).has_value()) << c.what;
  }
  // Exactly the 16 bytes of a header that declares one entry and a total size of 0.
  const std::uint32_t short_header[] = {kMagic, 1, 1, 0};
  // Here the buffer ends with the header, so reading the declared entry would go past the end of
  // the vector.
  std::vector<std::uint8_t> exact(sizeof short_header);
  std::memcpy(exact.data(), short_header, sizeof short_header);
  EXPECT_FALSE(norv::platform::ResourceBundle::parse(exact).has_value());

  const std::uint32_t empty[] = {kMagic, 1, 0, 16};
  std::vector<std::uint8_t> smallest(sizeof empty);
  std::memcpy(smallest.data(), empty, sizeof empty);
  auto parsed = norv::platform::ResourceBundle::parse(smallest);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(parsed->entries().empty());
  // These bytes are a bundle but not an ELF file, so the search for a bundle section must come
  // back empty.
  EXPECT_TRUE(norv::platform::elf_bundle_section(smallest).empty());
}

}  // namespace
