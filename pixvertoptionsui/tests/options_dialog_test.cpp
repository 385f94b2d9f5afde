// The options dialog on the headless desktop and the virtual clock: the calling protocol, what
// the show switches leave visible, the accept, Escape and Enter answers, and the quality polling
// with its preview of a JPEG picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "dialog/byte_size.h"
#include "fake_format.h"
#include "norv/clock.h"
#include "options_fixture.h"
#include "pixvert/manager.h"
#include "win/file.h"
#include "win/timing.h"
#include "win/user_constants.h"

namespace {

// The clock is chosen before the layer starts.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using pixoptions::PixOptionsDialog;
using pixoptions::test::ActInDialog;
using pixoptions::test::DefaultRecord;
using pixoptions::test::FakeFormat;
using pixoptions::test::OptionsObject;
using pixoptions::test::RunDialogUntil;

// Counts the changes it hears, with the clock's time of each.
class CountingListener final : public PixOptionsListener {
 public:
  // Refuses every interface, so the dialog can reach this listener only through the pointer it is
  // handed.
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The count only records balance: the listener lives on the test's stack, so reaching zero
  // deletes nothing.
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  // Time and quality are pushed together, so the same index in both vectors describes one change.
  // The quality is copied out because the record goes on changing while the dialog runs.
  HRESULT OptionsChanged(PixvertOptions* record) override {
    times.push_back(GetTickCount());
    qualities.push_back(record->compressionValue);
    return S_OK;
  }
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT Reserved5() override { return E_NOTIMPL; }
  // Answers with whatever the test put in the two fields; a test raises result_ms to pose as a
  // slow display.
  HRESULT GetResult(LONG* size, LONG* milliseconds) override {
    *size = result_size;
    *milliseconds = result_ms;
    return S_OK;
  }
  std::vector<DWORD> times;
  std::vector<int> qualities;
  LONG result_size = 4000;
  LONG result_ms = 0;
  // Starts at one for the test's own hold, so balanced AddRef and Release calls bring it back to
  // one.
  ULONG references = 1;
};

class OptionsDialog : public pixoptions::test::DialogTest {
 protected:
  void SetUp() override {
    // The first half says the variable was set, the second that the layer really took it up.
    // Without the virtual clock the exact tick times below could not be expected.
    ASSERT_TRUE(g_virtual && norv::clock::is_virtual());
    DialogTest::SetUp();
  }
  void TearDown() override {
    // These go before the base TearDown, which ends COM. They are still null in tests that load no
    // picture, and also when SetUp stopped early, since TearDown runs even then.
    if (picture_ != nullptr) picture_->Release();
    if (format_ != nullptr) format_->Release();
    picture_ = nullptr;
    format_ = nullptr;
    DialogTest::TearDown();
  }

  // A JPEG made by an outside tool, loaded through the picture library.
  void LoadJpeg(int width, int height) {
    picture_path_ = norv::test::fresh_dir("pictures") / "Shot0042b.jpg";
    // The fixed seed asks for the same fractal on each run.
    ASSERT_EQ(norv::test::run_tool({"convert", "-size", std::to_string(width) + "x" + std::to_string(height),
                                    "plasma:fractal", "-seed", "7", picture_path_.string()}),
              0);
    IPixvertManager4* manager = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager4,
                               reinterpret_cast<void**>(&manager)),
              S_OK);
    ASSERT_EQ(manager->FindFormatForFile(picture_path_.string().c_str(), 0, nullptr, &format_, 1), S_OK);
    manager->Release();
    ASSERT_EQ(format_->Load4(picture_path_.string().c_str(), 0x400, &picture_, nullptr), S_OK);
    // Replaces the default values in the record whose address SetUp already gave the options
    // object.
    format_->GetOptions(&record_);
  }
  std::filesystem::path picture_path_;
  IPixvertFormat4* format_ = nullptr;
  IPixvertImage2* picture_ = nullptr;
};

