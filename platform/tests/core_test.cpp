#include <gtest/gtest.h>

#include "core/handle_table.h"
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

}  // namespace
