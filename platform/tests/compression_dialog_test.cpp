// The compression-options dialogs answered headless as a user would, for both callers: the AVI
// save options and the movie toolbox's standard compression dialog. A codec and a quality
// chosen, a bad quality that keeps the dialog open, Cancel; and a movie saved with the answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/qt_movie.h"
#include "norv/test_support.h"
#include "user/commdlg/compression_dialog.h"
#include "win/user.h"
#include "win/vfw.h"

namespace {

using norv::platform::user::commdlg::kCodecList;
using norv::platform::user::commdlg::kQualityBox;
using norv::qt::four_cc;

// The two callers use different quality scales behind the same percent box: Avi counts 100 to the
// percent, Toolbox runs to 1023 for 100 percent.
enum class Caller { Avi, Toolbox };

// One row of the table: what the user does in the dialog and what the caller must get back. When
// `accepted` is false there is no result to compare, so `code` and `quality_back` go unread.
struct Answer {
  const char* name;
  Caller caller;
  const char* codec;    // the end of the list entry to choose ("(MJPG)"), null: leave the initial one
  const char* typed;    // typed in the quality box, null: left as shown
  int button;
  bool accepted;
  std::uint32_t code;  // the codec the caller gets back
  int quality_back;    // the quality the caller gets back
  const char* told;    // the first message the user was shown, or ""
};

constexpr std::uint32_t kMjpg = mmioFOURCC('M', 'J', 'P', 'G');
// All bits set stands for the compressor's own quality; it comes back when the quality box is left
// empty.
constexpr DWORD kOwn = static_cast<DWORD>(-1);
// Compared in full with the text of the message box, so a change to the dialog's wording has to be
// made here too.
constexpr const char* kBadQuality = "The quality must be a whole number from 0 to 100.";

// Selects the list entry whose text ends with `ending`, as a user picking it would.
void choose_codec(HWND dialog, const std::string& ending) {
  HWND list = GetDlgItem(dialog, kCodecList);
  const auto count = SendMessageA(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[256] = {};
    SendMessageA(list, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    const std::string label = text;
    // The length is checked first because the subtraction is unsigned and would wrap for a label
    // shorter than the ending.
    if (label.size() >= ending.size() && label.compare(label.size() - ending.size(), ending.size(), ending) == 0) {
      SendMessageA(list, CB_SETCURSEL, WPARAM(i), 0);
      // CB_SETCURSEL does not notify the parent window, unlike a user's pick, so the selection
      // change is sent by hand.
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kCodecList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
      return;
    }
  }
  // Marks the test as failed but returns normally, so the hook still goes on to press its button.
  ADD_FAILURE() << "no codec listed as " << ending;
}

void press(HWND dialog, int button) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

class CompressionDialog : public ::testing::TestWithParam<Answer> {
 protected:
  // Makes one clip for the whole suite: 10 frames a second for 0.3 seconds gives 3 frames, the
  // number the saved movie is checked for at the end.
  static void SetUpTestSuite() {
    folder_ = new std::filesystem::path(norv::test::fresh_dir("compression-dialog"));
    source_ = new std::string((*folder_ / "source.avi").string());
    ASSERT_EQ(norv::test::run_tool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                    "testsrc2=size=32x16:rate=10:duration=0.3", "-c:v", "rawvideo", "-pix_fmt",
                                    "bgr24", *source_}),
              0);
  }
  static void TearDownTestSuite() {
    delete source_;
    delete folder_;
  }
  void SetUp() override {
    // These settings can answer in place of the dialog, so a value inherited from the environment
    // would keep the hook from being asked.
    for (const char* name : {"NORV_AVI_COMPRESSOR", "NORV_AVI_QUALITY", "NORV_AVI_SAVE_OPTIONS", "NORV_QT_CODEC",
                             "NORV_QT_QUALITY"})
      unsetenv(name);
    // Message boxes are answered with OK at once and their text is kept, so a complaint from the
    // dialog can be checked afterwards. The answer captures this fixture, which is why TearDown
    // has to remove it.
    norv::desktop::set_message_box_answer([this](const std::string& text, const std::string&, UINT) {
      told_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    // The hook may hold references to locals of the finished test, so it is cleared before another
    // test can open a dialog.
    norv::desktop::set_modal_dialog_hook({});
    norv::desktop::set_message_box_answer({});
  }

  // The AVI save options for the source's video stream, or nothing when not accepted.
  std::optional<AVICOMPRESSOPTIONS> avi_options(const AVICOMPRESSOPTIONS& initial, const char* target = nullptr) {
    PAVIFILE file = nullptr;
    EXPECT_EQ(AVIFileOpenA(&file, source_->c_str(), OF_READ, nullptr), AVIERR_OK);
    PAVISTREAM video = nullptr;
    EXPECT_EQ(AVIFileGetStream(file, &video, streamtypeVIDEO, 0), AVIERR_OK);
    // A copy, since the dialog writes its answer through the pointer array below, which has one
    // entry for each stream.
    AVICOMPRESSOPTIONS options = initial;
    LPAVICOMPRESSOPTIONS chosen[1] = {&options};
    const bool accepted = AVISaveOptions(GetDesktopWindow(), 0, 1, &video, chosen) != FALSE;
    // Saving has to happen here, while the stream is still open and `options` is still alive.
    if (accepted && target != nullptr) {
      EXPECT_EQ(AVISaveA(target, nullptr, nullptr, 1, video, chosen[0]), AVIERR_OK);
    }
    AVIStreamRelease(video);
    AVIFileRelease(file);
    if (!accepted) return std::nullopt;
    return options;
  }

  static std::filesystem::path* folder_;
  static std::string* source_;
  std::vector<std::string> told_;
};

std::filesystem::path* CompressionDialog::folder_ = nullptr;
std::string* CompressionDialog::source_ = nullptr;

TEST_P(CompressionDialog, AnswersAsTheUserChose) {
  const Answer& answer = GetParam();
  std::string title;
  std::string shownQuality;
  // The hook runs inside the call that opens the dialog, so both strings are filled by the time
  // that call returns.
  norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
    char text[64] = {};
    GetWindowTextA(dialog, text, sizeof text);
    title = text;
    // Read before anything is chosen or typed, as the steps below replace what the dialog showed
    // at first.
    GetDlgItemTextA(dialog, kQualityBox, text, sizeof text);
    shownQuality = text;
    if (answer.codec != nullptr) choose_codec(dialog, answer.codec);
    if (answer.typed != nullptr) SetDlgItemTextA(dialog, kQualityBox, answer.typed);
    press(dialog, answer.button);
  });
  if (answer.caller == Caller::Avi) {
    const auto options = avi_options({});
    EXPECT_EQ(title, "Video Compression");
    EXPECT_EQ(shownQuality, "");  // the caller gave no quality: the compressor's own
    ASSERT_EQ(options.has_value(), answer.accepted);
    if (options) {
      EXPECT_EQ(options->fccType, streamtypeVIDEO);
      EXPECT_EQ(options->fccHandler, answer.code);
      EXPECT_EQ(options->dwQuality, static_cast<DWORD>(answer.quality_back));
    }
  } else {
    // A plain picture of 8 by 4 pixels with 3 bytes each, 96 bytes in all, matching the width and
    // height passed below.
    const std::vector<std::uint8_t> test(8 * 4 * 3, 0x80);
    const auto chosen = norv::qt::standard_compression_dialog({four_cc("rpza"), 100}, 8, 4, test);
    EXPECT_EQ(title, "Compression Settings");
    EXPECT_EQ(shownQuality, "10");  // 100 of 1023
    ASSERT_EQ(chosen.has_value(), answer.accepted);
    if (chosen) {
      EXPECT_EQ(chosen->type, answer.code);
      EXPECT_EQ(chosen->quality, answer.quality_back);
    }
  }
  EXPECT_EQ(told_.empty() ? std::string() : told_.front(), answer.told);
}

