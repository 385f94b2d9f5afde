// The two strips as the program holds them, on the suite's real raster object, window display
// and picture library, over a real show: a headless 640 x 480 window, the show tile and the
// storyboard made in the program's order, and a host that records the program operations the
// strips call. Pictures and shows the tests drop are written by the helpers here.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/picture_files.h"
#include "norv/test_support.h"
#include "storyboard/storyboard_ctrl.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "test_host.h"
#include "test_paths.h"
#include "win/com.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "zxr/iwmx.h"
#include "zxr/izxr.h"
#include "zxr/zxr_ids.h"

namespace tellarion::app::test {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// What the program would be asked, shared by the hosts of both strips.
struct HostRecord {
  IZXR* zxr = nullptr;
  IWMX* wmx = nullptr;
  std::recursive_mutex lock;
  HWND window = nullptr;
  std::string folder;  // the program folder, ending in a backslash
  StoryboardCtrl* tile = nullptr;
  StoryboardCtrl* board = nullptr;
  bool property_open = false;
  bool narration_pending = false;
  bool drag_from_storyboard = false;
  RECT show_area{59, 130, 130, 198};
  std::mutex calls_lock;
  Lines calls;
  std::function<void()> on_backdrop;

  void Note(const std::string& call) {
    std::lock_guard guard(calls_lock);
    calls.push_back(call);
  }
  Lines Take() {
    std::lock_guard guard(calls_lock);
    Lines taken;
    taken.swap(calls);
    return taken;
  }
};

// A picture of a content file: a solid colour taken from its file name (without the folder).
inline std::uint32_t ColourOf(const std::string& path) {
  const std::string name = path.substr(path.find_last_of("\\/") + 1);
  std::uint32_t hash = 2166136261u;
  for (char c : name) hash = (hash ^ std::uint8_t(c)) * 16777619u;
  return hash & 0xFFFFFFu;
}

class RecordingHost final : public StoryboardHost {
 public:
  explicit RecordingHost(HostRecord* record) : r_(record) {}
  IZXR* raster() override { return r_->zxr; }
  IWMX* display() override { return r_->wmx; }
  std::recursive_mutex& display_lock() override { return r_->lock; }
  int Layer(int role) override { return role; }
  void InvalidateBackdrop(bool) override {
    if (r_->on_backdrop) r_->on_backdrop();
  }
  void RedrawShowArea() override {}
  HWND main_window() override { return r_->window; }
  std::string program_folder() override { return r_->folder; }
  StoryboardCtrl* show_tile() override { return r_->tile; }
  StoryboardCtrl* storyboard() override { return r_->board; }
  void MediaBinStep() override {}
  void StopAllSounds() override { r_->Note("StopAllSounds"); }
  bool PropertyPanelOpen() override { return r_->property_open; }
  bool TakePendingNarration() override {
    const bool pending = r_->narration_pending;
    r_->narration_pending = false;
    return pending;
  }
  void KeepNarration() override { r_->Note("KeepNarration"); }
  void CloseFloatingPanels() override { r_->Note("CloseFloatingPanels"); }
  void OpenPropertyPanel(int index, bool audio_cell, bool show_wide) override {
    r_->Note("OpenPropertyPanel(" + std::to_string(index) + "," + std::to_string(audio_cell) + "," +
             std::to_string(show_wide) + ")");
  }
  void UpdateMainPanelButtons() override {}
  bool SetShowPath(const std::string& path) override {
    r_->Note("SetShowPath(" + path + ")");
    return true;
  }
  void MarkShowModified() override { r_->Note("MarkShowModified"); }
  bool GetContentIcon(const char* name, int, ContentIconRecord* icon) override {
    const std::vector<BYTE> pixels = Solid(96, 72, ColourOf(name));
    BYTE* bits = nullptr;
    if (FAILED(r_->zxr->CreateBuffer24(pixels.data(), &bits, 288, 96, 72, nullptr, 0))) return false;
    *icon = ContentIconRecord{bits, 1, 288, 96, 72};
    return true;
  }
  bool DragFromStoryboard() override { return r_->drag_from_storyboard; }
  RECT ShowArea() override { return r_->show_area; }
  void InitializePackagePanel() override { r_->Note("InitializePackagePanel"); }
  void SetWaitCursor() override {}
  void ReportError(HRESULT code, const char* function, const char*, int) override {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", unsigned(code));
    r_->Note(std::string("ReportError(") + text + "," + function + ")");
  }

