// The player program run as a person runs it, headless: a show named on the command line is
// read and walked once, a relative path taken from where the player was started; a show that
// cannot be found or read gets its message (answered headless by its button, and written to
// standard error), no play and the exit status 1; a show that is not there is looked for before
// the engine starts, so its answer waits for no engine; without an engine in the folder nothing
// is read and the program ends with 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "norv/test_support.h"
#include "win/com.h"
#include "win/shlobj.h"
#include "win/storage.h"

namespace tellarionplayer {
namespace {

namespace fs = std::filesystem;

class PlayerRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = norv::test::fresh_dir("player");
    // The player keeps its log in its program folder: each test runs its own copy.
    player_ = folder_ / "TellarionPlayer";
    fs::copy_file(norv::test::bin_dir() / "TellarionPlayer", player_);
  }
  // A stand-in engine that records its commands, loaded by file name from the program folder.
  void InstallEngine() {
    fs::copy_file(norv::test::bin_dir().parent_path() / "tests" / "recording_vireo.so", folder_ / "vireo.so");
  }
  std::string Log() const {
    std::ifstream in(folder_ / "TellarionLog.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  // Three pictures in "Show Folder/three.tlv", the show-wide record asking to loop or not.
  fs::path ThreePictures(bool loop) {
    std::string show = std::string("[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\nType=1\n") +
                       (loop ? "Loop=true\n" : "");
    for (int i = 0; i < 3; ++i) {
      const std::string name = std::string("p").append(std::to_string(i)) + ".bmp";
      Write(folder_ / "Show Folder" / "Pics" / name, "BM");
      show += "\n[Object " + std::to_string(i) + "]\nFilename=Pics\\" + name + "\nType=2\n";
    }
    const fs::path show_path = folder_ / "Show Folder" / "three.tlv";
    Write(show_path, show);
    return show_path;
  }
  fs::path folder_, player_;
};

TEST_F(PlayerRunTest, ACommandLineShowIsReadAndTheProgramEnds) {
  InstallEngine();
  const fs::path show_path = ThreePictures(false);
  // The path has a blank: the whole tail is one path, as the arguments come joined.
  EXPECT_EQ(norv::test::run_tool({player_.string(), (folder_ / "Show").string(), "Folder/three.tlv"}), 0);
  EXPECT_NE(Log().find("read " + show_path.string() + " (3 items)"), std::string::npos) << Log();
  EXPECT_NE(Log().find("result 00000000"), std::string::npos) << Log();
}

// A show named on the command line plays once to its end even when its file asks to loop, and
// the file still asks to loop afterwards.
TEST_F(PlayerRunTest, ALoopingShowNamedOnTheCommandLinePlaysOnceAndTheProgramEnds) {
  InstallEngine();
  const fs::path show_path = ThreePictures(true);
  EXPECT_EQ(norv::test::run_tool({player_.string(), show_path.string()}), 0);
  EXPECT_NE(Log().find("played " + show_path.string() + " (3 items), result 00000000"), std::string::npos) << Log();
  std::ifstream in(show_path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Loop=true"), std::string::npos);
}

// A shortcut saved through the shell's link object.
bool SaveShortcut(const fs::path& link_path, const fs::path& target) {
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  const std::string path = link_path.string();
  const bool saved =
      SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(link->SetPath(target.string().c_str())) &&
      SUCCEEDED(file->Save(std::u16string(path.begin(), path.end()).c_str(), TRUE));
  if (file) file->Release();
  if (link) link->Release();
  return saved;
}

TEST_F(PlayerRunTest, AShowThatCannotBeFoundOrReadGetsItsMessageNothingPlaysAndTheProgramFails) {
  InstallEngine();
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  Write(folder_ / "Shows" / "notes.tlv", "Things to take on the trip\n");
  Write(folder_ / "Shows" / "empty.tlv", "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\nType=1\n");
  ASSERT_TRUE(SaveShortcut(folder_ / "Shows" / "gone.tlv.lnk", folder_ / "Shows" / "gone.tlv"));
  CoUninitialize();
  for (const char* name : {"gone.tlv", "notes.tlv", "empty.tlv", "gone.tlv.lnk"}) {
    SCOPED_TRACE(name);
    fs::remove(folder_ / "TellarionLog.txt");
    const std::string show = (folder_ / "Shows" / name).string();
    std::string output;
    EXPECT_EQ(norv::test::run_tool({"sh", "-c", "exec \"$0\" \"$@\" 2>&1", player_.string(), show}, &output), 1);
    // Headless, nobody reads the box: standard error says it and how it was answered, and the
    // log keeps it.
    EXPECT_NE(output.find("cannot be found or read.\n"), std::string::npos) << output;
    EXPECT_NE(output.find("answered by its default button 1 \"OK\""), std::string::npos) << output;
    EXPECT_NE(Log().find("TellarionPlayer: The requested show file ("), std::string::npos) << Log();
    EXPECT_EQ(Log().find("read "), std::string::npos) << Log();
  }
}

// The show is looked for first: the engine (and its measurements) start only for a show that is
// there, and a missing one is answered as such even where no engine could start.
TEST_F(PlayerRunTest, AMissingShowIsAnsweredBeforeTheEngineStarts) {
  for (const bool engine : {true, false}) {
    SCOPED_TRACE(engine ? "with an engine" : "without an engine");
    fs::remove(folder_ / "TellarionLog.txt");
    fs::remove(folder_ / "engine-record.txt");
    if (engine) InstallEngine();
    else fs::remove(folder_ / "vireo.so");
    std::string output;
    EXPECT_EQ(norv::test::run_tool({"sh", "-c", "exec \"$0\" \"$@\" 2>&1", player_.string(),
                                    (folder_ / "Shows" / "gone.tlv").string()},
                                   &output),
              1);
    EXPECT_NE(output.find("cannot be found or read.\n"), std::string::npos) << output;
    EXPECT_NE(Log().find("TellarionPlayer: The requested show file ("), std::string::npos) << Log();
    EXPECT_EQ(Log().find("the engine could not be started"), std::string::npos) << Log();
    // The stand-in engine writes down every command it is given: it was given none.
    EXPECT_FALSE(fs::exists(folder_ / "engine-record.txt"));
  }
}

TEST_F(PlayerRunTest, ARelativePathIsTakenFromTheFolderThePlayerWasStartedIn) {
  InstallEngine();
  const fs::path here = folder_ / "Elsewhere" / "Trip";
  Write(here / "Pics" / "p.bmp", "BM");
  Write(here / "trip.tlv",
        "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\nType=1\n\n[Object 0]\nFilename=Pics\\p.bmp\nType=2\n");
  // The program folder holds a show of the same name, which a relative path must not reach.
  Write(folder_ / "Trip" / "trip.tlv", "[File ID]\nType=Tellarion\nVersion=1.1\n");
  EXPECT_EQ(norv::test::run_tool({"env", "-C", here.parent_path().string(), player_.string(), "Trip/trip.tlv"}), 0);
  std::string windows = "C:" + (here / "trip.tlv").string();
  std::replace(windows.begin(), windows.end(), '/', '\\');
  EXPECT_NE(Log().find("played " + windows + " (1 items), result 00000000"), std::string::npos) << Log();
}

TEST_F(PlayerRunTest, WithoutAnEngineNothingIsReadAndTheProgramEndsWithOne) {
  const fs::path show_path = folder_ / "one.tlv";
  Write(show_path, "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\nType=1\n");
  EXPECT_EQ(norv::test::run_tool({player_.string(), show_path.string()}), 1);
  EXPECT_NE(Log().find("the engine could not be started"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("read "), std::string::npos) << Log();
}

}  // namespace
}  // namespace tellarionplayer
