// Double-click loading from the bin: each kind of content file goes into the show (and the
// storyboard) where a user expects it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ctlkit/control.h"
#include "norv/test_support.h"
#include "program/tellarion_program.h"
#include "running_program.h"
#include "storyboard/storyboard_ctrl.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"

namespace tellarion::app {
namespace {

namespace fs = std::filesystem;

// Drives DoubleClickLoad in a running program and checks what becomes of the show, the storyboard,
// the modified flag and the folder-path box. Each test writes the files it needs, starts a
// RunningProgram and does its work in the callback given to Run. The first test takes a table of
// cases through one program, so it puts the show back to a known state before each; the others
// cover music, whole shows and the box. The constant here is wanted for its initializer, which
// sets NORV_CLOCK before the first test runs.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

struct Item {
  const char* file;
  // An empty text means the item has no sound, so {"A.bmp"} is a complete entry.
  const char* sound = "";
};

struct Case {
  const char* name;
  std::vector<Item> before;
  const char* clicked;
  bool insert_transitions;
  std::vector<std::string> after;  // the items' files, in order
  // Counts positions in after, not in before.
  int sound_at;                    // the item that gets the clicked sound; -1 none
  bool modified;
};

// With transitions on, an effect goes between two neighbouring stills: A, B becomes A, fx, B.
// Where an effect already stands between them, or transitions are off, it goes to the end. A sound
// skips stills that have one, and effects too, so in A, fx, B with a sound on A it lands on B,
// item 2.
TEST(DoubleClickLoad, EachKindGoesWhereItBelongs) {
  test::RunningProgram running("double-click-load");
  const fs::path content = running.folder();
  for (const char* name : {"A.bmp", "B.bmp", "C.bmp", "fx.dve", "fx2.dve", "voice.wav", "odd.qqq"})
    std::ofstream(content / name) << "x";
  const std::vector<Case> cases = {
      {"effect between two stills", {{"A.bmp"}, {"B.bmp"}}, "fx.dve", true, {"A.bmp", "fx.dve", "B.bmp"}, -1, true},
      {"effect after a transition",
       {{"A.bmp"}, {"fx.dve"}, {"B.bmp"}},
       "fx2.dve",
       true,
       {"A.bmp", "fx.dve", "B.bmp", "fx2.dve"},
       -1,
       true},
      {"effect with transitions off", {{"A.bmp"}, {"B.bmp"}}, "fx.dve", false, {"A.bmp", "B.bmp", "fx.dve"}, -1, true},
      {"picture appended", {{"A.bmp"}}, "C.bmp", true, {"A.bmp", "C.bmp"}, -1, true},
      {"sound to the first still without one",
       {{"A.bmp", "voice.wav"}, {"fx.dve"}, {"B.bmp"}},
       "voice.wav",
       true,
       {"A.bmp", "fx.dve", "B.bmp"},
       2,
       true},
      {"sound with no still free",
       {{"A.bmp", "voice.wav"}, {"B.bmp", "voice.wav"}},
       "voice.wav",
       true,
       {"A.bmp", "B.bmp"},
       -1,
       false},
      {"unknown file", {{"A.bmp"}}, "odd.qqq", true, {"A.bmp"}, -1, false},
  };
  running.Run([&](TellarionProgram& program) {
    TellarionShow* show = program.show();
    // The checks need Rebuild, GetCount and ItemAt from the concrete control. A failed ASSERT
    // leaves only this callback, not the whole test.
    auto* board = dynamic_cast<StoryboardCtrl*>(program.storyboard());
    ASSERT_NE(board, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // The cases share one program, so the items of the case before must go first.
      show->ClearObjects();
      for (const Item& item : c.before) {
        show->AppendFile(running.WinPath(content / item.file).c_str());
        if (*item.sound != '\0')
          show->GetObject(show->GetObjectCount() - 1)
              ->SetStringProperty(property::kSoundFilename, running.WinPath(content / item.sound).c_str());
      }
      // The items were put straight into the show, so the strip is rebuilt to match it before the
      // click.
      board->Rebuild();
      // Cleared after the items are in place, so that only the double click can set it.
      program.set_show_modified(false);
      program.insert_transitions = c.insert_transitions;
      const std::string clicked = running.WinPath(content / c.clicked);

      // True even where nothing changes, as with the unknown file or a sound that finds no free
      // still; the modified flag tells those cases apart.
      EXPECT_TRUE(program.DoubleClickLoad(clicked));

      // Both counts are asserted because the loop below uses every index up to that size on the
      // show and on the board.
      ASSERT_EQ(show->GetObjectCount(), int(c.after.size()));
      ASSERT_EQ(board->GetCount(), int(c.after.size()));
      for (std::size_t i = 0; i < c.after.size(); ++i) {
        const std::string expected = running.WinPath(content / c.after[i]);
        EXPECT_EQ(fs::path(show->GetObject(int(i))->main_file()).filename(), fs::path(expected).filename()) << i;
        // Compares what follows the last backslash. Without one, find_last_of gives npos, and npos
        // + 1 wraps to 0, so the whole name is compared.
        EXPECT_EQ(board->ItemAt(int(i))->name.substr(board->ItemAt(int(i))->name.find_last_of('\\') + 1),
                  c.after[i])
            << i;
      }
      // Only the chosen item gains the sound; every other keeps what it had.
      for (int i = 0; i < show->GetObjectCount(); ++i) {
        // Looks an item up by its old position. That works because no case with sounds in before
        // also inserts an item; one that did would shift the positions and need another check.
        const bool had = i < int(c.before.size()) && *c.before[std::size_t(i)].sound != '\0';
        EXPECT_EQ(!show->GetObject(i)->sound_file.empty(), had || i == c.sound_at) << i;
      }
      EXPECT_EQ(program.show_modified(), c.modified);
    }
    // An empty path is refused.
    EXPECT_FALSE(program.DoubleClickLoad(""));
  });
}

TEST(DoubleClickLoad, MusicBecomesTheShowsBackgroundSound) {
  test::RunningProgram running("double-click-music");
  running.Run([&](TellarionProgram& program) {
    ASSERT_FALSE(program.recorded_sounds_folder().empty());
    const std::string tune = program.recorded_sounds_folder() + "\\tune.wav";
    // The folder decides the kind: voice.wav in the first test went to a still, while a .wav in
    // the recorded sounds folder counts as music. Asserted first, since the rest of the test
    // depends on it.
    ASSERT_EQ(ClassifyContentFile(tune.c_str()), kContentRecordedSound);
    program.show()->AppendFile(running.WinPath(running.folder() / "A.bmp").c_str());
    program.set_show_modified(false);
    EXPECT_TRUE(program.DoubleClickLoad(tune));
    ASSERT_NE(program.show()->GetShowObject(), nullptr);
    EXPECT_EQ(program.show()->GetShowObject()->sound_file, tune);
    // This still has no sound and would have taken an ordinary one, so staying empty shows that
    // the tune went to the show alone.
    EXPECT_TRUE(program.show()->GetObject(0)->sound_file.empty());
    EXPECT_TRUE(program.show_modified());
  });
}

TEST(DoubleClickLoad, AShowOpensInPlaceOfAnUnchangedOne) {
  test::RunningProgram running("double-click-show");
  const fs::path folder = running.folder();
  // A small show file with two pictures, named without a folder and written beside it.
  std::string text = "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\nType=1\n";
  for (int i = 0; i < 2; ++i) {
    const std::string name = "p" + std::to_string(i) + ".bmp";
    std::ofstream(folder / name) << "BM";
    text += "\n[Object " + std::to_string(i) + "]\nFilename=" + name + "\nType=2\n";
  }
  std::ofstream(folder / "Trip.tlv") << text;
  running.Run([&](TellarionProgram& program) {
    program.show()->AppendFile(running.WinPath(folder / "p0.bmp").c_str());
    program.set_show_modified(false);
    EXPECT_TRUE(program.DoubleClickLoad(running.WinPath(folder / "Trip.tlv")));
    // One item was there before and the file has two: replacing gives 2, adding would give 3.
    EXPECT_EQ(program.show()->GetObjectCount(), 2);
    ASSERT_NE(program.storyboard(), nullptr);
    EXPECT_EQ(program.storyboard()->ItemCount(), 2);
    EXPECT_EQ(program.show_path(), running.WinPath(folder / "Trip.tlv"));
    EXPECT_EQ(program.pending_action, kPendingNone);
  });
}

// The folder-path box shows "Loading show...." while a show loads; afterwards, and after any
// other double click, it shows again what it showed before.
TEST(DoubleClickLoad, TheFolderPathBoxShowsItsTextAgainAfterwards) {
  // Done before the program starts, so that the control server is there when the windows are
  // built.
  test::RegisterServer("ctlkit2.so");
  test::RunningProgram running("double-click-box");
  const fs::path folder = running.folder();
  std::ofstream(folder / "A.bmp") << "x";
  std::ofstream(folder / "Trip.tlv") << "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\nType=1\n";
  running.Run(
      [&](TellarionProgram& program) {
        INorvControl* box = program.folder_path_box();
        ASSERT_NE(box, nullptr);
        // The picture stands for any other double click, the second file for loading a show.
        for (const char* clicked : {"A.bmp", "Trip.tlv"}) {
          SCOPED_TRACE(clicked);
          const std::string shown = running.WinPath(folder) + "\\";
          ASSERT_EQ(box->SetText(shown.c_str()), S_OK);
          // The picture loaded in the first round marks the show as modified; without this the
          // second round would open a show over a changed one.
          program.set_show_modified(false);
          EXPECT_TRUE(program.DoubleClickLoad(running.WinPath(folder / clicked)));
          char text[260] = {};
          ASSERT_EQ(box->GetText(text, sizeof text), S_OK);
          EXPECT_EQ(std::string(text), shown);
        }
      },
      {}, {}, true);
}

}  // namespace
}  // namespace tellarion::app