  static std::vector<BYTE> Solid(int width, int height, std::uint32_t rgb) {
    std::vector<BYTE> pixels(std::size_t(width) * std::size_t(height) * 3u);
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
      pixels[i] = BYTE(rgb), pixels[i + 1] = BYTE(rgb >> 8), pixels[i + 2] = BYTE(rgb >> 16);
    }
    return pixels;
  }

 private:
  HostRecord* r_;
};

// A 24-bit BMP (bottom-up, rows padded to 4 bytes) whose pixel (x, y) (y from the top) is
// colour(x, y) as 0xRRGGBB.
inline void WriteBmp24(const fs::path& path, int width, int height,
                       const std::function<std::uint32_t(int, int)>& colour) {
  norv::test::write_bmp(path, width, height, colour);
}

// A 32-bit TGA with alpha (bottom-up); colour(x, y) as 0xAARRGGBB, y from the top.
inline void WriteTga32(const fs::path& path, int width, int height,
                       const std::function<std::uint32_t(int, int)>& colour) {
  std::string bytes(18, '\0');
  bytes[2] = 2;
  bytes[12] = char(width), bytes[13] = char(width >> 8);
  bytes[14] = char(height), bytes[15] = char(height >> 8);
  bytes[16] = 32;
  bytes[17] = 8;
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = colour(x, y);
      for (int i = 0; i < 4; ++i) bytes += char(c >> (8 * i));
    }
  norv::test::write_file(path, bytes);
}

class StoryboardTest : public ::testing::Test {
 protected:
  static constexpr RECT kBoardRect{48, 5, 544, 98};
  static constexpr RECT kTileRect{59, 130, 71, 68};

