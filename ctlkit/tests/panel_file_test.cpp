// Panel files: a dressed panel saved and loaded back whole (its own file for a child panel too),
// the elements and their sizes as olefile and gsf list them and Pillow reads the BMPs, the file
// name rules, and what a load does with missing, extra or short elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <atomic>

#include "norv/test_support.h"
#include "panel_file_fixture.h"

namespace {

using namespace panel_file_test;
namespace fs = std::filesystem;
using panel_test::NorvPanel;

// Saves panels to files and loads them back, comparing panel with panel, file with outside
// readers, and old bytes with new. In the usual path MakeDressedPanel builds the source,
// SaveToFile writes it, and LoadFromFile fills a panel whose children already exist in the same
// order, because a load fills children and makes none. RawFile looks into or alters the file
// between the two, in a scope of its own so that it is closed before the next save or load. The
// other tests cover path rules, partly missing elements, failing saves and readers at the same
// moment.
std::vector<BYTE> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PanelFile, ADressedPanelLoadsBackWhole) {
  panel_test::Pictures pictures;
  const fs::path folder = norv::test::fresh_dir("panel_file_round_trip");
  const std::string child_file = (folder / "child.pnl").string();
  // The child panel gets its own file, so this round trip crosses two files: the parent keeps the
  // child's place and size, child.pnl the content.
  DressedPanel saved = MakeDressedPanel(folder / "art", child_file);
  const std::string file = (folder / "dressed.pnl").string();
  ASSERT_EQ(saved.panel->SaveToFile(file.c_str()), S_OK);
  // Side::Saved prints only the pictures and sequences in use, which are the ones the file keeps.
  // Printing everything here would list the unused sequence, which the loaded panel cannot have.
  const std::string expected = Describe(*saved.panel, Side::Saved);

  // The bare panel must be given the same child_file; the child's content is not in the parent
  // file, so this path is how the load finds it.
  DressedPanel loaded = MakeBarePanel(child_file);
  ASSERT_EQ(loaded.panel->LoadFromFile(file.c_str()), S_OK);
  EXPECT_EQ(Describe(*loaded.panel, Side::Loaded), expected);
  EXPECT_EQ(Describe(*loaded.child_panel, Side::Loaded), Describe(*saved.child_panel, Side::Saved));
  // Loaded pictures and sequences start unused; the controls' loads take their uses again.
  std::vector<long> uses;
  for (const auto& entry : loaded.panel->shared_pictures().pictures()) uses.push_back(entry->uses);
  for (const auto& entry : loaded.panel->shared_pictures().sequences()) uses.push_back(entry->uses);
  // Two pictures, each taken once by a control's load, then the one stored sequence, which is back
  // in the table but not taken again.
  EXPECT_EQ(uses, (std::vector<long>{1, 1, 0}));
}

}  // namespace


