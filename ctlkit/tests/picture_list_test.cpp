// The named-picture list against a fake picture store: use counts through Attach and Load, the
// stream form with scrambled names, and damaged or refused streams.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ctlkit/picture_list.h"
#include "site_without_sequences.h"
#include "memory_streams.h"

using ctlkit::PictureList;

namespace {

using ctlkit::test::Bytes;
using ctlkit::test::MemoryStream;
using ctlkit::test::StreamBytes;

// A panel whose picture store counts uses per name; it lives on the test's stack.
class FakePanel final : public ctlkit::test::SiteWithoutSequences {
 public:
  // The panel answers for INorvPanelSite alone, and only while has_store is set; clearing that
  // flag turns it into a panel without a store. Each pointer handed out adds a reference that the
  // list has to release.
  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    if (iid == IID_INorvPanelSite && has_store) {
      *ppv = static_cast<INorvPanelSite*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Counts from 0 and never deletes, as the panel is on the stack. The tests expect 0 at the end,
  // which shows that each interface the list obtained was released.
  ULONG AddRef() override { return ULONG(++references); }
  ULONG Release() override { return ULONG(--references); }
  // Hands out null pictures; only the name asked for and the result matter. Success depends on the
  // name having an entry in `uses`, even one whose count has gone back to 0.
  HRESULT GetPicture(const char* name, IPixvertImage** picture, INorvBitmap** bitmap) override {
    fetched.push_back(name);
    if (picture != nullptr) *picture = nullptr;
    if (bitmap != nullptr) *bitmap = nullptr;
    return uses.count(name) != 0 ? S_OK : E_FAIL;
  }
  HRESULT AddRefPicture(const char* name) override {
    ++uses[name];
    return S_OK;
  }
  HRESULT ReleasePicture(const char* name) override {
    // A release below zero is refused, so counts never turn negative. Looking the name up with []
    // also creates an entry of 0 for a name not seen before.
    if (uses[name] == 0) return E_FAIL;
    --uses[name];
    return S_OK;
  }
  HRESULT ReloadPicture(const char*) override { return S_OK; }

  std::map<std::string, int> uses;
  std::vector<std::string> fetched;
  int references = 0;
  bool has_store = true;
};

Bytes Saved(const PictureList& list) {
  IStream* stream = MemoryStream();
  EXPECT_EQ(list.Save(stream), S_OK);
  // The bytes are copied out while the stream is still held; the release may end it.
  const Bytes bytes = StreamBytes(stream);
  stream->Release();
  return bytes;
}

HRESULT LoadBytes(PictureList& list, const Bytes& bytes, IUnknown* panel) {
  IStream* stream = MemoryStream(bytes);
  const HRESULT hr = list.Load(stream, panel);
  stream->Release();
  return hr;
}

TEST(PictureList, AttachKeepsUseCountsInStep) {
  FakePanel panel;
  PictureList list;
  ASSERT_EQ(list.Attach(3, "face", &panel), S_OK);
  ASSERT_EQ(list.Attach(5, "mask", &panel), S_OK);
  // Kind 3 is already taken, so its name is replaced: "face" drops from 1 to 0, "pressed" rises to
  // 1, and the list stays at two entries in their old order.
  ASSERT_EQ(list.Attach(3, "pressed", &panel), S_OK);
  ASSERT_EQ(list.entries().size(), 2u);
  EXPECT_EQ(list.entries()[0].name, "pressed");  // replaced in place
  EXPECT_EQ(list.entries()[0].kind, 3);
  // The extra parentheses keep the preprocessor from splitting the macro's arguments at the commas
  // in the template arguments.
  EXPECT_EQ((std::map<std::string, int>(panel.uses)),
            (std::map<std::string, int>{{"face", 0}, {"mask", 1}, {"pressed", 1}}));
  EXPECT_EQ(list.HasKind(5), 1);
  EXPECT_EQ(list.HasKind(4), 0);

  // Without a panel, or a panel without a store, the list changes without counting.
  FakePanel bare;
  bare.has_store = false;
  ASSERT_EQ(list.Attach(5, "glow", nullptr), S_OK);
  ASSERT_EQ(list.Attach(7, "dent", &bare), S_OK);
  // "mask" gave way to "glow" in the list, but no store was passed to hear of it, so this panel
  // still counts one use.
  EXPECT_EQ(panel.uses["mask"], 1);
  // count() looks the name up without adding it, as [] would.
  EXPECT_EQ(panel.uses.count("glow"), 0u);
  EXPECT_EQ(list.entries()[1].name, "glow");
  EXPECT_EQ(list.Attach(7, nullptr, &panel), E_INVALIDARG);
  EXPECT_EQ(panel.references, 0);
}

TEST(PictureList, FetchGoesThroughTheStore) {
  FakePanel panel;
  PictureList list;
  list.Attach(2, "face", &panel);
  IPixvertImage* picture = nullptr;
  INorvBitmap* bitmap = nullptr;
  EXPECT_EQ(list.Fetch(2, &panel, &picture, &bitmap), S_OK);
  EXPECT_EQ(panel.fetched, (std::vector<std::string>{"face"}));
  // No entry has kind 9, so there is no name to ask the store for.
  EXPECT_EQ(list.Fetch(9, &panel, &picture, &bitmap), E_FAIL);
  FakePanel bare;
  bare.has_store = false;
  EXPECT_EQ(list.Fetch(2, &bare, &picture, &bitmap), E_FAIL);
  EXPECT_EQ(list.Fetch(2, nullptr, &picture, &bitmap), E_FAIL);
  EXPECT_EQ(panel.references, 0);
}

TEST(PictureList, StreamFormScramblesNames) {
  FakePanel panel;
  PictureList list;
  list.Attach(0x0102, "\x55\x70", &panel);
  // The count 1, the kind 0x0102 and the length 3 are little-endian words. The length includes the
  // terminator. Each name byte is stored XOR 0x80, so 0x55 becomes 0xD5 and 0x70 becomes 0xF0,
  // while the final zero is stored as it is.
  EXPECT_EQ(Saved(list), (Bytes{1, 0, 0, 0, 2, 1, 0, 0, 3, 0, 0, 0, 0xD5, 0xF0, 0x00}));
  // The name in memory is untouched by saving.
  EXPECT_EQ(list.entries()[0].name, "\x55\x70");

  // A name holding the byte 0x80 would be stored cut short: the save is refused whole.
  list.Attach(4, "caf\x80", &panel);
  IStream* stream = MemoryStream();
  EXPECT_EQ(list.Save(stream), E_INVALIDARG);
  // Not even the count or the valid first entry may have been written, so the names must be
  // checked before any output.
  EXPECT_TRUE(StreamBytes(stream).empty());
  stream->Release();
}

TEST(PictureList, TwentyFiveEntriesRoundTrip) {
  FakePanel panel;
  PictureList list;
  for (int i = 0; i < 25; ++i) list.Attach(i, ("picture " + std::to_string(i)).c_str(), &panel);
  const Bytes saved = Saved(list);

  FakePanel other;
  PictureList loaded;
  // Takes one use of "old" at the store, which the load below has to give back.
  loaded.Attach(99, "old", &other);
  ASSERT_EQ(LoadBytes(loaded, saved, &other), S_OK);
  ASSERT_EQ(loaded.entries().size(), 25u);
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(loaded.entries()[std::size_t(i)].kind, i);
    EXPECT_EQ(loaded.entries()[std::size_t(i)].name, "picture " + std::to_string(i));
    EXPECT_EQ(other.uses["picture " + std::to_string(i)], 1);
  }
  EXPECT_EQ(other.uses["old"], 0);  // given up at the store before reading

