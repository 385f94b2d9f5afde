// Narration: recording onto the current item, keeping it under a name from its picture, and the
// recorder's news reaching the property panel through the main window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mainwindow/main_commands.h"
#include "panel_fakes.h"
#include "program_fixture.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/file.h"
#include "win/sync.h"

namespace tellarion::app {
namespace {

namespace fs = std::filesystem;

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0 && setenv("NORV_AUDIO", "null", 1) == 0; }();

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

template <typename T>
T At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

class NarrationTest : public test::ProgramFixture<TellarionProgram> {
 protected:
  std::unique_ptr<TellarionProgram> MakeProgram(const StartValues& start) override {
    return std::make_unique<TellarionProgram>(start);
  }
  // The recorded-sounds folder on the host (drive C: is the host's root).
  fs::path Recorded() const {
    std::string text = program_->recorded_sounds_folder().substr(2);
    for (char& c : text)
      if (c == '\\') c = '/';
    return text;
  }
  // An item for the picture, selected on the storyboard.
  ShowObject& SelectItem(const std::string& picture) {
    program_->show()->AppendFile(picture.c_str());
    board_->selected = program_->show()->GetObjectCount() - 1;
    return *program_->show()->GetObject(board_->selected);
  }
  // Dispatches the main window's messages until the recorder has ended.
  void PumpUntilIdle() { test::PumpUntilRecorderIdle(*program_); }
  std::string SoundOf(ShowObject& item) {
    std::string file;
    item.GetStringProperty(property::kSoundFilename, &file);
    return file;
  }
};

TEST_F(NarrationTest, NarrationQualityRecordsMono16BitAt11025) {
  ShowObject& item = SelectItem("beach.jpg");
  program_->narration_quality = 1;
  EXPECT_TRUE(program_->StartNarration());
  EXPECT_TRUE(program_->narration_active);
  EXPECT_TRUE(program_->narration_pending);
  EXPECT_EQ(SoundOf(item), program_->recorded_sounds_folder() + "\\tmp.wav");
  Sleep(1000);
  program_->StopAllSounds();
  PumpUntilIdle();
  EXPECT_FALSE(program_->narration_active);
  EXPECT_TRUE(program_->narration_pending);
  const auto bytes = ReadAll(Recorded() / "tmp.wav");
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(At<std::uint32_t>(bytes, 24), 11025u);
  EXPECT_EQ(At<std::uint16_t>(bytes, 22), 1);
  EXPECT_EQ(At<std::uint16_t>(bytes, 34), 16);
  EXPECT_EQ(At<std::uint32_t>(bytes, 28), 22050u);
  EXPECT_EQ(At<std::uint16_t>(bytes, 32), 2);
  EXPECT_EQ(At<std::uint32_t>(bytes, 40), bytes.size() - 44);
  EXPECT_GE(bytes.size() - 44, 2u * 8191u);
}

// A button's click sound that ends while the user narrates leaves the recording running; the
// stop button ends it.
TEST_F(NarrationTest, AnInterfaceSoundEndingLeavesTheRecordingRunning) {
  SelectItem("beach.jpg");
  ASSERT_TRUE(program_->StartNarration());
  PostMessageA(program_->main_hwnd(), kMessageSoundEnded, 0, 0);
  MSG message;
  while (PeekMessageA(&message, program_->main_hwnd(), 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  Sleep(500);
  EXPECT_TRUE(program_->narration_active);
  EXPECT_TRUE(program_->narration_recorder->busy());
  program_->StopAllSounds();
  PumpUntilIdle();
  EXPECT_FALSE(program_->narration_active);
  EXPECT_TRUE(program_->narration_pending) << "the recording is kept for the item";
}

TEST_F(NarrationTest, KeptNarrationsAreNumberedAfterThePicture) {
  ShowObject& item = SelectItem("beach.jpg");
  for (const char* expected : {"beach_1.wav", "beach_2.wav"}) {
    ASSERT_TRUE(program_->StartNarration());
    Sleep(200);
    program_->StopAllSounds();
    PumpUntilIdle();
    ASSERT_TRUE(program_->KeepNarration()) << expected;
    EXPECT_EQ(SoundOf(item), program_->recorded_sounds_folder() + "\\" + expected);
    EXPECT_TRUE(fs::exists(Recorded() / expected));
    EXPECT_FALSE(fs::exists(Recorded() / "tmp.wav"));
  }
}

// The keep gives up when the temporary file stays held (here by an open handle that shares
// nothing), reports it and leaves the item on the temporary file.
TEST_F(NarrationTest, AFailedKeepLeavesTheTemporaryFileAndTheItemOnIt) {
  ShowObject& item = SelectItem("beach.jpg");
  ASSERT_TRUE(program_->StartNarration());
  Sleep(200);
  program_->StopAllSounds();
  PumpUntilIdle();
  const std::string temp = program_->recorded_sounds_folder() + "\\tmp.wav";
  HANDLE held = CreateFileA(temp.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const DWORD before = GetTickCount();
  EXPECT_FALSE(program_->KeepNarration());
  EXPECT_GE(GetTickCount() - before, 100u);  // ten pauses between eleven attempts
  CloseHandle(held);
  EXPECT_TRUE(fs::exists(Recorded() / "tmp.wav"));
  EXPECT_EQ(SoundOf(item), program_->recorded_sounds_folder() + "\\tmp.wav");
  EXPECT_TRUE(program_->NarrationFileInUse());
}

TEST_F(NarrationTest, TicksShowTheLengthAndTheEndPopsTheButtonsUp) {
  test::CallLog log;
  test::FakeControl length(&log, "length", 1);
  test::FakeControl play(&log, "play", 1320);
  test::FakeControl record(&log, "record", 1321);
  play.state = record.state = 0x1;
  program_->property_window = std::make_unique<WindowBase>(program_.get());
  program_->property_slots.sound_length_box = &length;
  program_->property_slots.play_button = &play;
  program_->property_slots.record_button = &record;
  program_->recording_start = GetTickCount() - 67'000;
  PostMessageA(program_->main_hwnd(), kMessageNarrationTick, 0, 0);
  PostMessageA(program_->main_hwnd(), kMessageNarrationFinished, 0, 0);
  program_->narration_active = true;
  MSG message;
  while (PeekMessageA(&message, program_->main_hwnd(), 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  EXPECT_EQ(length.text, "0:01:07");
  EXPECT_FALSE(play.down());
  EXPECT_FALSE(record.down());
  EXPECT_FALSE(program_->narration_active);
  program_->property_slots = PropertyPanelSlots{};
  program_->property_window.reset();
}

// The recorder ticks on its thread while the UI thread closes the property window: the thread
// only posts, and the UI thread finds no panel to update.
TEST_F(NarrationTest, ClosingThePropertyWindowWhileTheRecorderTicks) {
  test::CallLog log;
  test::FakeControl length(&log, "length", 1);
  program_->property_window = std::make_unique<WindowBase>(program_.get());
  program_->property_slots.sound_length_box = &length;
  SelectItem("beach.jpg");
  ASSERT_TRUE(program_->StartNarration());
  MSG message;
  for (int i = 0; i < 20; ++i) {
    while (PeekMessageA(&message, program_->main_hwnd(), 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Sleep(100);
  }
  program_->property_slots = PropertyPanelSlots{};
  program_->property_window.reset();
  for (int i = 0; i < 10; ++i) {
    while (PeekMessageA(&message, program_->main_hwnd(), 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Sleep(100);
  }
  program_->StopAllSounds();
  PumpUntilIdle();
  EXPECT_FALSE(length.text.empty());
  EXPECT_FALSE(program_->narration_active);
}

}  // namespace
}  // namespace tellarion::app
