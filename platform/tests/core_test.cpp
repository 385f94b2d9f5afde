#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/handle_table.h"
#include "core/zeroed_bytes.h"
#include "norv/settings.h"
#include "win/guid.h"
#include "win/kernel.h"

namespace {

TEST(Guid, TextFormRoundTrips) {
  const GUID g{0xC5006001, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
  EXPECT_EQ(norv::guid_to_string(g), "{C5006001-AB3B-11CE-8468-0000B468276B}");
  auto parsed = norv::guid_from_string("{c5006001-ab3b-11ce-8468-0000b468276b}");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, g);
}

TEST(Guid, MalformedTextIsRefused) {
  for (const char* text : {"", "{C5006001-AB3B-11CE-8468-0000B468276B", "C5006001-AB3B-11CE-8468-0000B468276B",
                           "{C5006001+AB3B-11CE-8468-0000B468276B}", "{G5006001-AB3B-11CE-8468-0000B468276B}"}) {
    EXPECT_FALSE(norv::guid_from_string(text).has_value()) << text;
  }
}

struct Dummy : norv::platform::KernelObject {
  const char* kind() const override { return "dummy"; }
};

TEST(Handles, CloseTwiceFailsWithInvalidHandle) {
  HANDLE h = norv::platform::handle_insert(std::make_shared<Dummy>());
  ASSERT_NE(h, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_NE(norv::platform::handle_get<Dummy>(h), nullptr);
  EXPECT_TRUE(CloseHandle(h));
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

TEST(Settings, RootIsTheTestFolder) {
  auto root = norv::settings::root();
  EXPECT_TRUE(std::filesystem::is_directory(root));
  EXPECT_NE(root.string().find("norv-test-"), std::string::npos);
}

// How many of the whole pages of [bytes, bytes + size) are held in memory.
std::size_t ResidentPages(const std::uint8_t* bytes, std::size_t size) {
  const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(bytes) + page - 1) & ~(page - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(bytes) + size) & ~(page - 1);
  std::vector<unsigned char> held((end - start) / page);
  EXPECT_EQ(mincore(reinterpret_cast<void*>(start), end - start, held.data()), 0);
  return std::size_t(std::count_if(held.begin(), held.end(), [](unsigned char h) { return (h & 1) != 0; }));
}

// A large zeroed block holds no page until it is written, even after the heap has handed out and
// taken back blocks as large, which it keeps for reuse and would have to clear page by page; made
// resident, it holds them all, and what was written stays.
TEST(ZeroedBytes, LargeBlocksHoldNoPageUntilWritten) {
  constexpr std::size_t kSize = std::size_t(4) << 20;
  for (std::size_t given_back : {kSize * 2, kSize}) {
    auto dirty = std::make_unique<std::uint8_t[]>(given_back);
    std::memset(dirty.get(), 0xA5, given_back);
  }
  norv::platform::ZeroedBytes block(kSize);
  const std::size_t pages = kSize / std::size_t(sysconf(_SC_PAGESIZE));
  EXPECT_EQ(ResidentPages(block.data(), block.size()), 0u);
  block.data()[kSize / 2] = 7;
  // One page, or one huge page where the system backs large blocks with them.
  EXPECT_LE(ResidentPages(block.data(), block.size()), pages / 2);
  block.make_resident();
  EXPECT_GE(ResidentPages(block.data(), block.size()), pages - 1);
  EXPECT_EQ(block.data()[kSize / 2], 7);
  block.data()[kSize / 2] = 0;
  EXPECT_TRUE(std::all_of(block.data(), block.data() + block.size(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
