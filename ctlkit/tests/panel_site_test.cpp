// The panel's picture site: named pictures loaded on first use and shared by name without regard
// to case, their use counts, reloads, picture sequences, and the name scrambler.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "ctlkit/picture_list.h"
#include "norv/test_support.h"
#include "panel_file_fixture.h"

namespace {

using namespace panel_file_test;
namespace fs = std::filesystem;

// Each test gets its own panel and writes small bitmaps into a folder, and the full path of a file
// serves as the picture's name. Calls go through the panel's picture and sequence methods, and the
// tests then read shared_pictures() to see which entries exist, in what order and with how many
// uses. Loading and counting are separate: a get loads an entry and leaves its uses alone, while
// the AddRef and Release calls move the count. A returned interface carries its own COM reference,
// which the test must release.
class PanelSite : public testing::Test {
 protected:
  void SetUp() override { folder_ = norv::test::fresh_dir("panel_site"); }

  // Writes 24 bits per pixel, the depth the panel hands out as an IPixvertImage. The returned
  // string is the path that serves as the picture's name.
  std::string Opaque(const std::string& name, COLORREF colour) {
    return WriteBmp(folder_ / name, 4, 3, 24, [&](LONG, LONG) { return colour; });
  }
  // Writes 32 bits per pixel, which the panel hands out as a compact INorvBitmap instead. Given an
  // existing file name it replaces that file, which is how the reload test changes a picture's
  // kind.
  std::string WithAlpha(const std::string& name, COLORREF colour) {
    return WriteBmp(folder_ / name, 4, 3, 32, [&](LONG, LONG) { return colour; });
  }

