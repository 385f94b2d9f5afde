// The capture control's file dialogs over the picture library's types, answered headless: the
// offered name, the type list and its format objects, "Advanced..." and the options it keeps or
// gives back, the wallpaper entry, and the set-up dialog's folders.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/com_ref.h"
#include "dialogs/fotrix_file_dialog.h"
#include "fotrix_test_support.h"
#include "norv/desktop_test.h"
#include "win/com.h"
#include "win/commdlg.h"
#include "win/crt.h"
#include "win/file.h"
#include "win/user.h"

namespace fotrix {
namespace {

// Searches the direct children of `dialog` for the window that holds the "Advanced..." button and
// returns null when none does. GetDlgItem looks only among immediate children, so asking the outer
// dialog for a button that sits one level deeper would not find it.
HWND OwnPart(HWND dialog) {
  for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
    if (GetDlgItem(w, kAdvancedButton) != nullptr) return w;
  return nullptr;
}

// Picks entry `index` of the type list as a user does.
void ChooseType(HWND dialog, int index) {
  HWND types = GetDlgItem(dialog, kFileTypeList);
  SendMessageA(types, CB_SETCURSEL, WPARAM(index), 0);
  // CB_SETCURSEL moves the selection without notifying the parent, so the CBN_SELCHANGE a user's
  // pick would cause is sent by hand. Without it the dialog would not learn that the type changed.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kFileTypeList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
}

bool AdvancedEnabled(HWND dialog) { return IsWindowEnabled(GetDlgItem(OwnPart(dialog), kAdvancedButton)) != FALSE; }

class FileDialogs : public ::testing::Test {
 protected:
  // The order counts: COM is started first, then the picture library is registered, and only then
  // is the catalogue built from it. The empty folder made current at the end is where the bare
  // names typed by the tests end up.
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    test::RegisterPictureLibrary();
    catalogue_.Build("Desktop Wallpaper");
    ASSERT_GT(catalogue_.Count(), 3u);
    // A 4 x 2 picture: a header and two rows of 12 bytes.
    picture_.assign(40 + 2 * 12, 0x40);
    BITMAPINFOHEADER header{};
    // Four pixels of 24 bits take 4 * 3 = 12 bytes, already a multiple of four, so the rows need
    // no padding. The whole picture is 40 + 2 * 12 = 64 bytes.
    header.biSize = 40;
    header.biWidth = 4;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = 24;
    std::memcpy(picture_.data(), &header, sizeof header);
    context_.catalog = &catalogue_;
    context_.final_picture = picture_;
    folder_ = norv::test::fresh_dir("file-dialogs");
    ASSERT_TRUE(SetCurrentDirectoryA(("C:" + folder_.string()).c_str()));
  }
  // The hooks hold lambdas that refer to locals of the finished test, so they are dropped here.
  // The catalogue is emptied before COM is closed, because its own destructor runs only after this
  // method.
  void TearDown() override {
    norv::desktop::set_modal_dialog_hook({});
    norv::desktop::set_message_box_answer({});
    catalogue_.Clear();
    CoUninitialize();
  }
  // A missing type is reported but does not stop the test: the index then stays 0 and the caller
  // goes on with the first type.
  std::uint32_t Index(const char* extension) {
    std::uint32_t index = 0;
    EXPECT_EQ(catalogue_.FindByExt(extension, &index), 0) << extension;
    return index;
  }