  void SetUp() override {
    static const bool registered = [] {
      for (const char* server : {"zxr_mmx.so", "pixvert2.so"}) {
        if (norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s",
                                  (norv::test::bin_dir() / server).string()}) != 0)
          return false;
      }
      return true;
    }();
    ASSERT_TRUE(registered);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    folder_ = norv::test::fresh_dir("storyboard");
    program_ = std::make_unique<tellarion::test::TestHostProgram>(folder_);
    show_ = program_->show();
    record_.folder = tellarion::test::WinPath(norv::test::bin_dir()) + "\\";
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = DefWindowProcA;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "StoryboardTestWindow";
    RegisterClassA(&window_class);
    record_.window = CreateWindowExA(0, "StoryboardTestWindow", "storyboard", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                                     nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(record_.window, nullptr);
    ASSERT_EQ(CoCreateInstance(CLSID_ZXR, nullptr, CLSCTX_INPROC_SERVER, IID_IZXR,
                               reinterpret_cast<void**>(&record_.zxr)),
              S_OK);
    record_.zxr->Initialize();
    ASSERT_EQ(CoCreateInstance(CLSID_WMX, nullptr, CLSCTX_INPROC_SERVER, IID_IWMX,
                               reinterpret_cast<void**>(&record_.wmx)),
              S_OK);
    ASSERT_EQ(record_.wmx->Initialize(record_.window, 20, nullptr, 0, 640, 480), S_OK);
    MakeStrips();
  }

  void TearDown() override {
    board_.reset();
    tile_.reset();
    if (record_.wmx != nullptr) record_.wmx->Release();
    for (BYTE* bits : backdrops_) record_.zxr->FreeBuffer(bits);
    if (record_.zxr != nullptr) record_.zxr->Release();
    if (record_.window != nullptr) DestroyWindow(record_.window);
    program_.reset();
    CoUninitialize();
  }

  // The strips made in the program's order; an earlier pair goes first.
  void MakeStrips() {
    board_.reset();
    tile_.reset();
    record_.board = record_.tile = nullptr;
    const RECT strip_rects[2] = {kTileRect, kBoardRect};
    for (int role = 2; role <= 7; ++role) {
      const RECT& r = strip_rects[role >= 5 ? 1 : 0];
      const RECT clip{r.left, r.top, r.left + r.right, r.top + r.bottom};
      record_.wmx->SetLayerRect(role, &clip);
    }
    // The program's backdrops under the strips: the main panel's picture, here one colour.
    if (backdrops_.empty()) {
      for (int role : {2, 5}) {
        const RECT& r = strip_rects[role == 5 ? 1 : 0];
        const std::vector<BYTE> panel = RecordingHost::Solid(r.right, r.bottom, 0x6C7A89);
        BYTE* bits = nullptr;
        ASSERT_EQ(record_.zxr->CreateBuffer24(panel.data(), &bits, r.right * 3, r.right, r.bottom, nullptr, 0), S_OK);
        WmxSprite* sprite = nullptr;
        record_.wmx->CreateSprite(&sprite, role, r.left, r.top, r.right, r.bottom, 1.0f, 1.0f, 1, bits, r.right * 3, 0);
        record_.wmx->SetSpriteFlags(sprite, 1);
        backdrops_.push_back(bits);
      }
    }
    tile_ = std::make_unique<StoryboardCtrl>(std::make_unique<RecordingHost>(&record_));
    tile_->SetMaxItems(1);
    tile_->SetLayout(true);
    tile_->SetShow(show_);
    RECT tile_rect = kTileRect;
    tile_->SetWindowRect(&tile_rect);
    board_ = std::make_unique<StoryboardCtrl>(std::make_unique<RecordingHost>(&record_));
    board_->SetShow(show_);
    RECT board_rect = kBoardRect;
    board_->SetWindowRect(&board_rect);
    record_.tile = tile_.get();
    record_.board = board_.get();
    ASSERT_TRUE(tile_->Create());
    ASSERT_TRUE(board_->Create());
  }

  // A content file written into the test folder: a picture (BMP of a colour), or an empty file of
  // another kind. Its Windows path.
  std::string Content(const std::string& name, std::uint32_t rgb = 0x336699) {
    const fs::path path = folder_ / name;
    if (path.extension() == ".bmp")
      WriteBmp24(path, 32, 24, [rgb](int, int) { return rgb; });
    else
      norv::test::write_file(path, "content");
    return tellarion::test::WinPath(path);
  }

  // Appends an item for a file to the show and to the strip.
  void AddItem(const std::string& name) {
    const std::string path = Content(name);
    ASSERT_TRUE(show_->AppendFile(path.c_str()));
    ContentIconRecord icon{};
    RecordingHost(&record_).GetContentIcon(path.c_str(), 2, &icon);
    ASSERT_TRUE(board_->AppendItem(&icon, path.c_str()));
    record_.zxr->FreeBuffer(icon.bits);
  }
  void AddItems(int count) {
    for (int i = 0; i < count; ++i) AddItem("item" + std::to_string(i) + ".bmp");
  }

  // The base names of the show's items, in order.
  Lines ShowItems() {
    Lines names;
    for (int i = 0; i < show_->GetObjectCount(); ++i) {
      const std::string& file = show_->GetObject(i)->main_file();
      names.push_back(file.substr(file.find_last_of("\\/") + 1));
    }
    return names;
  }
  Lines StripItems(StoryboardCtrl& strip) {
    Lines names;
    for (int i = 0; i < strip.GetCount(); ++i) {
      const std::string& file = strip.ItemAt(i)->name;
      names.push_back(file.substr(file.find_last_of("\\/") + 1));
    }
    return names;
  }

  // The client point over the storyboard at content x `c` (scroll 0) and row y.
  POINT Screen(int client_x, int client_y) {
    POINT point{client_x, client_y};
    ClientToScreen(record_.window, &point);
    return point;
  }

  fs::path folder_;
  std::unique_ptr<tellarion::test::TestHostProgram> program_;
  TellarionShow* show_ = nullptr;
  HostRecord record_;
  std::unique_ptr<StoryboardCtrl> tile_;
  std::unique_ptr<StoryboardCtrl> board_;
  std::vector<BYTE*> backdrops_;
};

}  // namespace tellarion::app::test