namespace {

// The olefile listing without the sizes that depend on where the test runs: the streams that
// hold picture names (whole paths).
std::string Portable(const std::string& listing) {
  std::istringstream lines(listing);
  std::string line, out;
  while (std::getline(lines, line)) {
    // The slash and the closing blank tie the first two to a whole element name; "Hercules/0"
    // takes in the numbered sequence streams, which hold a name too. The text after the last blank
    // is the size, so "stream Orion/AlphaCentauri 91" becomes "stream Orion/AlphaCentauri *".
    for (const char* named : {"/AlphaCentauri ", "/BigDipper ", "Hercules/0"})
      if (line.find(named) != std::string::npos) line = line.substr(0, line.rfind(' ')) + " *";
    out += line + "\n";
  }
  return out;
}

TEST(PanelFile, ElementsHaveTheirSizesAndBmpStreamsReadAsPictures) {
  panel_test::Pictures pictures;
  const fs::path folder = norv::test::fresh_dir("panel_file_elements");
  const std::string child_file = (folder / "child.pnl").string();
  DressedPanel saved = MakeDressedPanel(folder / "art", child_file);
  const std::string file = (folder / "dressed.pnl").string();
  ASSERT_EQ(saved.panel->SaveToFile(file.c_str()), S_OK);

  const std::string listing = OlefileListing(file);
  // The BMP sizes follow from 54 header bytes plus rows of 3 bytes a pixel, padded to a multiple
  // of 4. Sequoia: 54 + 40 rows of 180 = 7254. Orion/0000: 6 pixels are 18 bytes, padded to 20, so
  // 54 + 5 x 20 = 154. The colour source: 54 + 6 x 24 = 198. A changed number here means that the
  // stored format changed and existing files may no longer read.
  EXPECT_EQ(Portable(listing),
            "stream Checkerboard 992\n"
            "storage Control000\n"
            "stream Control000/BigDipper *\n"
            "stream Control000/NorvControlAttributes 252\n"
            "stream Control000/PanelPositionInfo 280\n"
            // The child panel's content went to its own file.
            "storage Control001\n"
            "stream Control001/ChildPanelProperties 16\n"
            "stream Control001/PanelPositionInfo 280\n"
            "storage Control002\n"
            "stream Control002/NorvControlAttributes 252\n"
            "stream Control002/PanelPositionInfo 280\n"
            // Of two sequences only the one in use.
            "storage Hercules\n"
            "stream Hercules/0000 *\n"
            "stream Hercules/AlphaCentauri *\n"
            // The named pictures in use: a picture object as a BMP file, a compact picture.
            "storage Orion\n"
            "stream Orion/0000 154\n"
            "  bmp 6x5 RGB (0, 0, 7) (200, 200, 7)\n"
            "stream Orion/0001 102\n"
            "stream Orion/AlphaCentauri *\n"
            "stream PanelProperties 148\n"
            "stream PanelRenderColorSource 198\n"
            "  bmp 8x6 RGB (1, 2, 3) (1, 2, 3)\n"
            "stream PanelStrings 34\n"
            "stream Sequoia 7254\n"
            "  bmp 60x40 RGB (40, 60, 90) (99, 99, 90)\n"
            "stream VeryShapely 280\n");
  // The child's own file has the same size record as its storage in the parent. Its string stream
  // is written even though it is empty.
  EXPECT_EQ(OlefileListing(child_file),
            "stream ChildPanelProperties 16\n"
            "stream PanelProperties 148\n"
            "stream PanelStrings 0\n");

  // gsf, another reader, sees the same streams with the same sizes.
  std::string gsf;
  ASSERT_EQ(norv::test::run_tool({"gsf", "list", file}, &gsf), 0) << "gsf (libgsf-bin) is needed: " << gsf;
  std::istringstream lines(gsf);
  std::string line;
  std::size_t streams = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string kind, size, name;
    // Reading by blanks works because the element names have none in them.
    fields >> kind >> size >> name;
    // Lines of other kinds, such as those for storages, have no stream to compare.
    if (kind != "f") continue;
    ++streams;
    // Looks in the full listing, not the portable one, so the sizes that vary with the path must
    // agree as well. The line end in the search text keeps a size of 28 from matching 280.
    EXPECT_NE(listing.find("stream " + name + " " + size + "\n"), std::string::npos) << line;
  }
  // The loop only shows that what gsf lists is also in the olefile listing. The count closes the
  // other direction: 18 is the number of stream lines expected above, so none may be missing from
  // gsf's list.
  EXPECT_EQ(streams, 18u);

  // Sizes and indexes of the picture storages.
  RawFile raw(file);
  const std::vector<BYTE> orion = raw.Read("Orion/AlphaCentauri");
  ASSERT_GE(orion.size(), 4u);
  // The low byte of the count: two pictures in use. Byte 4 then starts the first record with its
  // kind, here a BMP file.
  EXPECT_EQ(orion[0], 2);
  EXPECT_EQ(orion[4], ctlkit::kStoredPictureBmp);
  const std::vector<BYTE> hercules = raw.Read("Hercules/AlphaCentauri");
  ASSERT_GE(hercules.size(), 4u);
  EXPECT_EQ(hercules[0], 1);
  // Names are stored with their high bits flipped, ending in a zero byte.
  const std::string spin = (folder / "art" / "spin%d.bmp").string();
  // After the 4-byte count comes the one name with its zero, hence a length of the name plus 1.
  std::string stored(hercules.begin() + 4, hercules.end());
  ASSERT_EQ(stored.size(), spin.size() + 1);
  // For example 's', 0x73, is stored as 0xF3. The closing zero is not flipped, which is why it can
  // still mark the end.
  for (std::size_t i = 0; i < spin.size(); ++i) EXPECT_EQ(BYTE(stored[i]), BYTE(spin[i]) ^ 0x80) << i;
  EXPECT_EQ(stored.back(), '\0');
}