  // Declared before `context_`, which keeps its address, so the catalogue is destroyed after the
  // context.
  FileTypeCatalog catalogue_;
  std::vector<std::uint8_t> picture_;
  SaveAsContext context_;
  std::filesystem::path folder_;
};

constexpr DWORD kControlFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;

// The table fixes when an ending is cut: it must be a dot and exactly three letters with a name
// before it. So "a.b.jpg" loses just its last part, "scan.tiff" keeps its four letters, and ".bmp"
// stays because nothing would be left of it.
TEST_F(FileDialogs, OffersTheNameWithoutItsThreeLetterExtension) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {{"picture.bmp", "picture"}, {"picture", "picture"}, {"scan.tiff", "scan.tiff"}, {".bmp", ".bmp"},
               {"a.b.jpg", "a.b"}};
  for (const auto& c : cases) {
    CFotrixFileDialog dialog(context_, FALSE, nullptr, nullptr, kControlFlags);
    std::string shown;
    // The hook runs while RunSaveAs is waiting in the dialog. It has to answer, or the call would
    // not come back.
    norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
      char text[MAX_PATH] = {};
      GetDlgItemTextA(hwnd, edt1, text, sizeof text);
      shown = text;
      norv::desktop::answer_file_dialog(hwnd, "", IDCANCEL);
    });
    CString name = c.name;
    IPixvertFormat4* format = nullptr;
    EXPECT_EQ(dialog.RunSaveAs(name, &format, FALSE, FALSE), IDCANCEL);
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_EQ(name, c.name) << "Cancel leaves the name";
    EXPECT_EQ(format, nullptr);
    // The mask asks only that these bits are set; other flags may be set as well.
    EXPECT_EQ(dialog.m_ofn.Flags & 0x80862u, 0x80862u);
  }
}

TEST_F(FileDialogs, StartsAtTheGivenFormatsTypeAndAnswersTheChosenOne) {
  const std::uint32_t jpeg = Index("JPG"), png = Index("PNG");
  ComRef<IPixvertFormat4> given(catalogue_.GetFormat(jpeg));
  IPixvertFormat4* format = given.get();
  // `format` is passed in and replaced, so it gets a reference of its own. `given` keeps the old
  // object alive, which makes the later comparison of addresses sound: a new object cannot turn up
  // at the old address.
  format->AddRef();
  CFotrixFileDialog dialog(context_, FALSE, nullptr, nullptr, kControlFlags);
  // No list entry has the index -1, so the check below also fails if the hook never ran.
  LRESULT first_shown = -1;
  norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
    // Read before ChooseType, which moves the selection. With stills_only FALSE the list has the
    // catalogue's order, so catalogue indexes serve as list indexes.
    first_shown = SendDlgItemMessageA(hwnd, kFileTypeList, CB_GETCURSEL, 0, 0);
    ChooseType(hwnd, int(png));
    norv::desktop::answer_file_dialog(hwnd, "shot");
  });
  CString name = "old.jpg";
  ASSERT_EQ(dialog.RunSaveAs(name, &format, FALSE, FALSE), IDOK);
  EXPECT_EQ(first_shown, LRESULT(jpeg));
  EXPECT_EQ(dialog.ChosenType(), int(png));
  ASSERT_NE(format, nullptr);
  EXPECT_NE(format, given.get()) << "the caller's object was replaced";
  DWORD key = 0;
  ASSERT_EQ(format->GetFormatKey(&key), S_OK);
  EXPECT_EQ(key, catalogue_.GetKey(png));
  format->Release();
  const std::string path = dialog.GetPathName().str();
  EXPECT_EQ(name.str() + "", path.substr(path.find_last_of('\\') + 1));
  // "shot" was typed without an ending, so the chosen type supplies it. The comparison ignores
  // case because the ending may come in capitals.
  EXPECT_EQ(_stricmp(name, "shot.png"), 0) << name.str();
  // The file dialog made the chosen folder current.
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof current, current);
  EXPECT_EQ(path, std::string(current) + "\\" + name.str());
}

TEST_F(FileDialogs, AdvancedIsGreyedForTypesWithoutOptions) {
  // The picture library's kinds: JPEG 1, Photoshop 2, PNG 0, AVI 3.
  const struct {
    const char* extension;
    // JPG comes first and last, so the button must also become enabled again after a type that
    // greyed it.
    bool enabled;
  } cases[] = {{"JPG", true}, {"PNG", false}, {"PSD", true}, {"AVI", false}, {"JPG", true}};
  CFotrixFileDialog dialog(context_, FALSE, nullptr, nullptr, kControlFlags);
  std::vector<std::string> wrong;
  norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
    for (const auto& c : cases) {
      ChooseType(hwnd, int(Index(c.extension)));
      // The failures are gathered in the hook and checked after the dialog has closed, so that one
      // wrong type does not hide the others.
      if (AdvancedEnabled(hwnd) != c.enabled) wrong.push_back(c.extension);
    }
    norv::desktop::answer_file_dialog(hwnd, "", IDCANCEL);
  });
  CString name = "x";
  EXPECT_EQ(dialog.RunSaveAs(name, nullptr, FALSE, FALSE), IDCANCEL);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(wrong.empty()) << wrong.front();
}

