// Saving and mailing packages from the packaging panel: the package is built on its own thread
// while the panel's pump paints and drops input, a saved package passes an independent reader
// and is mailed as it is, a mail package is built apart from every saved one, a quit during the
// build stops it without leaving a partial file and stays for the program's loop, and a build
// that fails is reported and never answered as saved.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>

#include "norv/test_support.h"
#include "norv/desktop_test.h"
#include "panel_fakes.h"
#include "program/package_panel.h"
#include "program_fixture.h"
#include "recording_ui.h"
#include "tellarion/packager.h"
#include "tellarion/tellarion_show.h"
#include "win/file.h"
#include "win/registry.h"
#include "win/thread.h"

namespace tellarion::app::test {
namespace {

namespace desktop = norv::desktop;
using nlohmann::json;

const fs::path kReader = norv::test::source_dir() / "tools" / "packshow" / "tests" / "read_package.py";
constexpr std::size_t kStubBytes = 512;

class PackagingProgram final : public TellarionProgram {
 public:
  using TellarionProgram::TellarionProgram;
  bool ReportError(HRESULT result, const char* function, const char*, int, const char*, bool, bool, bool) override {
    char code[16];
    std::snprintf(code, sizeof code, "%08X ", static_cast<unsigned>(result));
    std::lock_guard lock(lock_);
    reports_.push_back(code + std::string(function != nullptr ? function : "?"));
    return true;
  }
  Lines reports() {
    std::lock_guard lock(lock_);
    return reports_;
  }

 private:
  std::mutex lock_;
  Lines reports_;
};

// A panel that lets a test act once, on the packaging thread, when the build has written its
// first file.
class HookedPanel final : public PackageShowPanel {
 public:
  using PackageShowPanel::PackageShowPanel;
  std::function<void()> mid_build;