TEST(PanelFile, AChildPanelWithoutItsOwnFileIsStoredInItsParent) {
  panel_test::Pictures pictures;
  const fs::path folder = norv::test::fresh_dir("panel_file_child_inside");
  struct Case {
    const char* name;
    std::string child_file;
  };
  const Case cases[] = {
      {"no file of its own", ""},
      // A file that cannot be written: the content goes into the parent instead.
      {"own file in a missing folder", (folder / "missing" / "child.pnl").string()},
  };
  for (const Case& c : cases) {
    DressedPanel saved = MakeDressedPanel(folder / "art", c.child_file);
    const std::string file = (folder / "parent.pnl").string();
    // S_OK in both cases: a child file that cannot be written does not fail the parent's save,
    // since the content has another place to go.
    ASSERT_EQ(saved.panel->SaveToFile(file.c_str()), S_OK) << c.name;
    {
      RawFile raw(file);
      EXPECT_TRUE(raw.Has("Control001/ChildPanelProperties")) << c.name;
      // 148 is the size of a whole property block, so the child's properties are there in full and
      // not just as an empty element.
      EXPECT_EQ(raw.Read("Control001/PanelProperties").size(), 148u) << c.name;
      EXPECT_TRUE(raw.Has("Control001/PanelStrings")) << c.name;
    }

    // The loading child remembers the same unwritable path. It has to find its content in the
    // parent although its own file does not exist.
    DressedPanel loaded = MakeBarePanel(c.child_file);
    ASSERT_EQ(loaded.panel->LoadFromFile(file.c_str()), S_OK) << c.name;
    EXPECT_EQ(Describe(*loaded.child_panel, Side::Loaded), Describe(*saved.child_panel, Side::Saved)) << c.name;
  }
}

TEST(PanelFile, ElementsAFileLacksAreClearedExceptTheColourSource) {
  panel_test::Pictures pictures;
  const fs::path folder = norv::test::fresh_dir("panel_file_missing");
  // A plain panel with the same children: no shapes, colour source or background.
  DressedPanel plain = MakeBarePanel("");
  const std::string file = (folder / "plain.pnl").string();
  ASSERT_EQ(plain.panel->SaveToFile(file.c_str()), S_OK);
  {
    RawFile raw(file);
    // Checked first, because the clearing tested below means something only if the file really
    // lacks these elements.
    for (const char* absent : {"VeryShapely", "Shapely", "Sequoia", "Checkerboard", "PanelRenderColorSource", "Orion",
                               "Hercules"})
      EXPECT_FALSE(raw.Has(absent)) << absent;
  }

  // Loading into a dressed panel and not a bare one: what disappears was there before, so the load
  // must have removed it.
  DressedPanel dressed = MakeDressedPanel(folder / "art", "");
  ASSERT_EQ(dressed.panel->LoadFromFile(file.c_str()), S_OK);
  NorvPanel& panel = *dressed.panel;
  for (long look = 0; look < ctlkit::kMaxLooks; ++look) {
    EXPECT_EQ(panel.look_region(look), nullptr) << look;
    EXPECT_EQ(panel.look_cutouts(look), nullptr) << look;
  }
  EXPECT_EQ(panel.background_picture(), nullptr);
  EXPECT_EQ(panel.background_bitmap(), nullptr);
  ASSERT_NE(panel.colour_source(), nullptr);
  // The 8-pixel-wide source that the panel was dressed with is still in place; an absent colour
  // source leaves the old one.
  EXPECT_EQ(panel.colour_source()->GetWidth(), 8);
  // No stored pictures: the table stays; no stored sequences: none are left.
  EXPECT_EQ(panel.shared_pictures().pictures().size(), 3u);
  // The contrast is deliberate in the expected values: without Orion the pictures stay, without
  // Hercules the sequences go.
  EXPECT_TRUE(panel.shared_pictures().sequences().empty());
}