TEST_F(OptionsDialog, ProtocolCallsKeepWhatTheyAreGiven) {
  pixoptions::PixOptionsUI& ui = *object_->ui;
  // Mode 2 is accepted with S_OK yet leaves the flag off; mode 1 turns it on.
  EXPECT_EQ(object_->options->SetMode(2), S_OK);
  EXPECT_FALSE(ui.mode_flag());
  object_->options->SetMode(1);
  EXPECT_TRUE(ui.mode_flag());
  object_->options->SetPanelFile("C:\\P\\My.opt");
  EXPECT_EQ(ui.panel_path(), "C:\\P\\My.pnl");
  // 0x21 has bits 0 and 5 set, so of the six switches just the first and the last may read as on.
  object_->options->SetShowFlags(0x21);
  for (int bit = 0; bit < 6; ++bit) EXPECT_EQ(ui.show_switch(bit), bit == 0 || bit == 5) << bit;
  object_->options->SetOwnerValue(100);
  EXPECT_EQ(ui.update_interval(), 100u);
}

TEST_F(OptionsDialog, NoSwitchesHideEverySubPanelAndSectionLabel) {
  object_->options->SetShowFlags(0);
  bool checked = false;
  // The action has to be hooked in before Run, which is modal and returns only when the dialog
  // ends. The checked flag proves the action ran; without it, a dialog that never came up could go
  // unnoticed.
  ActInDialog([&](HWND dialog) {
    pixoptions::PixOptionsUI& ui = *object_->ui;
    for (int n = 1; n <= 3; ++n) EXPECT_FALSE(ui.sub_panel_shown(n)) << n;
    EXPECT_FALSE(ui.colour_panel().holder().shown());
    EXPECT_FALSE(ui.preview_panel().holder().shown());
    for (int which : {pixoptions::kShowQuality, pixoptions::kShowDepth, pixoptions::kShowNaming,
                      pixoptions::kShowFileName})
      EXPECT_FALSE(ui.section_label_shown(which)) << which;
    // Nothing listens: the quality is never polled.
    EXPECT_FALSE(ui.dialog().timer_running());
    EXPECT_EQ(ui.picture_size_label().Text(), "No Data");
    checked = true;
    // Posted rather than sent, so the action returns to the dialog's loop before the command ends
    // the dialog.
    PostMessageA(dialog, WM_COMMAND, pixoptions::kCommandAccept, 0);
  });
  EXPECT_EQ(object_->options->Run(nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(checked);
}

TEST_F(OptionsDialog, EnterKeepsTheDialogEscapeCancelsAcceptAccepts) {
  ActInDialog([](HWND dialog) {
    SetForegroundWindow(dialog);
    norv::desktop::key_press(VK_RETURN);
    // Handles the Enter key at once, without waiting for more messages, so the next line sees its
    // effect. The Escape below is left to the dialog's own loop.
    pixoptions::test::Pump(dialog);
    EXPECT_NE(PixOptionsDialog::Current(), nullptr);  // Enter left it open
    SetForegroundWindow(dialog);
    norv::desktop::key_press(VK_ESCAPE);
  });
  EXPECT_EQ(object_->options->Run(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(PixOptionsDialog::Current(), nullptr);

  OptionsObject second;
  // The second object gets its record and panel here, as SetUp does for the first one.
  second.options->SetOptionsRecord(&record_);
  second.options->SetPanelFile((norv::test::bin_dir() / "PixvertOpt.pnl").string().c_str());
  ActInDialog([&](HWND) {
    RECT button{};
    ASSERT_EQ(second.ui->dialog().accept_button().GetRect(&button), S_OK);
    // Clicks the middle of the button: edges at 10 and 50 would give 30.
    norv::desktop::click((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  });
  EXPECT_EQ(second.options->Run(nullptr, nullptr, nullptr), 0);
}

TEST_F(OptionsDialog, AutoFlagWithoutFormatLeavesTheSliderEnabledAndNoCompression) {
  // 13 is 8 + 4 + 1, so switches 0, 2 and 3 are on.
  object_->options->SetShowFlags(13);
  object_->options->SetAutoFlag(1);
  ActInDialog([&](HWND dialog) {
    // A clear 0x40 bit is what the test reads as an enabled slider.
    EXPECT_EQ(object_->ui->quality_slider().State() & 0x40, 0u);
    EXPECT_EQ(object_->ui->compression_button().Text(), "None");
    EXPECT_FALSE(object_->ui->list_mode());
    PostMessageA(dialog, WM_COMMAND, pixoptions::kCommandCancel, 0);
  });
  EXPECT_EQ(object_->options->Run(nullptr, nullptr, nullptr), 1);
}

TEST_F(OptionsDialog, TheFirstQualityIsAppliedOnTheSecondTickAndAMovedSliderOnce) {
  CountingListener listener;
  object_->options->SetShowFlags(13);
  object_->options->SetAutoFlag(1);
  DWORD opened = 0;
  ActInDialog([&](HWND dialog) {
    opened = GetTickCount();
    RunDialogUntil(dialog, [&] { return !listener.times.empty(); });
    // The clock moves on only while the loop waits, so the delay can be compared exactly: 100 +
    // 750 = 850.
    ASSERT_EQ(listener.times.size(), 1u);
    // Ticks at 100 ms (the quality is seen) and 750 ms later (it stood still: applied).
    EXPECT_EQ(listener.times[0] - opened, 850u);
    // 75 is the quality that DefaultRecord put in the record.
    EXPECT_EQ(listener.qualities[0], 75);

    object_->ui->quality_slider().SetInt(40);
    const DWORD moved = GetTickCount();
    // 3000 ms is four periods of 750 ms, long enough for a repeated application of the same
    // quality to show up as a third entry.
    const DWORD until = moved + 3000;
    RunDialogUntil(dialog, [&] { return GetTickCount() >= until; });
    ASSERT_EQ(listener.times.size(), 2u);  // applied once
    EXPECT_EQ(listener.qualities[1], 40);
    EXPECT_GT(listener.times[1] - moved, 0u);
    // One tick sees the new value and the next finds it unchanged, so two periods of 750 ms are
    // the most it can take.
    EXPECT_LE(listener.times[1] - moved, 1500u);  // one or two periods later
    PostMessageA(dialog, WM_COMMAND, pixoptions::kCommandAccept, 0);
  });
  EXPECT_EQ(object_->options->Run(nullptr, nullptr, &listener), 0);
  // The dialog writes the chosen quality through to the caller's record, whose address was given
  // in SetUp.
  EXPECT_EQ(record_.compressionValue, 40);
  EXPECT_EQ(listener.references, 1u);  // held only while the dialog ran
}

TEST_F(OptionsDialog, ASlowFirstDisplayPollsEvery200Milliseconds) {
  CountingListener preview;
  preview.result_ms = 250;
  // This listener stands in for the preview's own, so changes reach it although Run below gets no
  // listener.
  object_->ui->set_preview_listener_for_tests(&preview);
  object_->options->SetShowFlags(13);
  object_->options->SetAutoFlag(1);
  ActInDialog([&](HWND dialog) {
    RunDialogUntil(dialog, [&] { return !preview.times.empty(); });
    // The 250 ms reported for the first display brings the interval down to 200 ms.
    EXPECT_EQ(object_->ui->update_interval(), 200u);
    EXPECT_EQ(object_->ui->size_text(), pixoptions::FormatByteSize(4000, 1));
    object_->ui->quality_slider().SetInt(60);
    const DWORD moved = GetTickCount();
    RunDialogUntil(dialog, [&] { return preview.times.size() == 2; });
    EXPECT_LE(GetTickCount() - moved, 400u);  // within two periods of 200 ms
    PostMessageA(dialog, WM_COMMAND, pixoptions::kCommandCancel, 0);
  });
  EXPECT_EQ(object_->options->Run(nullptr, nullptr, nullptr), 1);
}

TEST_F(OptionsDialog, APreviewOfAJpegShowsTheStoredSizeAndLeavesNoFile) {
  LoadJpeg(320, 240);
  const std::filesystem::path folder = norv::test::fresh_dir("current");
  // The current folder is a new, empty one, so a temporary file left there by the preview would be
  // found after the run.
  ASSERT_TRUE(SetCurrentDirectoryA(folder.string().c_str()));
  // 0x33 turns on switches 0, 1, 4 and 5.
  object_->options->SetShowFlags(0x33);
  LONG staged = 0;
  std::string text;
  ActInDialog([&](HWND dialog) {
    // A staged size other than zero means the preview has saved the picture once; reading the
    // texts earlier would catch them before the first result.
    RunDialogUntil(dialog, [&] { return object_->ui->preview_panel().staged_size() != 0; });
    staged = object_->ui->preview_panel().staged_size();
    text = object_->ui->size_text();
    EXPECT_NE(object_->ui->preview_panel().view(), nullptr);
    EXPECT_EQ(object_->ui->picture_size_label().Text(), "320 * 240");
    PostMessageA(dialog, WM_COMMAND, pixoptions::kCommandAccept, 0);
  });
  ASSERT_EQ(object_->options->Run(format_, picture_, nullptr), 0);
  EXPECT_EQ(text, pixoptions::FormatByteSize(staged, 1));
  // Must come before the conversion below, which writes its own file into this folder.
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  // The same save written by the conversion tool at the same quality has that many bytes.
  const std::filesystem::path converted = folder / "converted.jpg";
  ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "pixconv").string(), picture_path_.string(),
                                  converted.string(), "quality=" + std::to_string(record_.compressionValue)}),
            0);
  // Compares the number of bytes, not their contents.
  EXPECT_EQ(static_cast<LONG>(std::filesystem::file_size(converted)), staged);
}

TEST_F(OptionsDialog, AMissingPanelFileStillShowsTheDialog) {
  // The dialog size is taken from the name alone, so it holds although the file cannot be loaded.
  object_->options->SetPanelFile("C:\\nowhere\\Missing800x600.opt");
  ActInDialog([](HWND dialog) {
    RECT rect{};
    GetWindowRect(dialog, &rect);
    EXPECT_EQ(rect.right - rect.left, 760);  // 800 x 600 less 40 each way
    EXPECT_EQ(rect.bottom - rect.top, 560);
    PostMessageA(dialog, WM_COMMAND, pixoptions::kCommandCancel, 0);
  });
  EXPECT_EQ(object_->options->Run(nullptr, nullptr, nullptr), 1);
}

TEST_F(OptionsDialog, TheTranslatorsOwnOptionsDialogRunsThroughTheRegisteredServer) {
  LoadJpeg(64, 48);
  bool ran = false;
  ActInDialog([&](HWND dialog) {
    ran = true;
    PostMessageA(dialog, WM_COMMAND, pixoptions::kCommandCancel, 0);
  });
  // The translator opens the dialog itself instead of going through object_, so the action can
  // work only with the window it is given. The cancel comes back as 1.
  EXPECT_EQ(format_->ShowOptionsDialog((norv::test::bin_dir() / "PixvertOpt.pnl").string().c_str(), picture_, 0,
                                       nullptr),
            1);
  EXPECT_TRUE(ran);
}

TEST_F(OptionsDialog, AShorterUpdateIntervalAppliesWithinIt) {
  CountingListener listener;
  object_->options->SetShowFlags(13);
  object_->options->SetAutoFlag(1);
  object_->options->SetOwnerValue(100);
  ActInDialog([&](HWND dialog) {
    const DWORD opened = GetTickCount();
    RunDialogUntil(dialog, [&] { return !listener.times.empty(); });
    // The interval of 100 ms replaces the 750 ms wait, so the total is 100 + 100 = 200.
    EXPECT_EQ(listener.times[0] - opened, 200u);  // seen at 100 ms, applied one interval later
    object_->ui->quality_slider().SetInt(30);
    const DWORD moved = GetTickCount();
    RunDialogUntil(dialog, [&] { return listener.times.size() == 2; });
    // Again two periods at most, one to see the new value and one to find it at rest.
    EXPECT_LE(GetTickCount() - moved, 200u);
    PostMessageA(dialog, WM_COMMAND, pixoptions::kCommandCancel, 0);
  });
  EXPECT_EQ(object_->options->Run(nullptr, nullptr, &listener), 1);
}

TEST_F(OptionsDialog, ThePreviewsListenerAnswersOnlyWithBothPlaces) {
  PixOptionsListener* preview = object_->ui->preview_panel().listener();
  LONG size = 0, milliseconds = 0;
  EXPECT_EQ(preview->GetResult(nullptr, &milliseconds), E_INVALIDARG);
  EXPECT_EQ(preview->GetResult(&size, nullptr), E_INVALIDARG);
  EXPECT_EQ(preview->GetResult(&size, &milliseconds), S_OK);
  EXPECT_EQ(size, 0);
  // Starts out non-null so that the check below proves the refusal cleared it.
  void* other = &size;
  EXPECT_EQ(preview->QueryInterface(IID_IUnknown, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  // Without a source there is nothing to stage.
  EXPECT_EQ(preview->OptionsChanged(&record_), S_OK);
}

}  // namespace
