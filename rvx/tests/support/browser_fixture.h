// A bin browser as a host sees it: the servers registered by regsvr32 (the look from binlook, the
// default look drawn at build time), a 320 x 240 window on the headless desktop, drive D: mapped
// to a fresh folder, and a sink that records every report by the item's name.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "rvx/ibin_browser.h"
#include "rvx/rvx_ids.h"
#include "support/wmx_harness.h"
#include "win/com.h"
#include "win/user.h"
#include "win/timing.h"

namespace rvx::test {

namespace fs = std::filesystem;

inline std::string program(const char* name) { return (norv::test::bin_dir() / name).string(); }

class RecordingSink : public IBinBrowserEvents {
 public:
  IBinBrowser* browser = nullptr;

  std::vector<std::string> Take() {
    std::lock_guard guard(lock_);
    return std::exchange(events_, {});
  }

  LONG OnFolderOpened(const char* folder) override { return Record("opened " + std::string(folder)); }
  LONG OnItemSelected(BinItem* item) override { return Record("selected " + Name(item)); }
  LONG OnItemDeselected(BinItem* item) override { return Record("deselected " + Name(item)); }
  LONG OnItemDragged(BinItem* item) override { return Record("dragged " + Name(item)); }
  LONG OnItemOpened(BinItem* item) override { return Record("item opened " + Name(item)); }
  LONG OnViewChanged(BinItem* item) override { return Record("view " + Name(item)); }
  // Arrives on the picon thread too; counted only.
  LONG OnItemAdded(BinItem*) override {
    std::lock_guard guard(lock_);
    ++added_;
    return 0;
  }
  LONG OnDragOut(BinItem* item) override { return Record("drag out " + Name(item)); }

 private:
  std::string Name(BinItem* item) {
    if (item == nullptr) return "(none)";
    BinItemPosition position{};
    browser->GetItemPosition(item, &position);
    return position.name != nullptr ? position.name : "?";
  }
  LONG Record(std::string event) {
    std::lock_guard guard(lock_);
    events_.push_back(std::move(event));
    return 0;
  }

  std::mutex lock_;
  std::vector<std::string> events_;
  int added_ = 0;
};

class BrowserFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

  void SetUp() override {
    // Every drive a test uses is named here, before the browser's threads start: the layer reads
    // drives from the environment on every thread, and changing the environment while another
    // thread reads it can free what that thread is reading.
    drive_ = norv::test::fresh_dir("rvx_browser");
    setenv("NORV_DRIVE_D", drive_.c_str(), 1);
    second_drive_ = norv::test::fresh_dir("rvx_browser_e");
    setenv("NORV_DRIVE_E", second_drive_.c_str(), 1);
    for (const char* server : {"zxr_mmx.so", "pixvert2.so", "rvx.so", "binlook.so"})
      ASSERT_EQ(norv::test::run_tool({program("regsvr32"), "/s", program(server)}), 0) << server;
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    window_ = zxr::test::make_window(0, 0, kWidth, kHeight);
    ASSERT_EQ(CoCreateInstance(CLSID_BinBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IBinBrowser,
                               reinterpret_cast<void**>(&browser_)),
              S_OK);
    sink_.browser = browser_;
    ASSERT_EQ(browser_->SetEventSink(&sink_), S_OK);
    ASSERT_EQ(browser_->Create(window_, nullptr, nullptr, 0), S_OK);
  }
  void TearDown() override {
    if (browser_ != nullptr) browser_->Release();
    DestroyWindow(window_);
    CoUninitialize();
    norv::desktop::set_message_box_answer({});
    unsetenv("NORV_DRIVE_D");
    unsetenv("NORV_DRIVE_E");
  }

  void file(const std::string& relative, const std::string& text = "x") {
    fs::create_directories((drive_ / relative).parent_path());
    norv::test::write_file(drive_ / relative, text);
  }
  void folder(const std::string& relative) { fs::create_directories(drive_ / relative); }

  // Opens a folder and lists it; the reports so far are dropped.
  void open(const std::string& path) {
    ASSERT_EQ(browser_->SetFolder(path.c_str()), S_OK);
    ASSERT_EQ(browser_->StartScan(), S_OK);
    sink_.Take();
  }

  std::vector<std::string> names() {
    std::vector<std::string> listed;
    BinItem* item = nullptr;
    browser_->GetFirstItem(&item);
    while (item != nullptr) {
      BinItemPosition position{};
      browser_->GetItemPosition(item, &position);
      listed.push_back(position.name);
      if (browser_->GetNextItem(&item) != S_OK) break;
    }
    return listed;
  }

  BinItem* item(const std::string& name) {
    BinItem* found = nullptr;
    EXPECT_EQ(browser_->FindItem(&found, name.c_str()), S_OK) << name;
    return found;
  }

  // The middle of the item's tile in window coordinates.
  POINT centre(const std::string& name) {
    BinItemPosition position{};
    EXPECT_EQ(browser_->GetItemPosition(item(name), &position), -1);
    BinLayout layout{};
    browser_->GetLayout(&layout);
    return {position.x + layout.scrollX + 32, position.y + layout.scrollY + 24};
  }

  std::string current_folder() {
    BinBrowserState state{};
    browser_->GetState(&state);
    return state.folder != nullptr ? state.folder : "";
  }

  // Timer ticks until the browser's listing holds `name` (the change notification of a folder
  // arrives on its own time).
  bool tick_until_listed(const std::string& name) {
    for (int i = 0; i < 2000; ++i) {
      BinItem* found = nullptr;
      if (browser_->FindItem(&found, name.c_str()) == S_OK) return true;
      browser_->HandleMessage(0, 0, BIN_EVENT_TICK);
      Sleep(5);
    }
    return false;
  }

  fs::path drive_;
  fs::path second_drive_;  // E:
  HWND window_ = nullptr;
  IBinBrowser* browser_ = nullptr;
  RecordingSink sink_;
};

}  // namespace rvx::test