TEST(PanelFile, StoragesGoToTheChildrenInOrder) {
  panel_test::Pictures pictures;
  const fs::path folder = norv::test::fresh_dir("panel_file_children");
  struct Case {
    const char* name;
    int stored;     // children of the saved panel
    int children;   // children of the panel loaded into
    HRESULT expected;
  };
  // Children are matched to Control000, Control001 and so on by their order. With 3 storages and 2
  // children the third storage is passed over; with 2 storages and 3 children the load reports the
  // storage it could not find.
  const Case cases[] = {
      {"file without children", 0, 2, STG_E_FILENOTFOUND},
      {"more storages than children", 3, 2, S_OK},
      {"more children than storages", 2, 3, STG_E_FILENOTFOUND},
  };
  for (const Case& c : cases) {
    PanelPtr saved = panel_test::MakePanel();
    std::vector<ControlPtr> kept;
    for (int i = 0; i < c.stored; ++i) {
      kept.push_back(panel_test::MakeChild());
      // Values that tell the children apart: border 100, 101, 102 here and positions 10, 20, 30
      // below. The border travels in the control's own stream and the position in the panel's
      // record, so both ways are checked.
      kept.back()->look().border_x = 100 + i;
      ASSERT_EQ(saved->AddControl(kept.back().get(), 0), S_OK);
      // The entry just added is the last one, so its position can be set through back() at this
      // point.
      saved->children().back()->position.x = 10 * (i + 1);
    }
    const std::string file = (folder / "children.pnl").string();
    ASSERT_EQ(saved->SaveToFile(file.c_str()), S_OK) << c.name;

    PanelPtr loaded = panel_test::MakePanel();
    std::vector<ControlPtr> children;
    for (int i = 0; i < c.children; ++i) {
      children.push_back(panel_test::MakeChild());
      // A value no saved child has, so an untouched child can be told from a loaded one.
      children.back()->look().border_x = -1;
      ASSERT_EQ(loaded->AddControl(children.back().get(), 0), S_OK);
    }
    // In the last case the load answers STG_E_FILENOTFOUND, yet children 0 and 1 have taken 100,
    // 101 and 10, 20. A failing answer does not mean that nothing was loaded.
    EXPECT_EQ(loaded->LoadFromFile(file.c_str()), c.expected) << c.name;
    for (int i = 0; i < c.children; ++i) {
      const bool stored = i < c.stored;
      EXPECT_EQ(children[std::size_t(i)]->look().border_x, stored ? 100 + i : -1) << c.name << " child " << i;
      EXPECT_EQ(loaded->children()[std::size_t(i)]->position.x, stored ? 10 * (i + 1) : 0) << c.name << " child " << i;
    }
  }
}

TEST(PanelFile, AShortPropertyBlockLoadsWithZeros) {
  panel_test::Pictures pictures;
  const fs::path folder = norv::test::fresh_dir("panel_file_short_properties");
  DressedPanel saved = MakeDressedPanel(folder / "art", "");
  const std::string file = (folder / "short.pnl").string();
  ASSERT_EQ(saved.panel->SaveToFile(file.c_str()), S_OK);
  {
    RawFile raw(file);
    std::vector<BYTE> block = raw.Read("PanelProperties");
    // Keeps 20 of the 148 bytes. faceColour and colourSourceWidth lie within them; the fields
    // checked for zero lie behind the cut.
    block.resize(20);
    raw.Write("PanelProperties", block);
  }
  DressedPanel loaded = MakeBarePanel("");
  ASSERT_EQ(loaded.panel->LoadFromFile(file.c_str()), S_OK);
  const ctlkit::PanelProperties& p = loaded.panel->properties();
  // Both values differ from zero, so they show that the part before the cut was read and the block
  // was not thrown away as too short.
  EXPECT_EQ(p.faceColour, 0x445566u);
  EXPECT_EQ(p.colourSourceWidth, 8);
  EXPECT_EQ(p.insetX, 0);
  EXPECT_EQ(p.insetColour, 0u);
  EXPECT_EQ(p.stretchX, 0);
  // No looks are in use, so none of the stored cut-out lists is read.
  EXPECT_EQ(p.cutoutCount, 0);
  for (long look = 0; look < 3; ++look) EXPECT_EQ(loaded.panel->look_cutouts(look), nullptr) << look;
  // The background does not depend on the counts that were cut off, so it loads as usual.
  EXPECT_NE(loaded.panel->background_picture(), nullptr);
}

