// Damaged and hostile panel files: each element changed the way a bad file would have it loads
// without a crash or a large allocation, leaving out what cannot be read and keeping the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

#include "norv/test_support.h"
#include "panel_file_fixture.h"

namespace {

using namespace panel_file_test;
namespace fs = std::filesystem;
using panel_test::NorvPanel;

// Loads damaged copies of one saved panel file and checks which parts of the panel still arrive.
// The first test saves a dressed panel once; each case then edits a copy through RawFile, loads it
// into a new bare panel and passes that panel and the load's HRESULT to its check. The edits go to
// fixed byte offsets, so they depend on the stored layouts, whose numbers are little-endian as
// Word writes them. The second test feeds in files that are no compound files, which have to fail
// and leave the panel as it was.
std::vector<BYTE> Word(std::uint32_t value) {
  return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
}

// Puts byte runs end to end, so a stream can be written as its fields: Word(1), Word(0x7FFFFFFF)
// and one letter give 9 bytes.
std::vector<BYTE> Join(std::initializer_list<std::vector<BYTE>> parts) {
  std::vector<BYTE> bytes;
  for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// The property block as stored, with `cutoutCount` replaced.
std::vector<BYTE> WithCutoutCount(std::vector<BYTE> block, std::int32_t count) {
  // The block is a copy, so the caller's properties stay as saved and serve the next case too. The
  // four bytes are overwritten in place, which needs a block reaching past cutoutCount; the full
  // stored block does.
  std::memcpy(block.data() + offsetof(ctlkit::PanelProperties, cutoutCount), &count, 4);
  return block;
}

// One kind of damage: damage edits the open copy, check then sees the panel loaded from it and the
// answer of that load.
struct Case {
  const char* name;
  std::function<void(RawFile&)> damage;
  std::function<void(NorvPanel&, HRESULT)> check;
};

TEST(PanelFileHostile, DamagedElementsLoadTheSafeWay) {
  panel_test::Pictures pictures;
  const fs::path folder = norv::test::fresh_dir("panel_file_hostile");
  const std::string original = (folder / "original.pnl").string();
  {
    // Saved with no file for the child panel, so the child's content lies under Control001 in this
    // same file and can be damaged there.
    DressedPanel saved = MakeDressedPanel(folder / "art", "");
    ASSERT_EQ(saved.panel->SaveToFile(original.c_str()), S_OK);
  }
  // Without the picture files, the controls' loads find only what the file holds.
  fs::remove_all(folder / "art");
  // Read once and captured by reference; both cutoutCount cases start from this block instead of
  // from each other's result.
  std::vector<BYTE> properties;
  {
    RawFile raw(original);
    properties = raw.Read("PanelProperties");
  }
  // One letter per look, in order: "s--" means that look 0 has a shape and looks 1 and 2 have
  // none.
  auto shapes = [](NorvPanel& panel) {
    std::string out;
    for (long look = 0; look < 3; ++look) out += panel.look_region(look) != nullptr ? "s" : "-";
    return out;
  };
  // The same picture for cut-outs; "-cc" means that looks 1 and 2 have a list and look 0 has none.
  auto cutouts = [](NorvPanel& panel) {
    std::string out;
    for (long look = 0; look < 3; ++look) out += panel.look_cutouts(look) != nullptr ? "c" : "-";
    return out;
  };

  const std::vector<Case> cases = {
      {"cutoutCount 99",
       [&](RawFile& raw) { raw.Write("PanelProperties", WithCutoutCount(properties, 99)); },
       [&](NorvPanel& panel, HRESULT hr) {
         EXPECT_EQ(hr, S_OK);
         // 99 is brought down to 32 and -5, in the next case, up to 0. The lists themselves still
         // load at 32 but are left unread at 0.
         EXPECT_EQ(panel.properties().cutoutCount, 32);
         EXPECT_EQ(cutouts(panel), "-cc");
       }},
      {"cutoutCount -5",
       [&](RawFile& raw) { raw.Write("PanelProperties", WithCutoutCount(properties, -5)); },
       [&](NorvPanel& panel, HRESULT hr) {
         EXPECT_EQ(hr, S_OK);
         EXPECT_EQ(panel.properties().cutoutCount, 0);
         EXPECT_EQ(cutouts(panel), "---");
       }},
      {"Orion count 0xFFFFFFFF in an 8-byte index",
       [](RawFile& raw) { raw.Write("Orion/AlphaCentauri", Join({Word(0xFFFFFFFF), Word(0)})); },
       [](NorvPanel& panel, HRESULT hr) {
         EXPECT_EQ(hr, S_OK);
         EXPECT_TRUE(panel.shared_pictures().pictures().empty());
       }},
      {"Orion name without a terminator",
       [](RawFile& raw) {
         // The index is a 4-byte count, then records of a 4-byte kind and a name ending in zero.
         // The first name therefore starts at byte 8, and the second record right after that
         // name's zero.
         std::vector<BYTE> index = raw.Read("Orion/AlphaCentauri");
         // The first record whole, the second's name running to the end.
         const auto second = std::find(index.begin() + 8, index.end(), BYTE(0)) + 1;
         // Skipping the second record's 4 kind bytes matters, since they can hold zeros of their
         // own. Everything from the name's zero on goes, leaving a name that runs into the end of
         // the stream.
         index.erase(std::find(second + 4, index.end(), BYTE(0)), index.end());
         raw.Write("Orion/AlphaCentauri", index);
       },
       [](NorvPanel& panel, HRESULT) {
         ASSERT_EQ(panel.shared_pictures().pictures().size(), 1u);
         EXPECT_EQ(fs::path(panel.shared_pictures().pictures()[0]->name).filename(), "face.bmp");
       }},
      {"Orion kind 7",
       [](RawFile& raw) {
         std::vector<BYTE> index = raw.Read("Orion/AlphaCentauri");
         // The low byte of the first record's kind. The second record is intact, yet the check
         // expects no pictures at all: an unknown kind ends the reading of the index.
         index[4] = 7;
         raw.Write("Orion/AlphaCentauri", index);
       },
       [](NorvPanel& panel, HRESULT) { EXPECT_TRUE(panel.shared_pictures().pictures().empty()); }},
      {"Orion picture that is no picture",
       [](RawFile& raw) { raw.Write("Orion/0000", {'B', 'M', 1, 2, 3}); },
       [](NorvPanel& panel, HRESULT) { EXPECT_TRUE(panel.shared_pictures().pictures().empty()); }},
      {"Hercules name without a terminator",
       [](RawFile& raw) {
         std::vector<BYTE> index = raw.Read("Hercules/AlphaCentauri");
         // The last byte is the zero ending the one stored name, so that name now runs to the end
         // of the stream.
         index.pop_back();
         raw.Write("Hercules/AlphaCentauri", index);
       },
       [](NorvPanel& panel, HRESULT) { EXPECT_TRUE(panel.shared_pictures().sequences().empty()); }},
      {"sequence count 65535",
       [](RawFile& raw) {
         std::vector<BYTE> stream = raw.Read("Hercules/0000");
         // Bytes 2 and 3 are the 16-bit picture count; two 0xFF bytes make it 65535, far more than
         // the stream can hold.
         stream[2] = 0xFF;
         stream[3] = 0xFF;
         raw.Write("Hercules/0000", stream);
       },
       [](NorvPanel& panel, HRESULT hr) {
         EXPECT_EQ(hr, S_OK);
         EXPECT_TRUE(panel.shared_pictures().sequences().empty());
       }},
      {"sequence name longer than its stream",
       [](RawFile& raw) {
         std::vector<BYTE> stream = raw.Read("Hercules/0000");
         const std::vector<BYTE> length = Word(60000);
         // The name's length is a 32-bit number at byte 6. 60000 points past the end of the
         // stream, so the sequence has to be dropped.
         std::copy(length.begin(), length.end(), stream.begin() + 6);
         raw.Write("Hercules/0000", stream);
       },
       [](NorvPanel& panel, HRESULT) { EXPECT_TRUE(panel.shared_pictures().sequences().empty()); }},
      {"6,000,000-byte cut-out list",
       [](RawFile& raw) {
         std::vector<BYTE> stream = raw.Read("Checkerboard");
         const std::vector<BYTE> total = Word(6000000);
         // Bytes 4 to 7 give the size of the list. The lists of the looks are all dropped, while
         // the background, a stream of its own, still loads.
         std::copy(total.begin(), total.end(), stream.begin() + 4);
         raw.Write("Checkerboard", stream);
       },
       [&](NorvPanel& panel, HRESULT hr) {
         EXPECT_EQ(hr, S_OK);
         EXPECT_EQ(cutouts(panel), "---");
         EXPECT_NE(panel.background_picture(), nullptr);
       }},
      {"ChildPanelProperties kind 1",
       [](RawFile& raw) {
         std::vector<BYTE> record = raw.Read("Control001/ChildPanelProperties");
         record[0] = 1;
         raw.Write("Control001/ChildPanelProperties", record);
       },
       [](NorvPanel& panel, HRESULT hr) {
         // The size is not taken; the rest of the child panel loads.
         EXPECT_EQ(hr, S_OK);
         auto* child = static_cast<NorvPanel*>(panel.children()[1]->control);
         SIZE size{};
         child->GetSize(ctlkit::kSizePreferred, &size);
         EXPECT_EQ(size.cx, 0);
         // This colour comes from the PanelProperties under Control001, which shows that the
         // refused size record did not stop the rest of the child.
         EXPECT_EQ(child->properties().faceColour, 0x0A0B0Cu);
       }},
      {"ChildPanelProperties with a byte count of 0xFFFFFFFF",
       [](RawFile& raw) {
         // The record is four words: kind, byte count, width and height. With kind 0 the size 44 x
         // 33 is taken although the byte count is absurd.
         raw.Write("Control001/ChildPanelProperties", Join({Word(0), Word(0xFFFFFFFF), Word(44), Word(33)}));
       },
       [](NorvPanel& panel, HRESULT) {
         SIZE size{};
         panel.children()[1]->control->GetSize(ctlkit::kSizePreferred, &size);
         EXPECT_EQ(size.cx, 44);
       }},
      {"regions stream cut inside the second shape",
       [](RawFile& raw) {
         std::vector<BYTE> stream = raw.Read("VeryShapely");
         stream.resize(stream.size() / 2);
         raw.Write("VeryShapely", stream);
       },
       [&](NorvPanel& panel, HRESULT) {
         // The bare panel had no shapes to keep: only the first one read.
         EXPECT_EQ(shapes(panel), "s--");
       }},
      {"older single shape",
       [](RawFile& raw) {
         std::vector<BYTE> stream = raw.Read("VeryShapely");
         // Shapely has the layout of VeryShapely without its leading 4 bytes. VeryShapely stays in
         // the file, so "s--" also shows that the single shape is the one used when both are
         // there.
         raw.Write("Shapely", std::vector<BYTE>(stream.begin() + 4, stream.end()));
       },
       [&](NorvPanel& panel, HRESULT) { EXPECT_EQ(shapes(panel), "s--"); }},
      {"background of another class",
       [](RawFile& raw) {
         std::vector<BYTE> stream(40, 0x11);
         raw.Write("Sequoia", stream);
       },
       [&](NorvPanel& panel, HRESULT hr) {
         EXPECT_EQ(hr, S_OK);
         EXPECT_EQ(panel.background_picture(), nullptr);
         EXPECT_EQ(panel.background_bitmap(), nullptr);
         // Checkerboard is intact here, but without a background its cut-outs are not kept.
         EXPECT_EQ(cutouts(panel), "---");
       }},
      {"background BMP claiming 30000 x 30000",
       [](RawFile& raw) {
         std::vector<BYTE> stream = raw.Read("Sequoia");
         const std::vector<BYTE> side = Word(30000);
         // Width and height sit at bytes 18 and 22 of a BMP file, after the 14-byte file header
         // and the info header's 4-byte size. At 24 bits 30000 x 30000 would take 2,700,000,000
         // bytes, and the stream has 7254.
         std::copy(side.begin(), side.end(), stream.begin() + 18);
         std::copy(side.begin(), side.end(), stream.begin() + 22);
         raw.Write("Sequoia", stream);
       },
       [](NorvPanel& panel, HRESULT) { EXPECT_EQ(panel.background_picture(), nullptr); }},
      {"place record cut short",
       [](RawFile& raw) { raw.Write("Control000/PanelPositionInfo", std::vector<BYTE>(100, 0x41)); },
       [](NorvPanel& panel, HRESULT hr) {
         EXPECT_EQ(hr, E_FAIL);
         // A full record is 280 bytes. The 100 bytes are refused as a whole, so the name given by
         // MakeBarePanel stays.
         EXPECT_STREQ(panel.children()[0]->position.name, "First");
       }},
      {"place name without a terminator",
       [](RawFile& raw) { raw.Write("Control000/PanelPositionInfo", std::vector<BYTE>(280, 0x41)); },
       [](NorvPanel& panel, HRESULT) { EXPECT_EQ(std::strlen(panel.children()[0]->position.name), 255u); }},
      {"strings with a length past the stream",
       [](RawFile& raw) { raw.Write("PanelStrings", Join({Word(1), Word(0x7FFFFFFF), {'x'}})); },
       [](NorvPanel& panel, HRESULT hr) {
         EXPECT_EQ(hr, S_OK);
         INorvStringTable* strings = nullptr;
         panel.GetStringTable(&strings);
         char text[8];
         EXPECT_EQ(strings->GetString(1, text, sizeof text), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = folder / "damaged.pnl";
    // Overwriting with the original keeps the damage of one case out of the next.
    fs::copy_file(original, file, fs::copy_options::overwrite_existing);
    {
      // The inner scope closes the RawFile, so the edit is finished before the load opens the same
      // file.
      RawFile raw(file);
      c.damage(raw);
    }
    // A new panel for each case, because a load can keep what the panel already had and an earlier
    // case would show through.
    DressedPanel loaded = MakeBarePanel("");
    const HRESULT hr = loaded.panel->LoadFromFile(file.string().c_str());
    c.check(*loaded.panel, hr);
  }
}

TEST(PanelFileHostile, FilesThatAreNoPanelFilesAreRefused) {
  const fs::path folder = norv::test::fresh_dir("panel_file_not_panel");
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"compound file signature only", {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}},
  };
  for (const Case& c : cases) {
    const fs::path file = folder / "bad.pnl";
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // when the load starts.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                std::streamsize(c.bytes.size()));
    DressedPanel loaded = MakeBarePanel("");
    // A marker colour: finding it again after the refusal proves that the properties were not
    // cleared or half replaced first.
    loaded.panel->properties().faceColour = 0x123456;
    EXPECT_TRUE(FAILED(loaded.panel->LoadFromFile(file.string().c_str()))) << c.name;
    EXPECT_EQ(loaded.panel->properties().faceColour, 0x123456u) << c.name;
  }
}

}  // namespace
