// The browser's loading thread and its window thread at once: rows of a detail view built from
// two threads share the view's sequence view under its lock, and a folder node hands out and
// takes back child ids while another thread locates them (also under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "draw_support.h"
#include "norv/test_support.h"
#include "support/view_support.h"
#include "views/detail_views.h"

namespace binsrv {
namespace {

using test::ChildFacts;
using test::FakeFolder;
using test::FakeHost;
using test::FakeItem;
using test::TestPicture;
using test::ViewUnderTest;

// Each thread builds rows for its own child, and the expected size text differs (10 gives "10
// Bytes", 2048 gives "2.0 KB"), so a row that picked up the other thread's data is counted as a
// failure.
TEST(ViewThreads, DetailRowsFromTwoThreads) {
  test::Drawing drawing;
  FakeFolder folder;
  folder.children[1] = ChildFacts{"one.txt", BIN_INFO_NAME | BIN_INFO_SIZE, 0, 10};
  folder.children[2] = ChildFacts{"two.txt", BIN_INFO_NAME | BIN_INFO_SIZE, 0, 2048};
  FakeHost host;
  BinViewParams params{64, 48, nullptr, 0, 0};
  ViewUnderTest view(CLSID_FileDetailView, drawing.get(), &host, &params);
  TestPicture picture(1, 64, 48);
  std::atomic<int> failures{0};
  // Item and records are local to each call; the view, folder and picture are shared.
  auto build = [&](BinChildId child, const char* size) {
    FakeItem item(&folder, child, picture.image);
    for (int i = 0; i < 200; ++i) {
      // The mode cycles through 0, 1 and 2. The texts are reached through viewWord, so they are
      // read only after S_OK and before FreeRecord.
      BinCellRecord record{};
      if (view->BuildRecord(&item, &record, i % 3) != S_OK ||
          reinterpret_cast<const RowTexts*>(record.viewWord)->texts[2] != size)
        ++failures;
      view->FreeRecord(&record);
    }
  };
  std::thread loader(build, 1, "10 Bytes");
  build(2, "2.0 KB");
  // Joining first makes the count final and keeps the locals captured by reference alive while the
  // loader uses them.
  loader.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(ViewThreads, ChildIdsWhileAnotherThreadLocates) {
  const auto drive = norv::test::fresh_dir("binsrv_view_threads_d");
  // Drive D is pointed at the fresh directory before any folder node is created.
  setenv("NORV_DRIVE_D", drive.c_str(), 1);
  for (int i = 0; i < 20; ++i) norv::test::write_file(drive / std::string("f").append(std::to_string(i)), "x");
  INamespaceFolder* drives = nullptr;
  ASSERT_EQ(CreateObjectByClsid(CLSID_FolderNode, IID_INamespaceFolder, reinterpret_cast<void**>(&drives)), S_OK);
  INamespaceFolder* folder = nullptr;
  ASSERT_EQ(drives->OpenChild(&folder, "D:\\"), S_OK);
  drives->Release();
  std::vector<BinChildId> ids;
  // Ids are fetched one at a time until the enumeration stops returning S_OK.
  for (LONG start = 0;; ++start) {
    BinChildId id = BIN_NO_CHILD;
    LONG count = 1;
    if (folder->EnumChildren(&id, start, &count) != S_OK) break;
    ids.push_back(id);
  }
  ASSERT_EQ(ids.size(), 20u);
  // An id may already have been given back when it is looked up, so a failed Locate is accepted.
  std::thread locator([&] {
    for (const BinChildId id : ids) {
      INamespaceFolder* node = nullptr;
      if (folder->Locate(&node, id) == S_OK) {
        BinItemInfo info{};
        info.mask = BIN_INFO_NAME;
        node->GetInfo(&info);
        node->Release();
      }
    }
  });
  // Gives back every second id, ten of the twenty, while the locator walks the same list.
  for (std::size_t i = 0; i < ids.size(); i += 2) folder->FreeEnumerated(&ids[i], 1);
  BinChildId more = BIN_NO_CHILD;
  LONG count = 1;
  folder->EnumChildren(&more, 0, &count);
  // The locator uses the folder without a reference of its own, so it must end before the Release.
  locator.join();
  folder->Release();
}

}  // namespace
}  // namespace binsrv