TEST(PanelFile, StringsReadOnceStayForThePanelsLife) {
  panel_test::Pictures pictures;
  const fs::path folder = norv::test::fresh_dir("panel_file_strings");
  // Makes a file whose string 1 is the given text. The lambda returns a value, so it uses EXPECT:
  // the ASSERT macros leave with a plain return and need a void function.
  auto save_with = [&](const char* name, const char* text) {
    PanelPtr panel = panel_test::MakePanel();
    INorvStringTable* strings = nullptr;
    panel->GetStringTable(&strings);
    strings->SetString(1, text);
    const std::string file = (folder / name).string();
    EXPECT_EQ(panel->SaveToFile(file.c_str()), S_OK);
    return file;
  };
  const std::string first = save_with("first.pnl", "From the first");
  const std::string second = save_with("second.pnl", "From the second");
  auto text_of = [](NorvPanel& panel) {
    INorvStringTable* strings = nullptr;
    panel.GetStringTable(&strings);
    char text[40] = "";
    strings->GetString(1, text, sizeof text);
    return std::string(text);
  };

  PanelPtr panel = panel_test::MakePanel();
  // The extension is replaced: a name ending in another one still reads the panel file.
  const std::string other_extension = first.substr(0, first.size() - 4) + ".txt";
  EXPECT_EQ(panel->LoadStringsFromFile(other_extension.c_str()), S_OK);
  EXPECT_EQ(text_of(*panel), "From the first");
  // S_OK without reading: the strings of the first file stay, and a full load of the second file
  // below leaves them too.
  EXPECT_EQ(panel->LoadStringsFromFile(second.c_str()), S_OK);
  EXPECT_EQ(text_of(*panel), "From the first");
  EXPECT_EQ(panel->LoadFromFile(second.c_str()), S_OK);
  EXPECT_EQ(text_of(*panel), "From the first");

  // Without that first read, a load reads the strings each time.
  PanelPtr fresh = panel_test::MakePanel();
  // A strings-only read that fails must not count as that first read, or the two loads below would
  // find the table closed to them.
  EXPECT_NE(fresh->LoadStringsFromFile((folder / "none.pnl").string().c_str()), S_OK);
  EXPECT_EQ(fresh->LoadFromFile(first.c_str()), S_OK);
  EXPECT_EQ(text_of(*fresh), "From the first");
  EXPECT_EQ(fresh->LoadFromFile(second.c_str()), S_OK);
  EXPECT_EQ(text_of(*fresh), "From the second");
}

// Every program reads the same panel files: readers at the same moment (programs starting
// together, here threads, whose opens the layer's share modes treat alike) must each get the
// whole file, its layout and its strings, never a refusal.
TEST(PanelFile, ReadersAtTheSameMomentEachGetTheWholeFile) {
  panel_test::Pictures pictures;
  const fs::path folder = norv::test::fresh_dir("panel_file_shared_read");
  const std::string file = (folder / "shared.pnl").string();
  {
    // The saving panel is gone before the readers start, so they compete with one another and not
    // with a writer.
    PanelPtr saved = panel_test::MakePanel();
    INorvStringTable* strings = nullptr;
    saved->GetStringTable(&strings);
    strings->SetString(1, "Shared");
    ASSERT_EQ(saved->SaveToFile(file.c_str()), S_OK);
  }
  constexpr int kReaders = 4;
  constexpr int kReads = 100;
  // Shared by the threads, hence atomic. The readers count and the test's own thread asserts once
  // after the joins.
  std::atomic<int> refused{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&] {
      for (int i = 0; i < kReads; ++i) {
        // A new panel for each of the 400 reads. With a reused one, text left from an earlier read
        // could hide a refusal.
        PanelPtr panel = panel_test::MakePanel();
        INorvStringTable* strings = nullptr;
        panel->GetStringTable(&strings);
        char text[16] = "";
        // Three ways to fail count alike: the file did not load, the string was not given, or the
        // text is wrong. The buffer starts empty, so an answer without text is caught by the
        // comparison.
        if (panel->SetPanelPath(file.c_str()) != S_OK || FAILED(strings->GetString(1, text, sizeof text)) ||
            std::strcmp(text, "Shared") != 0) {
          ++refused;
        }
      }
    });
  }
  // The threads use locals of this function by reference, so they must end before it does and
  // before the count is read.
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(refused.load(), 0);
}