// Three values tell the sources apart: 60 is in the catalogue's record, 90 in the format passed
// in, and 10 is what the options dialog sets. Accepting must leave 10 in both places; cancelling
// must leave 60 in the record and 90 in the format.
TEST_F(FileDialogs, AdvancedKeepsAcceptedOptionsAndRestoresCancelledOnes) {
  const std::uint32_t jpeg = Index("JPG");
  catalogue_.GetRecord(jpeg)->compressionValue = 60;
  for (const HRESULT answer : {HRESULT(0), HRESULT(1)}) {
    SCOPED_TRACE(answer == 0 ? "accepted" : "cancelled");
    int asked = 0;
    std::uint16_t seen_by_dialog = 0;
    bool had_picture = false;
    context_.run_options_dialog = [&](IPixvertFormat4* format, IPixvertImage* picture) {
      ++asked;
      had_picture = picture != nullptr;
      PixvertOptions options{};
      options.size = kOptionsFullSize;
      format->GetOptions(&options);
      seen_by_dialog = options.compressionValue;
      // The new value goes into the format before the answer is known, so after a cancel the file
      // dialog has to undo it.
      options.compressionValue = 10;
      format->SetOptions(&options);
      return answer;
    };
    ComRef<IPixvertFormat4> given(catalogue_.GetFormat(jpeg));
    PixvertOptions start{};
    start.size = kOptionsFullSize;
    given->GetOptions(&start);
    start.compressionValue = 90;
    given->SetOptions(&start);
    IPixvertFormat4* format = given.get();
    format->AddRef();
    CFotrixFileDialog dialog(context_, FALSE, nullptr, nullptr, kControlFlags);
    norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
      HWND own = OwnPart(hwnd);
      // Sent to the button's own parent, since that is the window a real click notifies.
      SendMessageA(own, WM_COMMAND, MAKEWPARAM(kAdvancedButton, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(own, kAdvancedButton)));
      norv::desktop::answer_file_dialog(hwnd, "kept");
    });
    CString name = "kept.jpg";
    ASSERT_EQ(dialog.RunSaveAs(name, &format, FALSE, FALSE), IDOK);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(had_picture);
    EXPECT_EQ(seen_by_dialog, 60) << "the remembered options went to the format first";
    PixvertOptions after{};
    after.size = kOptionsFullSize;
    format->GetOptions(&after);
    format->Release();
    if (answer == 0) {
      EXPECT_EQ(after.compressionValue, 10);
      EXPECT_EQ(catalogue_.GetRecord(jpeg)->compressionValue, 10) << "remembered";
      // The record belongs to the fixture's catalogue, which both passes share, so the second pass
      // needs its 60 back.
      catalogue_.GetRecord(jpeg)->compressionValue = 60;
    } else {
      // The format received 60 from the record and 10 from the options dialog in between, so 90
      // can only come from a copy taken before both.
      EXPECT_EQ(after.compressionValue, 90) << "what the format held when Advanced... was pressed";
      EXPECT_EQ(catalogue_.GetRecord(jpeg)->compressionValue, 60);
    }
  }
}

