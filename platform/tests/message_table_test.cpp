// FormatMessageA over the program's message table: texts in the code page and in UTF-16, inserts,
// the fall-back to the system's texts, and damaged tables refused without reading past them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "norv/test_internals.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/module.h"

namespace {

// Looks up messages by id in the message table resource of the running program and checks the
// text, the returned length and the last error. The first test goes through FormatMessageA, with
// rows for inserts, missing ids and the system's texts. The second hands raw table bytes to the
// reader underneath, where a table that cannot be followed must give no text.
constexpr DWORD kNotFound = 317;

// One FormatMessageA call and its outcome. `error` picks what is compared: with 0 it is the text,
// otherwise a length of 0 and that last error.
struct Case {
  const char* what;
  DWORD flags;
  DWORD id;
  std::vector<const char*> arguments;
  DWORD error;  // 0: found
  std::string text;
};

TEST(MessageTable, FormatMessageReadsTheModulesTable) {
  constexpr DWORD kModule = FORMAT_MESSAGE_FROM_HMODULE;
  constexpr DWORD kIgnore = FORMAT_MESSAGE_IGNORE_INSERTS;
  const Case cases[] = {
      {"text in the code page", kModule | kIgnore, 0x100, {}, 0, "First message.\r\n"},
      {"UTF-16 text", kModule | kIgnore, 0x68100012, {}, 0, "Gr\xC3\xBC\xC3\x9F" "e aus der Tabelle.\r\n"},
      {"inserts left as they are", kModule | kIgnore, 0x101, {}, 0,
       "Hello %1, %2!s! files are waiting.%nDone%0 and not this"},
      {"inserts from an argument array", kModule | FORMAT_MESSAGE_ARGUMENT_ARRAY, 0x101, {"you", "3"}, 0,
       "Hello you, 3 files are waiting.\r\nDone"},
      {"an insert without an argument", kModule, 0x101, {}, ERROR_INVALID_PARAMETER, ""},
      {"an id between the blocks", kModule | kIgnore, 0x102, {}, kNotFound, ""},
      {"the system's text when the table has none", kModule | FORMAT_MESSAGE_FROM_SYSTEM | kIgnore, 5, {}, 0,
       "Access is denied.\r\n"},
      {"the table before the system", kModule | FORMAT_MESSAGE_FROM_SYSTEM | kIgnore, 0x100, {}, 0,
       "First message.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<DWORD_PTR> arguments;
    for (const char* a : c.arguments) arguments.push_back(reinterpret_cast<DWORD_PTR>(a));
    char text[128];
    // Cleared so that an error read below comes from this call and not from the row before.
    SetLastError(0);
    DWORD length = FormatMessageA(c.flags, nullptr, c.id, 0, text, sizeof text, arguments.data());
    if (c.error != 0) {
      EXPECT_EQ(length, 0u);
      EXPECT_EQ(GetLastError(), c.error);
      continue;
    }
    EXPECT_EQ(std::string(text, length), c.text);
    // The returned length leaves out the terminator, so the null sits at exactly that index.
    EXPECT_EQ(text[length], '\0');
  }

  // The module given by its handle; a block allocated for the caller.
  char* allocated = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer parameter is the address of a pointer that
  // receives the new block, hence the cast. The caller owns that block and gives it back with
  // LocalFree.
  DWORD length = FormatMessageA(kModule | kIgnore | FORMAT_MESSAGE_ALLOCATE_BUFFER, GetModuleHandleA(nullptr), 0x100, 0,
                                reinterpret_cast<LPSTR>(&allocated), 0, nullptr);
  ASSERT_NE(allocated, nullptr);
  EXPECT_EQ(std::string(allocated, length), "First message.\r\n");
  LocalFree(allocated);
  // A module without a table.
  HMODULE kernel = LoadLibraryA("KERNEL32.DLL");
  ASSERT_NE(kernel, nullptr);
  char text[64];
  EXPECT_EQ(FormatMessageA(kModule | kIgnore, kernel, 0x100, 0, text, sizeof text, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  FreeLibrary(kernel);
}

// Tables whose counts and lengths point outside their bytes find nothing.
TEST(MessageTable, DamagedTablesFindNothing) {
  // Builds a table from 32-bit words followed by loose bytes. The words are a count of blocks,
  // then a lowest id, a highest id and an offset for each block. With one block that makes 4
  // words, so its entries start at offset 16.
  auto words = [](std::vector<std::uint32_t> values, std::vector<std::uint8_t> tail) {
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
  };
  struct Damaged {
    const char* what;
    std::vector<std::uint8_t> bytes;
    DWORD id;
  };
  const Damaged cases[] = {
      {"too short for the count", {1, 0}, 1},
      {"more blocks than bytes", words({1000, 1, 1, 16}, {}), 1},
      {"entries beyond the end", words({1, 1, 1, 400}, {}), 1},
      {"an entry longer than the table", words({1, 1, 1, 16}, {0xFF, 0x00, 0, 0, 'a', 0}), 1},
      {"an entry shorter than its header", words({1, 1, 2, 16}, {0x02, 0x00, 0, 0, 'a', 0}), 2},
      {"a wide block of ids over few bytes", words({1, 0, 0xFFFFFFFF, 16}, {0x08, 0x00, 0, 0, 'a', 0, 0, 0}), 0xFFFFFFF0},
  };
  // An entry opens with a 2-byte length. 0xFF claims 255 bytes where 6 are left, and 2 is less
  // than the entry's own 4-byte header, so it cannot lead on to id 2. In the last row the id lies
  // inside the block's range, but the bytes hold a single entry.
  for (const Damaged& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(norv::test_internals::read_message_text(c.bytes, c.id), std::nullopt);
  }
  // The same shape, sound, does find its text.
  auto sound = words({1, 1, 1, 16}, {0x08, 0x00, 0, 0, 'a', 'b', 0, 0});
  // The length 8 covers 2 bytes of length, 2 of flags and 4 of text. The nulls that pad the text
  // are left out of the result.
  EXPECT_EQ(norv::test_internals::read_message_text(sound, 1), std::optional<std::string>("ab"));
}

}  // namespace
