// One picon store asked from two threads at once for the picons of one folder, as the browser's
// picon-loading thread and its UI thread ask it (also under ThreadSanitizer): every answer is a
// whole picon, made or read back, and the cache file stays readable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "frame/class_table.h"
#include "norv/test_support.h"
#include "picon/picon_sources.h"
#include "support/test_node.h"
#include "win/com.h"

namespace binsrv {
namespace {

TEST(StoreThreads, TwoThreadsAskOneStoreForOneFoldersPicons) {
  ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s",
                                  (norv::test::bin_dir() / "../tests/rvx_test_look.so").string()}),
            0);
  const auto drive = norv::test::fresh_dir("binsrv_picon_threads");
  setenv("NORV_DRIVE_D", drive.c_str(), 1);
  std::filesystem::create_directories(drive / "Folder");
  constexpr int kFiles = 12;
  for (int i = 0; i < kFiles; ++i) {
    std::string raw(kRawPiconFileBytes, '\0');
    raw.replace(0, 4, "C601");
    raw[14] = 1;
    for (std::size_t at = 134; at < raw.size(); ++at) raw[at] = char(i * 20);
    norv::test::write_file(drive / "Folder" / (std::to_string(i) + ".601"), raw);
  }
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  IPiconStore* store = nullptr;
  ASSERT_EQ(CreateObjectByClsid(CLSID_PiconStore, IID_IPiconStore, reinterpret_cast<void**>(&store)), S_OK);
  ASSERT_EQ(store->Init(), S_OK);

  std::vector<std::string> failures[2];
  auto ask = [&](int which) {
    for (int round = 0; round < 3; ++round)
      for (int i = 0; i < kFiles; ++i) {
        const int file = which == 0 ? i : kFiles - 1 - i;
        test::TestNode node("D:\\Folder\\" + std::to_string(file) + ".601", 9);
        BinImageDescriptor picture{1, 32, 24, nullptr, 0};
        const HRESULT hr = store->GetPicon(static_cast<INamespaceNode*>(&node), &picture, nullptr);
        if (FAILED(hr) || picture.bits == nullptr || picture.bits[12 * picture.stride + 30] != BYTE(file * 20))
          failures[which].push_back(std::to_string(file) + ": " + std::to_string(hr));
        std::free(picture.bits);
      }
  };
  std::thread other(ask, 1);
  ask(0);
  other.join();
  EXPECT_TRUE(failures[0].empty()) << failures[0].front();
  EXPECT_TRUE(failures[1].empty()) << failures[1].front();
  EXPECT_EQ(store->CloseCache(), S_OK);
  store->Release();
  CoUninitialize();
  unsetenv("NORV_DRIVE_D");
}

}  // namespace
}  // namespace binsrv