TEST(PanelFile, UnusedPicturesAndSequencesAreLeftOut) {
  panel_test::Pictures pictures;
  const fs::path folder = norv::test::fresh_dir("panel_file_unused");
  PanelPtr panel = panel_test::MakePanel();
  const std::string face = WriteBmp(folder / "face.bmp", 3, 3, 24, [](LONG, LONG) { return RGB(1, 2, 3); });
  ASSERT_EQ(panel->AddRefPicture(face.c_str()), S_OK);
  // Taking and giving back leaves the picture known to the panel but with no use, the state this
  // test needs.
  ASSERT_EQ(panel->ReleasePicture(face.c_str()), S_OK);
  const std::string first = WriteSequence(folder, "a%d.bmp", 2, 0);
  const std::string second = WriteSequence(folder, "b%d.bmp", 2, 5);
  // Asking for the length makes the panel load a sequence without taking a use of it. Both are
  // then in the table, unused.
  for (const std::string& name : {first, second}) ASSERT_EQ(panel->GetSequenceLength(name.c_str(), nullptr), S_OK);
  const std::string file = (folder / "unused.pnl").string();
  ASSERT_EQ(panel->SaveToFile(file.c_str()), S_OK);
  {
    RawFile raw(file);
    // The storages are written with a count of zero instead of being left out. That differs from a
    // panel that has no pictures at all, which gets no Orion and no Hercules.
    EXPECT_EQ(raw.Read("Orion/AlphaCentauri"), (std::vector<BYTE>{0, 0, 0, 0}));
    EXPECT_FALSE(raw.Has("Orion/0000"));
    EXPECT_EQ(raw.Read("Hercules/AlphaCentauri"), (std::vector<BYTE>{0, 0, 0, 0}));
    EXPECT_FALSE(raw.Has("Hercules/0000"));
  }

  // With the second sequence in use, it is the file's first.
  ASSERT_EQ(panel->AddRefSequence(second.c_str()), S_OK);
  ASSERT_EQ(panel->SaveToFile(file.c_str()), S_OK);
  {
    RawFile again(file);
    // The streams are numbered by what is written, not by place in the table: the second sequence
    // becomes 0000 because the first is skipped. Numbering by table place would leave a file whose
    // index and stream names disagree.
    EXPECT_EQ(again.Read("Hercules/AlphaCentauri")[0], 1);
    EXPECT_TRUE(again.Has("Hercules/0000"));
    EXPECT_FALSE(again.Has("Hercules/0001"));
  }
  PanelPtr loaded = panel_test::MakePanel();
  EXPECT_EQ(loaded->LoadFromFile(file.c_str()), S_OK);
  ASSERT_EQ(loaded->shared_pictures().sequences().size(), 1u);
  // A count of one would also fit the wrong sequence; the name shows that the one in use was kept.
  EXPECT_EQ(loaded->shared_pictures().sequences()[0]->sequence->NameIs(second.c_str()), S_OK);
}

TEST(PanelFile, FileNameRules) {
  struct Case {
    std::string path;
    std::optional<std::string> file;     // save and load; none: refused
    std::optional<std::string> strings;  // strings only; none: refused
  };
  // The closing zero counts: 251 + 4 + 1 = 256, and for the strings-only read 259 + 4 + 1 = 264.
  const std::string long_name(251, 'a');
  const std::string longer_name(252, 'a');
  const std::string very_long(260, 'a');
  // Saving and loading add ".pnl" only where the last part of the path has no dot, so the dot in
  // "C:\a.b" does not count and "main." stays as it is. The strings-only read replaces an
  // extension instead: "main.txt" and "main." both give "main.pnl".
  const Case cases[] = {
      {"main", "main.pnl", "main.pnl"},
      {"main.pnl", "main.pnl", "main.pnl"},
      {"main.txt", "main.txt", "main.pnl"},
      {"..\\panels\\main", "..\\panels\\main.pnl", "..\\panels\\main.pnl"},
      {"../panels/main", "../panels/main.pnl", "../panels/main.pnl"},
      {"C:\\a.b\\main", "C:\\a.b\\main.pnl", "C:\\a.b\\main.pnl"},
      {"main.", "main.", "main.pnl"},
      // 251 letters and ".pnl" fill the 256 bytes of the rule, 259 the 264 of the strings-only
      // read; one more is refused.
      {long_name, long_name + ".pnl", long_name + ".pnl"},
      {longer_name, std::nullopt, longer_name + ".pnl"},
      {very_long.substr(1), std::nullopt, very_long.substr(1) + ".pnl"},
      {very_long, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ctlkit::PanelFilePath(c.path.c_str()), c.file) << c.path;
    EXPECT_EQ(ctlkit::PanelStringsPath(c.path.c_str()), c.strings) << c.path;
  }
  EXPECT_EQ(ctlkit::PanelFilePath(nullptr), std::nullopt);
}

