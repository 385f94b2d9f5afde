// Container shows and container content files read through the real engine once a program has
// loaded it: the engine library from the program folder, the content build's containers and one
// show container written by rjvmake, played headless on the virtual clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/ddraw_test.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "tellarion/show_content_file.h"
#include "tellarion/show_object.h"
#include "tellarion/show_playback.h"
#include "test_host.h"
#include "test_paths.h"

namespace tellarion {
namespace {

namespace fs = std::filesystem;

const bool g_virtual_clock = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

const fs::path kContent = norv::test::bin_dir() / "content";

// Whether any presented frame shows the colour (0xRRGGBB) in its middle, allowing for the
// rounding of a 16-bit play depth.
bool AnyFrameShows(const fs::path& frames, std::uint32_t colour) {
  norv::ddraw::wait_for_captured_frames();
  for (const auto& entry : fs::directory_iterator(frames)) {
    norv::desktop::Image image;
    if (!norv::desktop::load_png(entry.path(), &image) || image.width < 1) continue;
    const std::uint32_t pixel = image.at(image.width / 2, image.height / 2);
    bool close = true;
    for (int shift : {0, 8, 16}) {
      const int got = int((pixel >> shift) & 0xFF), wanted = int((colour >> shift) & 0xFF);
      close = close && got - wanted <= 8 && wanted - got <= 8;
    }
    if (close) return true;
  }
  return false;
}

class RecordingHost : public test::TestHostProgram {
 public:
  using TestHostProgram::TestHostProgram;
  bool QueueReport(HRESULT code, const char*, const char*, int, const char*) override {
    codes.push_back(code);
    return true;
  }
  bool ReportError(HRESULT code, const char*, const char*, int, const char*, bool, bool, bool) override {
    codes.push_back(code);
    return true;
  }
  std::vector<HRESULT> codes;
};

class EngineContainersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_virtual_clock);
    folder_ = norv::test::fresh_dir("engine-containers");
    fs::copy_file(norv::test::bin_dir() / "vireo.so", folder_ / "vireo.so");
    host_ = std::make_unique<RecordingHost>(folder_);
    ASSERT_TRUE(host_->Initialize());
    show_ = host_->show();
  }
  void TearDown() override {
    playback_.reset();
    host_.reset();
    test::DrainMessages();
  }
  void StartEngine() {
    playback_ = std::make_unique<ShowPlayback>(host_.get(), show_);
    ASSERT_TRUE(playback_->StartEngine()) << std::hex << playback_->last_result();
  }
  std::vector<std::string> MainFiles() const {
    std::vector<std::string> files;
    for (int i = 0; i < show_->GetObjectCount(); ++i) files.push_back(show_->GetObject(i)->main_file());
    return files;
  }

  fs::path folder_;
  std::unique_ptr<RecordingHost> host_;
  TellarionShow* show_ = nullptr;
  std::unique_ptr<ShowPlayback> playback_;
};

TEST_F(EngineContainersTest, ContainersNeedTheLoadedEngineAndReadAsTheirPlainTwins) {
  const std::string container = test::WinPath(kContent / "Shows" / "Formats.rjv");
  const std::string colour = test::WinPath(kContent / "Effects" / "Meadow.rjv");
  // No engine yet: a container is of no known kind and reads as a failure that changes nothing.
  EXPECT_EQ(ClassifyContentFile(container.c_str()), kContentUnknown);
  EXPECT_FALSE(ShowContentFile(colour.c_str()).loaded);
  ASSERT_TRUE(show_->SetShowFileName(container.c_str()));
  EXPECT_FALSE(show_->ReadShowFile());
  EXPECT_EQ(show_->GetObjectCount(), 0);

  StartEngine();
  const struct {
    const char* name;
    int kind;
  } kinds[] = {{"Shows/Formats.rjv", kContentShow}, {"Effects/Meadow.rjv", kContentColour},
               {"Shows/Formats.tlv", kContentShow}, {"Shows/Missing.rjv", kContentUnknown}};
  for (const auto& [name, kind] : kinds)
    EXPECT_EQ(ClassifyContentFile(test::WinPath(kContent / name).c_str()), kind) << name;

  ASSERT_TRUE(show_->SetShowFileName(test::WinPath(kContent / "Shows" / "Formats.tlv").c_str()));
  ASSERT_TRUE(show_->ReadShowFile());
  const std::vector<std::string> plain = MainFiles();
  ASSERT_TRUE(show_->SetShowFileName(container.c_str()));
  ASSERT_TRUE(show_->ReadShowFile());
  EXPECT_GE(plain.size(), 5u);
  EXPECT_EQ(MainFiles(), plain);
  EXPECT_TRUE(host_->codes.empty());

  const ShowContentFile from_container(colour.c_str());
  const ShowContentFile from_text(test::WinPath(kContent / "Effects" / "Meadow.clr").c_str());
  ASSERT_TRUE(from_container.loaded);
  ASSERT_TRUE(from_text.loaded);
  EXPECT_EQ(from_container.Red, from_text.Red);
  EXPECT_EQ(from_container.Green, from_text.Green);
  EXPECT_EQ(from_container.Blue, from_text.Blue);
  EXPECT_EQ(from_container.Red, 60);
  // A missing stream and a missing file fail without a buffer left behind.
  EXPECT_FALSE(ShowContentFile(container.c_str()).loaded);  // a show carries no "rgb.txt"
  EXPECT_FALSE(ShowContentFile(test::WinPath(folder_ / "none.rjv").c_str()).loaded);

  // Leaving the engine unbinds the show again.
  playback_.reset();
  EXPECT_EQ(show_->GetEngine(), nullptr);
  EXPECT_FALSE(ShowContentFile(colour.c_str()).loaded);
}