  // Declared ahead of panel_, so it is built before the panel and destroyed after it.
  panel_test::Pictures pictures_;
  fs::path folder_;
  PanelPtr panel_ = panel_test::MakePanel();
};

// The name as another letter case spells it.
std::string Shouted(std::string name) {
  // Upper and lower case letters lie 32 apart in ASCII, so 'F' (70) becomes 'f' (102) and back.
  // The folders in the path are swapped too, while digits, dots and '%' stay.
  for (char& c : name) c = char(c >= 'a' && c <= 'z' ? c - 32 : c >= 'A' && c <= 'Z' ? c + 32 : c);
  return name;
}

TEST_F(PanelSite, HandsOutEachKindOfPictureInItsOwnForm) {
  const std::string opaque = Opaque("opaque.bmp", RGB(10, 20, 30));
  const std::string alpha = WithAlpha("alpha.bmp", RGB(40, 50, 60));
  struct Case {
    const std::string& name;
    bool compact;
  };
  for (const Case& c : {Case{opaque, false}, Case{alpha, true}}) {
    // Both start as non-null dummies, so the checks below show that the call writes null to the
    // form it does not supply.
    IPixvertImage* picture = reinterpret_cast<IPixvertImage*>(1);
    INorvBitmap* bitmap = reinterpret_cast<INorvBitmap*>(1);
    ASSERT_EQ(panel_->GetPicture(c.name.c_str(), &picture, &bitmap), S_OK) << c.name;
    EXPECT_EQ(picture != nullptr, !c.compact) << c.name;
    EXPECT_EQ(bitmap != nullptr, c.compact) << c.name;
    if (picture != nullptr) {
      EXPECT_EQ(panel_test::References(picture), 2u) << "the table's and the caller's";
      picture->Release();
    }
    if (bitmap != nullptr) bitmap->Release();
  }
  ASSERT_EQ(panel_->shared_pictures().pictures().size(), 2u);
  // Two gets have loaded two entries, yet neither counted as a use. An entry may stay in the table
  // with 0 uses.
  for (const auto& entry : panel_->shared_pictures().pictures()) EXPECT_EQ(entry->uses, 0);
}

TEST_F(PanelSite, NamesDifferingOnlyInCaseAreOneEntry) {
  const std::string name = Opaque("Face.bmp", RGB(1, 2, 3));
  // The first AddRefPicture for a name loads the file and counts one use in the same call.
  ASSERT_EQ(panel_->AddRefPicture(name.c_str()), S_OK);
  // Both out pointers null still loads and answers.
  const std::string other = Opaque("other.bmp", RGB(4, 5, 6));
  EXPECT_EQ(panel_->GetPicture(other.c_str(), nullptr, nullptr), S_OK);
  // With two entries in the table, the swapped spelling must find the first one and raise it from
  // 1 to 2, not add a third.
  EXPECT_EQ(panel_->AddRefPicture(Shouted(name).c_str()), S_OK);
  ASSERT_EQ(panel_->shared_pictures().pictures().size(), 2u);
  EXPECT_EQ(panel_->shared_pictures().pictures()[0]->uses, 2);
  // The entry keeps the spelling it was first loaded under; later spellings do not replace it.
  EXPECT_EQ(panel_->shared_pictures().pictures()[0]->name, name);
}

TEST_F(PanelSite, UseCountsNeverGoBelowZero) {
  const std::string name = Opaque("counted.bmp", RGB(1, 2, 3));
  const std::string missing = (folder_ / "missing.bmp").string();
  struct Step {
    const char* what;
    std::function<HRESULT()> call;
    HRESULT expected;
    long uses;  // of `name` afterwards; -1: not in the table
  };
  // The rows share one panel and run in order, so each expected count builds on the row before:
  // two adds give 2, two releases give 0, and a third release fails and leaves 0.
  const Step steps[] = {
      {"release unknown", [&] { return panel_->ReleasePicture(name.c_str()); }, E_FAIL, -1},
      {"reload unknown", [&] { return panel_->ReloadPicture(name.c_str()); }, S_FALSE, -1},
      {"add a use", [&] { return panel_->AddRefPicture(name.c_str()); }, S_OK, 1},
      {"and another", [&] { return panel_->AddRefPicture(name.c_str()); }, S_OK, 2},
      {"release", [&] { return panel_->ReleasePicture(name.c_str()); }, S_OK, 1},
      {"release", [&] { return panel_->ReleasePicture(name.c_str()); }, S_OK, 0},
      {"release once too often", [&] { return panel_->ReleasePicture(name.c_str()); }, E_FAIL, 0},
      {"a file that is not there", [&] { return panel_->AddRefPicture(missing.c_str()); }, E_FAIL, 0},
      {"null name", [&] { return panel_->GetPicture(nullptr, nullptr, nullptr); }, E_INVALIDARG, 0},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(step.call(), step.expected) << step.what;
    // Looked up again after every step, because the entry does not exist until the first add has
    // loaded it.
    const auto* entry = panel_->shared_pictures().FindPicture(name.c_str());
    EXPECT_EQ(entry != nullptr ? long(entry->uses) : -1, step.uses) << step.what;
  }
  // Nothing was added for the names that were only released, reloaded or missing.
  EXPECT_EQ(panel_->shared_pictures().pictures().size(), 1u);
}

TEST_F(PanelSite, AReloadTakesTheNewFileOrKeepsTheOldPicture) {
  const std::string name = Opaque("changing.bmp", RGB(200, 0, 0));
  ASSERT_EQ(panel_->AddRefPicture(name.c_str()), S_OK);
  // Reads the top colour as 0xRRGGBB whichever form the panel hands out, so one comparison works
  // before and after the entry changes kind. It stays 0 if neither form comes back.
  auto colour = [&] {
    IPixvertImage* picture = nullptr;
    INorvBitmap* bitmap = nullptr;
    EXPECT_EQ(panel_->GetPicture(name.c_str(), &picture, &bitmap), S_OK);
    std::uint32_t pixel = 0;
    if (picture != nullptr) {
      pixel = panel_test::PixelOf(picture, 0, 0);
      picture->Release();
    }
    if (bitmap != nullptr) {
      IPixvertImage* unpacked = nullptr;
      bitmap->GetPicture(&unpacked);
      SNorvBitMap* map = nullptr;
      unpacked->GetSNorvBitMap(&map);
      const BYTE* p = static_cast<const BYTE*>(map->bits);
      // The bytes lie in blue, green, red order: RGB(0, 0, 200) is stored as 200, 0, 0 and gives
      // 0x0000C8. They are read while the unpacked picture is still held.
      pixel = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
      unpacked->Release();
      bitmap->Release();
    }
    return pixel;
  };
  EXPECT_EQ(colour(), 0xC80000u);
  // The file now has alpha: the entry becomes a compact picture, its name and uses stay.
  WithAlpha("changing.bmp", RGB(0, 0, 200));
  // The swapped spelling only has to find the entry. The file itself is reached through the name
  // stored there.
  EXPECT_EQ(panel_->ReloadPicture(Shouted(name).c_str()), S_OK);
  EXPECT_EQ(colour(), 0x0000C8u);
  EXPECT_NE(panel_->shared_pictures().pictures()[0]->bitmap, nullptr);
  // The file is gone: the picture shown so far stays, and the caller learns nothing changed.
  fs::remove(name);
  EXPECT_EQ(panel_->ReloadPicture(name.c_str()), E_FAIL);
  EXPECT_EQ(colour(), 0x0000C8u);
  // The single use from the start of the test outlives a successful reload, a failed one and every
  // get in between.
  EXPECT_EQ(panel_->shared_pictures().pictures()[0]->uses, 1);
}

TEST_F(PanelSite, SequencesLoadOnFirstUseAndHandOutTheirFrames) {
  const std::string folder = WriteSequence(folder_, "roll%d.bmp", 3, 0);
  long count = 0;
  // Ignoring case helps only with entries already in the table. Nothing is loaded yet, so the
  // swapped name has to be found on disk and fails.
  EXPECT_EQ(panel_->GetSequenceLength(Shouted(folder).c_str(), &count), E_FAIL) << "no such folder";
  EXPECT_EQ(panel_->GetSequenceLength(folder.c_str(), &count), S_OK);
  EXPECT_EQ(count, 3);
  // A null count is allowed, which makes this call a plain way to load a sequence.
  EXPECT_EQ(panel_->GetSequenceLength(folder.c_str(), nullptr), S_OK);
  struct Case {
    const char* name;
    const char* sequence;
    long index;
    bool out;
    HRESULT expected;
  };
  const std::string missing = (folder_ / "none%d.bmp").string();
  // With three frames the valid indexes are 0 to 2. A bad index, a null name or a null out pointer
  // is an invalid argument, whereas a sequence that cannot be loaded is E_FAIL.
  const Case cases[] = {
      {"first frame", folder.c_str(), 0, true, S_OK},
      {"last frame", folder.c_str(), 2, true, S_OK},
      {"past the end", folder.c_str(), 3, true, E_INVALIDARG},
      {"before the start", folder.c_str(), -1, true, E_INVALIDARG},
      {"no out pointer", folder.c_str(), 0, false, E_INVALIDARG},
      {"no name", nullptr, 0, true, E_INVALIDARG},
      {"a folder that is not there", missing.c_str(), 0, true, E_FAIL},
  };
  for (const Case& c : cases) {
    INorvBitmap* frame = nullptr;
    EXPECT_EQ(panel_->GetSequence(c.sequence, c.index, c.out ? &frame : nullptr), c.expected) << c.name;
    EXPECT_EQ(frame != nullptr, c.expected == S_OK) << c.name;
    if (frame != nullptr) frame->Release();
  }
  // Neither the swapped name nor the missing folder left an entry behind.
  EXPECT_EQ(panel_->shared_pictures().sequences().size(), 1u);
  EXPECT_EQ(panel_->GetSequenceLength(nullptr, &count), E_INVALIDARG);
}

TEST_F(PanelSite, SequenceUsesAndReloads) {
  const std::string first = WriteSequence(folder_, "first%d.bmp", 2, 0);
  const std::string second = WriteSequence(folder_, "second%d.bmp", 2, 5);
  // Uses are counted only for sequences already loaded.
  EXPECT_EQ(panel_->AddRefSequence(first.c_str()), E_FAIL);
  EXPECT_EQ(panel_->ReleaseSequence(first.c_str()), E_FAIL);
  EXPECT_EQ(panel_->ReloadSequence(first.c_str()), E_FAIL);
  EXPECT_TRUE(panel_->shared_pictures().sequences().empty());
  // Asking for the length loads both, in this order, which fixes the table order that the checks
  // below start from.
  for (const std::string& name : {first, second}) ASSERT_EQ(panel_->GetSequenceLength(name.c_str(), nullptr), S_OK);
  // The same kind of swapped name that fails before loading is accepted now that the entry exists.
  EXPECT_EQ(panel_->AddRefSequence(Shouted(first).c_str()), S_OK);
  EXPECT_EQ(panel_->ReleaseSequence(first.c_str()), S_OK);
  EXPECT_EQ(panel_->ReleaseSequence(first.c_str()), E_FAIL);
  // Leaves one use on the first sequence, so that the 0 after its reload shows the count starting
  // afresh.
  EXPECT_EQ(panel_->AddRefSequence(first.c_str()), S_OK);

  // Spells the table out in its own order, so position and uses are checked together; at this
  // point it gives "first%d.bmp:1 second%d.bmp:0 ".
  auto order = [&] {
    std::string names;
    for (const auto& entry : panel_->shared_pictures().sequences())
      names += fs::path(*entry->sequence->name()).filename().string() + ":" + std::to_string(entry->uses) + " ";
    return names;
  };
  // A reload puts the fresh sequence last, unused.
  EXPECT_EQ(panel_->ReloadSequence(first.c_str()), S_OK);
  EXPECT_EQ(order(), "second%d.bmp:0 first%d.bmp:0 ");
  // A reload that finds no pictures keeps the old sequence (last, uses kept) and says so.
  ASSERT_EQ(panel_->AddRefSequence(second.c_str()), S_OK);
  fs::remove_all(second);
  EXPECT_TRUE(FAILED(panel_->ReloadSequence(second.c_str())));
  EXPECT_EQ(order(), "first%d.bmp:0 second%d.bmp:1 ");
  INorvBitmap* frame = nullptr;
  // Index 1 is the last of the two frames. Its folder is gone, so it can only come from the
  // sequence kept in the table.
  EXPECT_EQ(panel_->GetSequence(second.c_str(), 1, &frame), S_OK);
  if (frame != nullptr) frame->Release();
}

// The flip toggles bit 0x80 of each byte in place: 'a' is 0x61 and becomes 0xE1, and 0xE4 becomes
// 0x64. Doing it twice therefore gives the text back.
TEST(FlipHighBits, FlipsEveryByteBeforeTheTerminator) {
  struct Case {
    std::string text;
    std::string flipped;
  };
  const Case cases[] = {
      {"", ""},
      {"abc", "\xE1\xE2\xE3"},
      {"A\xE4", "\xC1\x64"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    ctlkit::FlipHighBits(text.data());
    EXPECT_EQ(text, c.flipped) << c.text;
    ctlkit::FlipHighBits(text.data());
    EXPECT_EQ(text, c.text) << "twice restores it";
  }
  // A null pointer is accepted and does nothing.
  ctlkit::FlipHighBits(nullptr);
  // A name holding 0x80 would be stored cut short, so it is not stored at all.
  EXPECT_FALSE(ctlkit::NameSurvivesScrambling("price \x80"));
  // Other high bytes are fine, since 0xE4 flips to 0x64; only 0x80 flips to the zero that ends a
  // string.
  EXPECT_TRUE(ctlkit::NameSurvivesScrambling("price \xE4"));
}

}  // namespace