// Typed percentages are scaled and cut down: 50 gives 5000 for AVI, and 90 gives 90 * 1023 / 100 =
// 920.7, so 920, for the toolbox. An untouched box returns the caller's exact value: the toolbox's
// 100 is shown as 10, which would convert back to 102, yet 100 is expected.
INSTANTIATE_TEST_SUITE_P(
    Dialog, CompressionDialog,
    ::testing::Values(
        Answer{"avi_codec_and_quality", Caller::Avi, "(MJPG)", "50", IDOK, true, kMjpg, 5000, ""},
        Answer{"avi_quality_left_empty", Caller::Avi, "(MJPG)", nullptr, IDOK, true, kMjpg, int(kOwn), ""},
        Answer{"avi_nothing_changed", Caller::Avi, nullptr, nullptr, IDOK, true, 0, int(kOwn), ""},
        Answer{"avi_quality_too_high", Caller::Avi, "(MJPG)", "101", IDOK, false, 0, 0, kBadQuality},
        Answer{"avi_cancel", Caller::Avi, "(MJPG)", "50", IDCANCEL, false, 0, 0, ""},
        Answer{"toolbox_codec_and_quality", Caller::Toolbox, "(mjpeg)", "90", IDOK, true, four_cc("jpeg"), 920, ""},
        Answer{"toolbox_nothing_changed", Caller::Toolbox, nullptr, nullptr, IDOK, true, four_cc("rpza"), 100, ""},
        Answer{"toolbox_empty_quality_is_normal", Caller::Toolbox, "(mjpeg)", "", IDOK, true, four_cc("jpeg"),
               norv::qt::kQualityNormal, ""},
        Answer{"toolbox_quality_not_a_number", Caller::Toolbox, "(mjpeg)", "high", IDOK, false, 0, 0, kBadQuality},
        Answer{"toolbox_cancel", Caller::Toolbox, "(mjpeg)", nullptr, IDCANCEL, false, 0, 0, ""}),
    [](const ::testing::TestParamInfo<Answer>& param) { return std::string(param.param.name); });