TEST(PanelFile, NullAndTooLongPathsAreRefusedAndWriteNothing) {
  panel_test::Pictures pictures;
  const fs::path folder = norv::test::fresh_dir("panel_file_paths");
  PanelPtr panel = panel_test::MakePanel();
  // A null path is a failure for saving and loading, but SetPanelPath accepts it and leaves the
  // panel with no file.
  EXPECT_EQ(panel->SaveToFile(nullptr), E_FAIL);
  EXPECT_EQ(panel->LoadFromFile(nullptr), E_FAIL);
  EXPECT_EQ(panel->SetPanelPath(nullptr), S_OK);
  EXPECT_FALSE(panel->panel_file().has_value());
  // The folder, a separator and 300 minus the folder's length make 301 characters wherever the
  // test runs, well over the 256 bytes allowed.
  const std::string too_long = (folder / std::string(300 - folder.string().size(), 'p')).string();
  EXPECT_EQ(panel->SaveToFile(too_long.c_str()), HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_EQ(panel->LoadFromFile(too_long.c_str()), HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
  // The refusal comes before a file is made, so not even an empty one is left behind.
  EXPECT_TRUE(fs::is_empty(folder));
  // A folder that does not exist: nothing is made.
  EXPECT_TRUE(FAILED(panel->SaveToFile((folder / "none" / "x.pnl").string().c_str())));
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST(PanelFile, ASaveThatFailsLeavesTheOldFileByteForByte) {
  panel_test::Pictures pictures;
  const fs::path folder = norv::test::fresh_dir("panel_file_failed_save");
  struct Case {
    const char* name;
    std::function<void(DressedPanel&, ControlPtr&)> spoil;
    HRESULT expected;
  };
  const Case cases[] = {
      // A child whose storage refuses its attribute stream, half way through the children.
      {"a storage that refuses a stream",
       [](DressedPanel&, ControlPtr& extra) { extra = panel_test::MakeChild(); }, STG_E_ACCESSDENIED},
      // A name whose scrambled form would be cut short cannot be stored.
      {"a picture name that cannot be stored",
       [&](DressedPanel& panel, ControlPtr&) {
         // The byte 0x80 flipped by 0x80 is 0, which would end the stored name at "price ". The
         // save must refuse it, since a load would look for a different picture.
         const std::string euro =
             WriteBmp(folder / "art" / "price \x80.bmp", 2, 2, 24, [](LONG, LONG) { return RGB(5, 5, 5); });
         // Only pictures in use are saved, so a control has to take this one for its name to reach
         // the index.
         EXPECT_EQ(panel.second->pictures().Attach(ctlkit::kPictureUp, euro.c_str(), panel.panel->AsNonDelegatingUnknown()),
                   S_OK);
       },
       E_INVALIDARG},
  };
  for (const Case& c : cases) {
    DressedPanel panel = MakeDressedPanel(folder / "art", "");
    const std::string file = (folder / "kept.pnl").string();
    ASSERT_EQ(panel.panel->SaveToFile(file.c_str()), S_OK) << c.name;
    // Taken after a good save, so the comparison below is against a complete file and not a
    // missing one.
    const std::vector<BYTE> before = FileBytes(file);
    ControlPtr extra;
    c.spoil(panel, extra);
    std::unique_ptr<RefusingControl> refusing;
    if (extra) {
      refusing = std::make_unique<RefusingControl>(extra.get());
      // Added as the fourth child: three children have been written by the time its storage
      // refuses the attribute stream, so the failure comes late in the save.
      ASSERT_EQ(panel.panel->AddControl(refusing.get(), 0), S_OK);
    }
    EXPECT_EQ(panel.panel->SaveToFile(file.c_str()), c.expected) << c.name;
    EXPECT_EQ(FileBytes(file), before) << c.name;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Listing the folder also shows that no unfinished file stays beside the old one.
    EXPECT_EQ(names, (std::vector<std::string>{"art", "kept.pnl"})) << c.name;
    // The panel must go first. At the end of the loop body the locals are destroyed in reverse
    // order, refusing before panel, and the panel would then release a child that no longer
    // exists; the wrapper's own Release frees nothing.
    panel.panel.reset();
  }
}

TEST(PanelFile, ABackgroundWiderThan2047PixelsComesBackWhole) {
  panel_test::Pictures pictures;
  const fs::path folder = norv::test::fresh_dir("panel_file_wide");
  PanelPtr panel = panel_test::MakePanel();
  // Red holds the low byte of x and green the bits above it, so columns 256 apart still differ.
  // Column 2047 (0x7FF) gives red 255, green 7; a row cut short or repeated would show.
  auto colour = [](LONG x, LONG y) { return RGB(x & 0xFF, (x >> 8) & 0xFF, y); };
  ASSERT_EQ(panel->SetBackground(pictures.Make(2100, 3, colour)), S_OK);
  const std::string file = (folder / "wide.pnl").string();
  ASSERT_EQ(panel->SaveToFile(file.c_str()), S_OK);
  PanelPtr loaded = panel_test::MakePanel();
  ASSERT_EQ(loaded->LoadFromFile(file.c_str()), S_OK);
  IPixvertImage* background = loaded->background_picture();
  ASSERT_NE(background, nullptr) << "a 24-bit background travels as a BMP file";
  // The first column, the two on either side of the limit and the last one, in the last of the
  // three rows.
  for (LONG x : {0L, 2046L, 2047L, 2099L}) {
    const COLORREF c = colour(x, 2);
    // A COLORREF has red in its lowest byte, PixelOf has it in the highest of the three, so the
    // expected value is put together anew. Column 2047 in row 2 is 0x0207FF as a COLORREF and
    // 0xFF0702 here.
    EXPECT_EQ(panel_test::PixelOf(background, x, 2),
              std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 | GetBValue(c))
        << x;
  }
}

TEST(PanelFile, ASaveWritesWhatItCanAndAnswersTheFirstFailure) {
  panel_test::Pictures pictures;
  const fs::path folder = norv::test::fresh_dir("panel_file_refused_stream");
  DressedPanel panel = MakeDressedPanel(folder / "art", "");
  const std::string file = (folder / "refused.pnl").string();
  // Widens byte by byte, which is right for a path in plain ASCII.
  const std::u16string wide(file.begin(), file.end());
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfile(wide.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
  {
    // The wrapper holds a plain pointer and counts no references, so it has to end before root is
    // released.
    RefusingStorage refusing(root, ctlkit::kBackgroundStream);
    // Save writes straight into the given storage and goes on after the refused background,
    // answering the first failure at the end. Keeping the old file intact, as tested for
    // SaveToFile, is not part of this call.
    EXPECT_EQ(panel.panel->Save(&refusing), STG_E_ACCESSDENIED);
  }
  // The storage was opened for exclusive use; letting it go closes the file so that RawFile can
  // open it.
  root->Release();
  RawFile raw(file);
  EXPECT_FALSE(raw.Has("Sequoia"));
  for (const char* written : {"PanelProperties", "VeryShapely", "Checkerboard", "Orion", "Hercules", "PanelStrings",
                              "Control000", "Control001", "Control002"})
    EXPECT_TRUE(raw.Has(written)) << written;
}

TEST(PanelFile, SetPanelPathLoadsTheFileAndPlacesTheChildren) {
  panel_test::Pictures pictures;
  const fs::path folder = norv::test::fresh_dir("panel_file_set_path");
  DressedPanel saved = MakeDressedPanel(folder / "art", "");
  const std::string file = (folder / "placed.pnl").string();
  ASSERT_EQ(saved.panel->SaveToFile(file.c_str()), S_OK);

  DressedPanel loaded = MakeBarePanel("");
  panel_test::Host host(200, 100);
  // The panel is in a window before the path is set, so the load has to place children that are
  // already on show.
  ASSERT_EQ(loaded.panel->PutInWindow(host.hwnd(), nullptr), S_OK);
  const std::string without_extension = file.substr(0, file.size() - 4);
  EXPECT_EQ(loaded.panel->SetPanelPath(without_extension.c_str()), S_OK);
  // The path is kept as it was given, without the ".pnl" that was added to open the file.
  EXPECT_EQ(loaded.panel->panel_file().value_or(""), without_extension);
  POINT at{};
  ASSERT_EQ(loaded.first->GetPosition(&at), S_OK);
  EXPECT_EQ(at.x, 10);
  // 10, 5 is the stored place of the first child, read back from the control itself and not from
  // the panel's record.
  EXPECT_EQ(at.y, 5);
  EXPECT_EQ(loaded.panel->properties().faceColour, 0x445566u);

  // A file that is not there changes nothing, and the host is told.
  EXPECT_EQ(loaded.panel->SetPanelPath((folder / "none").string().c_str()), STG_E_FILENOTFOUND);
  EXPECT_EQ(loaded.panel->properties().faceColour, 0x445566u);
  // host is declared after loaded and so destroyed first; the panel leaves the window while it
  // still exists.
  loaded.panel->RemoveFromWindow();
}

TEST(PanelFile, AStringIdTheTableLacksKeepsTheText) {
  panel_test::Pictures pictures;
  const fs::path folder = norv::test::fresh_dir("panel_file_string_id");
  DressedPanel saved = MakeBarePanel("");
  // Id 55 is in no string table here, so the control is saved with an id that cannot be looked up.
  ASSERT_EQ(saved.first->SetAttribute(ctlkit::kAttrStringId, 55), S_OK);
  const std::string file = (folder / "ids.pnl").string();
  ASSERT_EQ(saved.panel->SaveToFile(file.c_str()), S_OK);
  DressedPanel loaded = MakeBarePanel("");
  ASSERT_EQ(loaded.panel->LoadFromFile(file.c_str()), S_OK);
  // GetAttribute takes no size, so the caller's buffer must be large enough for whatever text the
  // control holds.
  char text[84] = "";
  ASSERT_EQ(loaded.first->GetAttribute(ctlkit::kAttrText, text), S_OK);
  // The failed lookup must leave the control's own text alone and not replace it with an empty
  // one.
  EXPECT_STREQ(text, "First");
}

}  // namespace