// Inside a container a section's reader leaves the line that ends it under the cursor, so a
// header right after a key line starts the next section instead of being lost.
TEST_F(EngineContainersTest, AContainerHeaderRightAfterAKeyLineStartsItsSection) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"headers after key lines", "[File ID]\r\nType=Tellarion\r\nVersion=1.1\r\n[Show Object]\r\nLoop=true\r\n"
                                  "[Object 0]\r\nType=2\r\n[Object 1]\r\nType=3\r\n"},
      {"headers after empty lines", "[File ID]\r\nType=Tellarion\r\n\r\n[Show Object]\r\nLoop=true\r\n\r\n"
                                    "[Object 0]\r\nType=2\r\n\r\n[Object 1]\r\nType=3\r\n"},
  };
  StartEngine();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteBytes(folder_ / "show.txt", c.text);
    const fs::path made = folder_ / "Sections.rjv";
    fs::remove(made);
    ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "rjvmake").string(), made.string(), "show",
                                    "show.txt=" + (folder_ / "show.txt").string()}),
              0);
    ASSERT_TRUE(show_->SetShowFileName(test::WinPath(made).c_str()));
    ASSERT_TRUE(show_->ReadShowFile());
    EXPECT_TRUE(show_->GetShowObject()->Loop);
    ASSERT_EQ(show_->GetObjectCount(), 2);
    EXPECT_EQ(show_->GetObject(0)->type, 2);
    EXPECT_EQ(show_->GetObject(1)->type, 3);
  }
  EXPECT_TRUE(host_->codes.empty());
}

TEST_F(EngineContainersTest, AContainerShowFromRjvmakePlaysHeadlessWithItsColourContainer) {
  const std::string text = "[File ID]\r\nType=Tellarion\r\nVersion=1.1\r\n\r\n[Show Object]\r\nType=1\r\n\r\n[Object 0]\r\n"
                           "Filename=" + test::WinPath(kContent / "Pictures" / "Greyscale.jpg") +
                           "\r\nType=2\r\nDuration=1.0\r\n\r\n[Object 1]\r\nFilename=" +
                           test::WinPath(kContent / "Effects" / "Meadow.rjv") + "\r\nType=3\r\nDuration=1.0\r\n";
  test::WriteBytes(folder_ / "show.txt", text);
  const fs::path made = folder_ / "Two.rjv";
  ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "rjvmake").string(), made.string(), "show",
                                  "show.txt=" + (folder_ / "show.txt").string()}),
            0);

  StartEngine();
  ASSERT_TRUE(show_->SetShowFileName(test::WinPath(made).c_str()));
  ASSERT_TRUE(show_->ReadShowFile());
  ASSERT_EQ(show_->GetObjectCount(), 2);
  EXPECT_EQ(show_->GetObject(1)->type, kContentColour);
  EXPECT_EQ(show_->GetObject(1)->file_status, kStatusPresent);

  const fs::path frames = folder_ / "frames";
  fs::create_directories(frames);
  setenv("NORV_CAPTURE", frames.c_str(), 1);
  ASSERT_TRUE(show_->PlayShowFrom(0, 0));
  ASSERT_TRUE(playback_->WaitForEnd(120000));
  EXPECT_FALSE(FAILED(playback_->last_result())) << std::hex << playback_->last_result();
  unsetenv("NORV_CAPTURE");
  EXPECT_TRUE(host_->codes.empty()) << std::hex << host_->codes.front();
  // The colour item shows the colour its container's "rgb.txt" names (an unreadable one is black).
  EXPECT_TRUE(AnyFrameShows(frames, 0x3C8C3Cu));
}

}  // namespace
}  // namespace tellarion