// A setting answers without showing the dialog.
TEST_F(CompressionDialog, SettingsAnswerWithoutAsking) {
  bool asked = false;
  norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
    asked = true;
    // Should the dialog appear after all, Cancel closes it and the checks on the result fail along
    // with `asked`.
    press(dialog, IDCANCEL);
  });
  setenv("NORV_AVI_COMPRESSOR", "MJPG", 1);
  const auto options = avi_options({});
  // Unset before the assertion, because a failing ASSERT leaves the test at once and would skip
  // it.
  unsetenv("NORV_AVI_COMPRESSOR");
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->fccHandler, kMjpg);
  setenv("NORV_QT_QUALITY", "50", 1);
  const std::vector<std::uint8_t> test(8 * 4 * 3, 0x80);
  const auto chosen = norv::qt::standard_compression_dialog({four_cc("rpza"), 100}, 8, 4, test);
  unsetenv("NORV_QT_QUALITY");
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->type, four_cc("rpza"));
  // Only the quality is set, so the codec stays the caller's; 50 * 1023 / 100 = 511.5 is cut to
  // 511.
  EXPECT_EQ(chosen->quality, 511);
  EXPECT_FALSE(asked);
}

// The caller's own options are what the dialog shows first.
TEST_F(CompressionDialog, StartsFromTheCallersOptions) {
  std::string shownCodec;
  std::string shownQuality;
  norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
    char text[256] = {};
    GetDlgItemTextA(dialog, kCodecList, text, sizeof text);
    shownCodec = text;
    GetDlgItemTextA(dialog, kQualityBox, text, sizeof text);
    shownQuality = text;
    press(dialog, IDOK);
  });
  AVICOMPRESSOPTIONS initial{};
  initial.dwFlags = AVICOMPRESSF_VALID;
  initial.fccHandler = kMjpg;
  // Deliberately not a whole percent: the box shows 75, which would convert back to 7500. Getting
  // 7550 back proves that OK without an edit keeps the caller's value.
  initial.dwQuality = 7550;
  const auto options = avi_options(initial);
  ASSERT_TRUE(options.has_value());
  EXPECT_TRUE(shownCodec.ends_with("(MJPG)")) << shownCodec;
  EXPECT_EQ(shownQuality, "75");
  EXPECT_EQ(options->fccHandler, kMjpg);
  EXPECT_EQ(options->dwQuality, 7550U);
}

// What the dialog answered is what the saved movie is compressed with.
TEST_F(CompressionDialog, SavedMovieUsesTheChosenCodec) {
  norv::desktop::set_modal_dialog_hook([](HWND dialog) {
    choose_codec(dialog, "(MJPG)");
    SetDlgItemTextA(dialog, kQualityBox, "80");
    press(dialog, IDOK);
  });
  const std::string target = (*folder_ / "chosen.avi").string();
  // The target makes avi_options save the clip with the options the dialog has just filled in.
  ASSERT_TRUE(avi_options({}, target.c_str()).has_value());
  std::string output;
  ASSERT_EQ(norv::test::run_tool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                  "stream=codec_name,nb_frames", "-of", "csv=p=0", target},
                                 &output),
            0);
  // Only the first line of the probe's output counts; it holds the codec name and the frame count,
  // and all 3 source frames must have been written.
  EXPECT_EQ(output.substr(0, output.find_first_of("\r\n")), "mjpeg,3");
}

}  // namespace