// The result depends on the entry picked and not on the flag alone: with both flags set, a picture
// type still gives IDOK. Without the wallpaper flag the last entry is an ordinary still type.
TEST_F(FileDialogs, TheWallpaperEntryAnswersThatItHasNoFormat) {
  struct Case {
    const char* name;
    BOOL stills_only, wallpaper;
    bool last_entry;
    int result;
  };
  const Case cases[] = {{"both flags, the last entry", TRUE, TRUE, true, kSaveAsNoFormat},
                        {"both flags, a picture type", TRUE, TRUE, false, IDOK},
                        {"stills only, the last entry", TRUE, FALSE, true, IDOK}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFotrixFileDialog dialog(context_, FALSE, nullptr, nullptr, kControlFlags);
    LRESULT entries = 0;
    bool advanced = true;
    norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
      entries = SendDlgItemMessageA(hwnd, kFileTypeList, CB_GETCOUNT, 0, 0);
      ChooseType(hwnd, c.last_entry ? int(entries - 1) : 0);
      advanced = AdvancedEnabled(hwnd);
      norv::desktop::answer_file_dialog(hwnd, "desk");
    });
    CString name = "desk";
    IPixvertFormat4* format = nullptr;
    // For example, a catalogue of ten types lists nine stills, or ten entries with the wallpaper.
    EXPECT_EQ(dialog.RunSaveAs(name, &format, c.stills_only, c.wallpaper), c.result);
    // The still types (every type but the movie), and the wallpaper entry when asked for.
    EXPECT_EQ(entries, LRESULT(catalogue_.Count() - 1 + (c.wallpaper ? 1 : 0)));
    EXPECT_EQ(format == nullptr, c.result == kSaveAsNoFormat);
    if (c.result == kSaveAsNoFormat) {
      EXPECT_FALSE(advanced);
    }
    if (format != nullptr) format->Release();
  }
}

TEST_F(FileDialogs, TheSoundDialogOffersWaveFiles) {
  CFotrixWaveDialog dialog(FALSE, "WAV", "take", kControlFlags);
  std::vector<std::string> types;
  norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
    HWND list = GetDlgItem(hwnd, kFileTypeList);
    for (LRESULT i = 0; i < SendMessageA(list, CB_GETCOUNT, 0, 0); ++i) {
      char text[64] = {};
      SendMessageA(list, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      types.push_back(text);
    }
    norv::desktop::answer_file_dialog(hwnd, "take");
  });
  CString unused;
  EXPECT_EQ(dialog.Run(unused, nullptr, nullptr), IDOK);
  EXPECT_EQ(types, (std::vector<std::string>{"Sound File (*.WAV)", "All Files"}));
  EXPECT_EQ(_stricmp(dialog.GetFileName(), "take.WAV"), 0) << dialog.GetFileName().str();
}

TEST_F(FileDialogs, TheSetupDialogStartsInTheInstallFolderAndKeepsTheCurrentOne) {
  const std::filesystem::path install = norv::test::fresh_dir("file-dialogs-install");
  std::string install_folder = "C:" + install.string() + "/";
  // The separators are turned round and the closing one is kept, so the folder and "panel.set" can
  // simply be joined for the comparison below.
  for (char& c : install_folder)
    if (c == '/') c = '\\';
  // Compared after every case, accepted or cancelled, because a file dialog that is accepted can
  // change the process's current folder.
  char before[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof before, before);
  const struct {
    const char* name;
    BOOL open;
    int button;
    INT_PTR result;
  } cases[] = {{"save", FALSE, IDOK, IDOK}, {"cancel", FALSE, IDCANCEL, IDCANCEL}, {"open", TRUE, IDOK, IDOK}};
  // Written before the loop so that the "open" case has a file to find.
  norv::test::write_file(install / "panel.set", "set-up");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSetupDlg dialog(c.open, "set", "Set-up Files (*.set)|*.set||", nullptr, OFN_HIDEREADONLY, install_folder);
    norv::desktop::set_modal_dialog_hook([&](HWND hwnd) { norv::desktop::answer_file_dialog(hwnd, "panel.set", c.button); });
    EXPECT_EQ(dialog.DoModal(), c.result);
    char after[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof after, after);
    EXPECT_STREQ(after, before);
    if (c.result == IDOK) {
      EXPECT_EQ(_stricmp(dialog.GetPathName(), (install_folder + "panel.set").c_str()), 0) << dialog.GetPathName().str();
    }
  }
}

}  // namespace
}  // namespace fotrix