  // Loading without a stream gives up every name.
  ASSERT_EQ(loaded.Load(nullptr, &other), S_OK);
  EXPECT_TRUE(loaded.entries().empty());
  EXPECT_EQ(other.uses["picture 7"], 0);
  EXPECT_EQ(other.references, 0);
}

TEST(PictureList, DamagedStreams) {
  FakePanel panel;
  PictureList list;
  list.Attach(1, "face", &panel);
  list.Attach(2, "mask", &panel);
  const Bytes saved = Saved(list);  // 4 + 2 x (4 + 4 + 5) bytes

  // Overwrites four bytes, low byte first. In the saved stream the first entry has its kind at 4,
  // its length at 8 and its name at 12; the second has them at 17, 21 and 25.
  auto withWord = [&](std::size_t offset, std::uint32_t value) {
    Bytes bytes = saved;
    for (int i = 0; i < 4; ++i) bytes.at(offset + std::size_t(i)) = BYTE(value >> (8 * i));
    return bytes;
  };
  // `kept` is the number of entries read whole before the damage. With two bytes cut off, the
  // second name has 3 of its 5 bytes, so one entry stays. With a count of 0xFFFFFFFF, both entries
  // are read before the stream runs out, so two stay.
  const struct {
    const char* name;
    Bytes bytes;
    HRESULT result;
    std::size_t kept;
  } cases[] = {
      {"whole", saved, S_OK, 2},
      {"second name cut short", Bytes(saved.begin(), saved.end() - 2), E_FAIL, 1},
      {"count larger than the entries", withWord(0, 0xFFFFFFFF), E_FAIL, 2},
      {"empty stream", Bytes{}, E_FAIL, 0},
      {"name length zero", withWord(21, 0), E_FAIL, 1},
      {"name length beyond any name", withWord(8, 0x7FFFFFFF), E_FAIL, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePanel store;
    PictureList loaded;
    EXPECT_EQ(LoadBytes(loaded, c.bytes, &store), c.result);
    EXPECT_EQ(loaded.entries().size(), c.kept);
  }
  // A name's stored byte 0x80 unscrambles to a terminator: the name ends there.
  PictureList loaded;
  ASSERT_EQ(LoadBytes(loaded, Bytes{1, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 0xE6, 0xE1, 0x80, 0xE5}, &panel), S_OK);
  // The bytes unscramble to 'f', 'a', 0 and 'e', so the 'e' behind the terminator is dropped
  // although the stored length covers it.
  EXPECT_EQ(loaded.entries()[0].name, "fa");
  // Unlike Attach, which works without a panel or a store, Load needs both and reports the two
  // lacks with different codes.
  EXPECT_EQ(LoadBytes(loaded, saved, nullptr), E_INVALIDARG);
  FakePanel bare;
  bare.has_store = false;
  EXPECT_EQ(LoadBytes(loaded, saved, &bare), E_NOINTERFACE);
}

}  // namespace