 protected:
  void ProgressFromBuild(std::uint32_t files, std::uint64_t bytes, double fraction) override {
    PackageShowPanel::ProgressFromBuild(files, bytes, fraction);
    if (fraction > 0.01 && fraction < 1.0 && mid_build) {
      const std::function<void()> hook = std::move(mid_build);
      mid_build = nullptr;
      hook();
    }
  }
};

void SetRegistryText(const char* key_name, const char* value_name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, value_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           DWORD(value.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Bytes that deflate a little, different for every seed.
std::string Noise(std::size_t length, unsigned seed) {
  std::string bytes(length, '\0');
  unsigned state = seed * 2654435761u + 1;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = char((state >> 16) % 40 + 'A');
  }
  return bytes;
}

class PackageBuildTest : public ProgramFixture<PackagingProgram> {
 protected:
  std::unique_ptr<PackagingProgram> MakeProgram(const StartValues& start) override {
    return std::make_unique<PackagingProgram>(start);
  }
  void SetUp() override {
    static const bool registered = norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s",
                                                         (norv::test::bin_dir() / "pixvert2.so").string()}) == 0;
    ASSERT_TRUE(registered);
    ASSERT_TRUE(fs::exists("/usr/bin/python3"));
    SetPackageSoundQuality(100);
    ProgramFixture::SetUp();
    Factories().create_ui_object = RecordingUiFactory(&ui_);
    SetRegistryText("Software\\Norv\\Wexlo", "Content", Win(folder_));
    SetRegistryText("SOFTWARE\\Microsoft\\Windows Messaging Subsystem", "MAPI", "1");
    fs::create_directories(folder_ / "outbox");
    setenv("NORV_MAIL_OUTBOX", Win(folder_ / "outbox").c_str(), 1);
    if (!without_stub_) tellarion::test::WriteBytes(folder_ / "SelfOpener.bin", std::string(kStubBytes, 'S'));
    desktop::set_message_box_answer([](const std::string&, const std::string&, UINT) { return IDYES; });

    // A show of four effects, saved as Trip.tlv in the Shows folder.
    if (with_show_) MakeShow();
    auto panel = std::make_unique<HookedPanel>(program_.get());
    panel_ = panel.get();
    panel_->Initialize();
    program_->package_panel = std::move(panel);
    ASSERT_TRUE(panel_->Create());
  }
  void MakeShow() {
    TellarionShow document(program_.get());
    const fs::path show = folder_ / "Shows" / "Trip.tlv";
    ASSERT_TRUE(document.SetShowFileName(Win(show).c_str()));
    for (unsigned i = 0; i < 4; ++i) {
      const fs::path effect = folder_ / "Effects" / ("wipe" + std::to_string(i) + ".rjv");
      tellarion::test::WriteBytes(effect, Noise(60000, i));
      ASSERT_TRUE(document.AppendFile(Win(effect).c_str()));
    }
    ASSERT_TRUE(document.WriteShowFile());
    ASSERT_TRUE(program_->SetShowPath(Win(show)));
  }
  void TearDown() override {
    desktop::set_modal_dialog_hook({});
    desktop::set_message_box_answer({});
    unsetenv("NORV_MAIL_OUTBOX");
    ProgramFixture::TearDown();
    SetPackageSoundQuality(100);
  }
  static std::string Win(const fs::path& path) { return tellarion::test::WinPath(path); }
  fs::path Packaged() const { return folder_ / "Shows" / "Packaged"; }
  // Saves through the save dialog, the name typed as given.
  bool Save(const std::string& typed) {
    desktop::set_modal_dialog_hook([typed](HWND dialog) { desktop::answer_file_dialog(dialog, typed, IDOK); });
    return panel_->SaveShow();
  }
  Lines FilesIn(const fs::path& folder) {
    Lines names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The package as an independent reader sees it.
  json Read(const fs::path& package) {
    std::string text;
    const fs::path out = norv::test::fresh_dir("package-read");
    EXPECT_EQ(norv::test::run_tool({"/usr/bin/python3", kReader.string(), package.string(), out.string()}, &text), 0)
        << text;
    return text.empty() || text.front() != '{' ? json::object() : json::parse(text);
  }
  void ExpectWholePackage(const fs::path& package) {
    const json read = Read(package);
    EXPECT_EQ(read.value("stub", -1), int(kStubBytes));
    ASSERT_TRUE(read.contains("entries"));
    ASSERT_EQ(read["entries"].size(), 5u);
    EXPECT_NE(read["entries"][4]["name"].get<std::string>().find("Trip.tlv"), std::string::npos);
  }
  // The attachments of the mailed messages, in the order sent: (name, bytes).
  std::vector<std::pair<std::string, std::string>> Mailed() {
    std::vector<fs::path> messages;
    for (const auto& entry : fs::directory_iterator(folder_ / "outbox")) messages.push_back(entry.path());
    std::sort(messages.begin(), messages.end(),
              [](const fs::path& a, const fs::path& b) { return fs::last_write_time(a) < fs::last_write_time(b); });
    std::vector<std::pair<std::string, std::string>> attachments;
    const std::string script =
        "import email,sys\n"
        "m=email.message_from_binary_file(open(sys.argv[1],'rb'))\n"
        "parts=[p for p in m.walk() if p.get_filename()]\n"
        "assert len(parts)==1\n"
        "open(sys.argv[2],'wb').write(parts[0].get_payload(decode=True))\n"
        "print(parts[0].get_filename())\n";
    for (const fs::path& message : messages) {
      const fs::path attached = folder_ / "attached.bin";
      std::string name;
      EXPECT_EQ(norv::test::run_tool({"/usr/bin/python3", "-c", script, message.string(), attached.string()}, &name), 0)
          << name;
      while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
      attachments.emplace_back(name, tellarion::test::ReadBytes(attached));
    }
    return attachments;
  }
  bool UiSaw(const std::string& line) { return std::find(ui_.lines.begin(), ui_.lines.end(), line) != ui_.lines.end(); }

public:
  UiLog ui_;
  HookedPanel* panel_ = nullptr;
  bool with_show_ = true;
  bool without_stub_ = false;
};

TEST_F(PackageBuildTest, ASavedPackageIsWholeAndIsMailedAsItIs) {
  ui_.lines.clear();
  ASSERT_TRUE(Save("Trip"));
  const fs::path saved = Packaged() / "Trip.exe";
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(FilesIn(Packaged()), Lines{"Trip.exe"}) << "nothing else is left beside it";
  ExpectWholePackage(saved);
  EXPECT_TRUE(UiSaw("#38 text=100.0 %"));
  EXPECT_TRUE(UiSaw("#33 21=Actual compressed size"));
  EXPECT_TRUE(panel_->packager()->package_current());
  const std::string bytes = tellarion::test::ReadBytes(saved);

  // Mailed right after saving with unchanged settings: the saved file goes and stays.
  FakeControl mail(&log_, "mail", package_id::kMail);
  mail.state = ctlkit::kStateOn;
  EXPECT_EQ(panel_->sink()->OnDown(&mail), S_OK);
  EXPECT_FALSE(mail.down()) << "the button comes up when the mail step is over";
  const auto mailed = Mailed();
  ASSERT_EQ(mailed.size(), 1u);
  EXPECT_EQ(mailed[0].first, "Trip.exe");
  EXPECT_EQ(mailed[0].second, bytes);
  EXPECT_EQ(tellarion::test::ReadBytes(saved), bytes);
  EXPECT_EQ(program_->reports(), Lines{});
}

TEST_F(PackageBuildTest, AMailPackageIsBuiltApartAndASavedOneOfTheSameNameIsLeftAlone) {
  ASSERT_TRUE(Save("Trip"));
  const fs::path saved = Packaged() / "Trip.exe";
  const std::string bytes = tellarion::test::ReadBytes(saved);
  // A changed setting makes the saved package old: mail builds its own.
  FakeControl content(&log_, "content", package_id::kIncludeContent);
  panel_->sink()->OnClick(&content);
  ASSERT_FALSE(panel_->packager()->package_current());

  ASSERT_TRUE(panel_->EMailShow());
  ASSERT_TRUE(panel_->EMailShow()) << "each mail without a saved package builds one again";
  const auto mailed = Mailed();
  ASSERT_EQ(mailed.size(), 2u);
  for (const auto& [name, attached] : mailed) {
    EXPECT_EQ(name, "Trip.exe");
    const fs::path copy = folder_ / "mailed.exe";
    tellarion::test::WriteBytes(copy, attached);
    ExpectWholePackage(copy);
  }
  EXPECT_EQ(tellarion::test::ReadBytes(saved), bytes) << "the saved package is untouched";
  EXPECT_EQ(FilesIn(Packaged()), Lines{"Trip.exe"});
  EXPECT_FALSE(panel_->packager()->package_current());
  // The mail package and its folder are gone.
  char temp[MAX_PATH] = {};
  ASSERT_NE(GetTempPathA(sizeof temp, temp), 0u);
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA((std::string(temp) + "\\tlrn-mail-*").c_str(), &found);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE) << found.cFileName;
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
  EXPECT_EQ(program_->reports(), Lines{});
}

TEST_F(PackageBuildTest, WithoutAMailProgramNothingIsBuiltAndTheUserIsTold) {
  SetRegistryText("SOFTWARE\\Microsoft\\Windows Messaging Subsystem", "MAPI", "0");
  EXPECT_FALSE(panel_->EMailShow());
  EXPECT_EQ(program_->reports(), Lines{"E8110014 PackageShowPanel::EMailShow"});
  EXPECT_TRUE(FilesIn(folder_ / "outbox").empty());
}

TEST_F(PackageBuildTest, TheChosenNameEndsInExe) {
  struct Case {
    const char* typed;
    const char* saved;
  };
  for (const Case& c : {Case{"show.bak", "show.bak.exe"}, Case{"Loud.EXE", "Loud.EXE"}, Case{"plain", "plain.exe"}}) {
    SCOPED_TRACE(c.typed);
    fs::remove_all(Packaged());
    ASSERT_TRUE(Save(c.typed));
    EXPECT_EQ(FilesIn(Packaged()), Lines{c.saved});
  }
}

TEST_F(PackageBuildTest, ThePumpPaintsAndShowsProgressButDropsInput) {
  // A window of the test's own that records what reaches it.
  static std::atomic<int> painted{0};
  static std::atomic<int> input{0};
  painted = 0;
  input = 0;
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
    if (message == WM_PAINT) {
      PAINTSTRUCT paint{};
      BeginPaint(hwnd, &paint);
      EndPaint(hwnd, &paint);
      ++painted;
      return 0;
    }
    if (message == WM_KEYDOWN || message == WM_LBUTTONDOWN || message == WM_CHAR || message == WM_TIMER) ++input;
    return DefWindowProcA(hwnd, message, wparam, lparam);
  };
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = "PackagePumpProbe";
  RegisterClassA(&window_class);
  HWND probe = CreateWindowExA(0, "PackagePumpProbe", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(probe, nullptr);
  UpdateWindow(probe);
  painted = 0;

  std::atomic<bool> seen{false};
  panel_->mid_build = [&] {
    PostMessageA(probe, WM_KEYDOWN, 'A', 0);
    PostMessageA(probe, WM_CHAR, 'a', 0);
    PostMessageA(probe, WM_LBUTTONDOWN, 0, 0);
    InvalidateRect(probe, nullptr, FALSE);
    // The build goes on once the UI thread has painted.
    for (int i = 0; i < 100000 && painted.load() == 0; ++i) Sleep(1);
    seen = true;
  };
  ui_.lines.clear();
  ASSERT_TRUE(Save("Trip"));
  EXPECT_TRUE(seen.load());
  EXPECT_GE(painted.load(), 1);
  EXPECT_EQ(input.load(), 0);
  MSG left{};
  EXPECT_FALSE(PeekMessageA(&left, probe, WM_KEYFIRST, WM_MOUSELAST, PM_NOREMOVE)) << "the input was taken and dropped";
  // Progress reached the read-outs on the UI thread, the last of it after the build.
  EXPECT_TRUE(UiSaw("#38 text=100.0 %"));
  DestroyWindow(probe);
}

TEST_F(PackageBuildTest, AQuitDuringTheBuildStopsItLeavesNoPartialFileAndStaysForTheProgram) {
  ASSERT_TRUE(Save("Trip"));
  const fs::path saved = Packaged() / "Trip.exe";
  const std::string before = tellarion::test::ReadBytes(saved);
  // Something else in the show changes; the user saves again under the same name and quits
  // the program while the package is built.
  FakeControl content(&log_, "content", package_id::kIncludeContent);
  panel_->sink()->OnClick(&content);
  const DWORD ui_thread = GetCurrentThreadId();
  panel_->mid_build = [this, ui_thread] {
    PostThreadMessageA(ui_thread, WM_QUIT, 7, 0);
    while (!panel_->packager()->cancelled()) Sleep(1);
  };
  EXPECT_FALSE(Save("Trip"));
  EXPECT_EQ(tellarion::test::ReadBytes(saved), before) << "the earlier package stays whole";
  EXPECT_EQ(FilesIn(Packaged()), Lines{"Trip.exe"}) << "no partial file is left";
  MSG quit{};
  ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 7u);
  EXPECT_EQ(program_->reports(), Lines{}) << "a stop asked for is no failure";
}

TEST_F(PackageBuildTest, ABuildThatFailsIsReportedAndNotTakenAsSaved) {
  struct Case {
    const char* name;
    std::function<std::string(PackageBuildTest&)> arrange;  // answers the typed name
    Lines reports;
  };
  const Case cases[] = {
      // The packager reports what went wrong itself; the panel adds nothing.
      {"no stub",
       [](PackageBuildTest& t) {
         t.without_stub_ = true;
         return std::string("Trip");
       },
       {"E811000E PackageShowPackager::BuildArchive"}},
      // A failure the packager does not explain is reported by the panel.
      {"a show that was never saved",
       [](PackageBuildTest& t) {
         t.with_show_ = false;
         return std::string("Trip");
       },
       {"E8110015 PackageShowPanel::SaveShow"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    with_show_ = true;
    without_stub_ = false;
    const std::string typed = c.arrange(*this);
    TearDown();
    SetUp();
    EXPECT_FALSE(Save(typed));
    EXPECT_EQ(program_->reports(), c.reports);
    EXPECT_FALSE(panel_->packager()->package_current());
    EXPECT_FALSE(fs::exists(Packaged() / "Trip.exe"));
    // Mail after a failed save builds (and fails) again rather than mailing an old file.
    EXPECT_FALSE(panel_->EMailShow());
    EXPECT_TRUE(FilesIn(folder_ / "outbox").empty());
  }
}

}  // namespace
}  // namespace tellarion::app::test
