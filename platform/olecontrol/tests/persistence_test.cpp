// Property exchange through the stream form and a property bag: round trips of every type, the
// version, defaults for what is missing, blobs as count and bytes, pictures, and streams that are
// cut short or lie about their sizes refused without changing anything.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "norv/com_ref.h"
#include "olecontrol/picture_holder.h"
#include "olecontrol/prop_exchange.h"
#include "olecontrol/property_bag.h"
#include "win/memory.h"

namespace {

using norv::ComRef;
using namespace norv::olecontrol;

// A control's persisted properties; the saved version can be chosen to make older streams.
struct Settings {
  DWORD saved_version = 0x00040000;
  DWORD loaded_version = 0;
  std::string format = "Default";
  SHORT tint = 0;
  LONG count = 0;
  ULONG type_id = 0;
  BOOL colour = TRUE;
  SHORT rotate = 0;  // only from version 4.0 on
  // Owned by this object: the destructor frees it and exchange() replaces it. Copying is deleted
  // because two copies would free the same handle.
  HGLOBAL raw = nullptr;
  CPictureHolder picture;

  Settings() = default;
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;
  ~Settings() {
    if (raw != nullptr) GlobalFree(raw);
  }

  // One routine serves saving, loading, sizing and resetting; the direction comes from px. The
  // defaults given here mostly differ from the member initialisers, such as -5 against 0 for Tint,
  // so a test can tell a default that was applied from a member left untouched.
  void exchange(CPropExchange& px) {
    // Has to come first, because the RotateMode step below depends on loaded_version. That also
    // holds while saving: the member starts at 0, and the round trip of rotate works only if this
    // call sets it to the version being saved.
    px.ExchangeVersion(loaded_version, px.IsLoading() ? 0x00040000 : saved_version, TRUE);
    PX_String(&px, "VideoFormat", format, "Default");
    PX_Short(&px, "Tint", tint, -5);
    PX_Long(&px, "Count", count, 77);
    PX_ULong(&px, "SaveFileTypeID", type_id, 9);
    PX_Bool(&px, "ColorSource", colour, TRUE);
    PX_Picture(&px, "Picture", picture);
    HGLOBAL loaded = raw;
    PX_Blob(&px, "Raw", loaded);
    // The handle is exchanged through a local so that the old block is freed only when loading has
    // put another in its place. A blob missing from the source comes back as null, which frees the
    // old block and leaves raw null.
    if (px.IsLoading() && loaded != raw) {
      if (raw != nullptr) GlobalFree(raw);
      raw = loaded;
    }
    if (loaded_version >= 0x00040000) PX_Short(&px, "RotateMode", rotate, 0);
    else if (px.IsLoading()) rotate = 0;
  }
  Exchange exchanger() {
    // The returned function holds a plain pointer to this object, so it must not be used after the
    // object is gone.
    return [this](CPropExchange& px) { exchange(px); };
  }
};

// Builds a block of a four-byte count followed by the bytes. The count is written as given and is
// not checked against the bytes, so a test can make a block that promises more than it holds.
HGLOBAL blob(std::uint32_t count, std::vector<std::uint8_t> bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4 + bytes.size());
  auto* p = static_cast<std::uint8_t*>(GlobalLock(block));
  std::memcpy(p, &count, 4);
  if (!bytes.empty()) std::memcpy(p + 4, bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

std::vector<std::uint8_t> blob_bytes(HGLOBAL block) {
  const auto* p = static_cast<const std::uint8_t*>(GlobalLock(block));
  // Takes the whole block as GlobalSize reports it, so comparing two results compares the count in
  // front as well as the data.
  std::vector<std::uint8_t> bytes(p, p + GlobalSize(block));
  GlobalUnlock(block);
  return bytes;
}

ComRef<IStream> memory_stream(const std::vector<std::uint8_t>& bytes = {}) {
  ComRef<IStream> stream;
  // TRUE makes the stream own its memory block, which is released together with the stream.
  CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
  ULONG written = 0;
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  LARGE_INTEGER start{};
  // Writing leaves the position at the end, so it is moved back for a reader to start at the first
  // byte.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  return stream;
}

std::vector<std::uint8_t> stream_bytes(IStream* stream) {
  HGLOBAL block = nullptr;
  GetHGlobalFromStream(stream, &block);
  ULARGE_INTEGER size{};
  LARGE_INTEGER zero{};
  // The size comes from the stream's end, since the memory block behind it may be larger than what
  // was written. The position stays at the end, so a caller that wants to load must seek back
  // first.
  stream->Seek(zero, STREAM_SEEK_END, &size);
  const auto* p = static_cast<const std::uint8_t*>(GlobalLock(block));
  std::vector<std::uint8_t> bytes(p, p + size.QuadPart);
  GlobalUnlock(block);
  return bytes;
}

HBITMAP small_bitmap() {
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* p = static_cast<std::uint8_t*>(bits);
  // A row of 3 pixels at 24 bits is 9 bytes, padded to 12, and two rows make 24. The largest value
  // is 23 * 10 = 230, so each one fits a byte.
  for (int i = 0; i < 24; ++i) p[i] = static_cast<std::uint8_t>(i * 10);
  return bitmap;
}

// Gives each property a value that is neither its initial one nor its default, so a property lost
// on the way shows up. The accented letter tests text beyond ASCII, and the type id needs all 32
// unsigned bits. raw is overwritten without being freed, so the object must not hold a blob yet.
void fill(Settings& s) {
  s.format = "PAL \u00e9";
  s.tint = -50;
  s.count = -123456;
  s.type_id = 0xFFFFFFF0u;
  s.colour = FALSE;
  s.rotate = 3;
  s.raw = blob(5, {1, 2, 3, 4, 5});
  s.picture.CreateFromBitmap(small_bitmap(), nullptr, TRUE);
}

void expect_same(Settings& a, Settings& b) {
  EXPECT_EQ(a.format, b.format);
  EXPECT_EQ(a.tint, b.tint);
  EXPECT_EQ(a.count, b.count);
  EXPECT_EQ(a.type_id, b.type_id);
  EXPECT_EQ(a.colour, b.colour);
  EXPECT_EQ(a.rotate, b.rotate);
  EXPECT_EQ(blob_bytes(a.raw), blob_bytes(b.raw));
  EXPECT_EQ(a.picture.packed_dib(), b.picture.packed_dib());
  // Two empty pictures would compare equal above; this makes sure there really was a picture to
  // carry over.
  EXPECT_FALSE(b.picture.packed_dib().empty());
}

TEST(PropertyStream, RoundTripsEveryTypeAndTheVersion) {
  Settings saved;
  fill(saved);
  auto stream = memory_stream();
  ASSERT_EQ(save_properties(stream.get(), saved.exchanger()), S_OK);
  // The size worked out in advance has to match the bytes actually written.
  EXPECT_EQ(stream_bytes(stream.get()).size(), properties_size(saved.exchanger()));
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  Settings loaded;
  ASSERT_EQ(load_properties(stream.get(), loaded.exchanger()), S_OK);
  EXPECT_EQ(loaded.loaded_version, 0x00040000u);
  expect_same(saved, loaded);
}

TEST(PropertyStream, OlderVersionsAndMissingPropertiesTakeTheDefaults) {
  Settings old;
  fill(old);
  old.saved_version = 0x00030000;
  auto stream = memory_stream();
  ASSERT_EQ(save_properties(stream.get(), old.exchanger()), S_OK);
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  Settings loaded;
  // A value other than 0, so that the check below proves the load resets it.
  loaded.rotate = 2;
  ASSERT_EQ(load_properties(stream.get(), loaded.exchanger()), S_OK);
  EXPECT_EQ(loaded.loaded_version, 0x00030000u);
  EXPECT_EQ(loaded.rotate, 0) << "a 3.x stream has no rotation";
  EXPECT_EQ(loaded.tint, -50);

  // A set that holds only one property: the others take their defaults.
  struct Only {
    SHORT tint = 4;
    void exchange(CPropExchange& px) { PX_Short(&px, "Tint", tint, 0); }
  } only;
  auto small = memory_stream();
  ASSERT_EQ(save_properties(small.get(), [&](CPropExchange& px) { only.exchange(px); }), S_OK);
  small->Seek(start, STREAM_SEEK_SET, nullptr);
  Settings partial;
  // Filled first, so the defaults have to replace live values: count goes from -123456 to 77.
  fill(partial);
  ASSERT_EQ(load_properties(small.get(), partial.exchanger()), S_OK);
  EXPECT_EQ(partial.tint, 4);
  EXPECT_EQ(partial.count, 77);
  EXPECT_EQ(partial.type_id, 9u);
  EXPECT_EQ(partial.format, "Default");
  EXPECT_EQ(partial.raw, nullptr);
  EXPECT_EQ(partial.picture.GetType(), PICTYPE_NONE);

  Settings reset;
  fill(reset);
  // Runs the same exchange with no stored values behind it, so the defaults are taken, as -5 for
  // Tint.
  reset_properties(reset.exchanger());
  EXPECT_EQ(reset.loaded_version, 0x00040000u) << "a reset takes the current version";
  EXPECT_EQ(reset.tint, -5);
}

TEST(PropertyStream, BlobsAreCountAndBytesAndAShortBlockIsPaddedWithZeros) {
  Settings saved;
  saved.raw = blob(6, {9, 8});  // promises six bytes, holds two
  auto stream = memory_stream();
  ASSERT_EQ(save_properties(stream.get(), saved.exchanger()), S_OK);
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  Settings loaded;
  ASSERT_EQ(load_properties(stream.get(), loaded.exchanger()), S_OK);
  // The count 6 in little-endian order, the two bytes that were there, and four zeros for the
  // missing ones: ten bytes in all.
  EXPECT_EQ(blob_bytes(loaded.raw), (std::vector<std::uint8_t>{6, 0, 0, 0, 9, 8, 0, 0, 0, 0}));
}

TEST(PropertyStream, TwoBlocksInOneStreamEachLoadTheirOwn) {
  Settings first, second;
  first.tint = 11;
  second.tint = 22;
  auto stream = memory_stream();
  ASSERT_EQ(save_properties(stream.get(), first.exchanger()), S_OK);
  ASSERT_EQ(save_properties(stream.get(), second.exchanger()), S_OK);
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  Settings a, b;
  // There is no seek between the two loads, so the first must leave the stream exactly at the
  // start of the second block.
  ASSERT_EQ(load_properties(stream.get(), a.exchanger()), S_OK);
  ASSERT_EQ(load_properties(stream.get(), b.exchanger()), S_OK);
  EXPECT_EQ(a.tint, 11);
  EXPECT_EQ(b.tint, 22);
}

// Offsets in the form of a set holding one short named "Tint".
std::vector<std::uint8_t> one_short_form() {
  // The 7 matters to the truth value case of the test below, which changes the type and leaves
  // this value in place.
  SHORT tint = 7;
  auto stream = memory_stream();
  save_properties(stream.get(), [&](CPropExchange& px) { PX_Short(&px, "Tint", tint, 0); });
  return stream_bytes(stream.get());
}

TEST(PropertyStream, CutOrLyingStreamsAreRefusedAndChangeNothing) {
  const auto good = one_short_form();
  // The offsets in the cases follow from this sum of 26 bytes: magic at 0, size at 4, property
  // count at 12, name length at 16, the four letters of the name at 18, type at 22 and value at
  // 24.
  ASSERT_EQ(good.size(), 8u + 8u + 2u + 4u + 2u + 2u);
  struct Case {
    const char* what;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;  // written over the good form at offset
    std::size_t keep;                 // bytes kept (0: all)
  };
  // Each entry damages one field of the good form. The truth value case turns the type into
  // VT_BOOL over the stored 7. The last case writes 26 - 8 - 1 = 17, one less than the 18 bytes
  // that follow the size field.
  const std::vector<Case> cases = {
      {"wrong magic", 0, {'X'}, 0},
      {"size past the stream", 4, {0xFF, 0xFF, 0, 0}, 0},
      {"size short of the entries", 4, {10}, 0},
      {"count larger than the block", 12, {0xFF, 0xFF, 0xFF, 0x7F}, 0},
      {"two properties promised", 12, {2}, 0},
      {"name running past the block", 16, {0xF0, 0}, 0},
      {"unknown type", 22, {0x44, 0x00}, 0},
      {"truth value neither 0 nor 1", 22, {VT_BOOL, 0}, 0},
      {"bytes left over", 4, {static_cast<std::uint8_t>(good.size() - 8 - 1)}, 0},
  };
  std::vector<Case> all = cases;
  // Adds a cut at each length from 1 to 25. An empty stream is not among them, because a keep of 0
  // means the form is left whole.
  for (std::size_t keep = 1; keep < good.size(); ++keep) all.push_back({"cut short", 0, {}, keep});
  for (const auto& c : all) {
    auto bytes = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.offset));
    if (c.keep != 0) bytes.resize(c.keep);
    auto stream = memory_stream(bytes);
    // 99 is neither the stored 7 nor the default 0, so a write of either would be noticed.
    SHORT tint = 99;
    const HRESULT hr = load_properties(stream.get(), [&](CPropExchange& px) { PX_Short(&px, "Tint", tint, 0); });
    EXPECT_TRUE(FAILED(hr)) << c.what << " (" << c.keep << " bytes)";
    EXPECT_EQ(tint, 99) << c.what << " changed the property";
    ULARGE_INTEGER at{};
    LARGE_INTEGER zero{};
    // Seeking by zero from the current position just reports it. A refused load must leave the
    // stream where it began.
    stream->Seek(zero, STREAM_SEEK_CUR, &at);
    EXPECT_EQ(at.QuadPart, 0u) << c.what << " moved the stream";
  }
}

TEST(PropertyStream, MalformedPicturesLoadAsEmptyPictures) {
  // A 40-byte header and two rows of 8 bytes: 2 pixels take 6 bytes and are padded to 8.
  std::string block(40 + 8 * 2, '\0');
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(block.data(), &header, sizeof(header));
  struct Case {
    const char* what;
    std::size_t size;
    LONG width;
    WORD bits;
  };
  // One valid block and three that each differ in one way. A width of 3 needs rows of 12 bytes, 24
  // in all, but only 16 follow the header.
  const Case cases[] = {{"exact", block.size(), 2, 24}, {"one byte short", block.size() - 1, 2, 24},
                        {"too wide for its bytes", block.size(), 3, 24}, {"eight bits", block.size(), 2, 8}};
  for (const auto& c : cases) {
    CPictureHolder holder;
    auto bytes = std::vector<std::uint8_t>(block.begin(), block.end());
    bytes.resize(c.size);
    // Offsets 4 and 14 are the width and the bit count in BITMAPINFOHEADER.
    std::memcpy(bytes.data() + 4, &c.width, 4);
    std::memcpy(bytes.data() + 14, &c.bits, 2);
    const BOOL taken = holder.set_packed_dib(bytes);
    const bool good = std::string(c.what) == "exact";
    EXPECT_EQ(taken, good ? TRUE : FALSE) << c.what;
    EXPECT_EQ(holder.GetType(), good ? PICTYPE_BITMAP : PICTYPE_NONE) << c.what;
  }
}

TEST(PropertyBagExchange, RoundTripsEveryTypeAndCoercesWhatTheBagHolds) {
  Settings saved;
  fill(saved);
  auto bag = ComRef<PropertyBag>::adopt(PropertyBag::Create());
  ASSERT_EQ(save_properties(bag.get(), saved.exchanger()), S_OK);
  VARIANT version = bag->value("_version");
  EXPECT_EQ(version.vt, VT_UI4);
  EXPECT_EQ(version.ulVal, 0x00040000u);
  VARIANT raw = bag->value("Raw");
  EXPECT_EQ(raw.vt, VT_ARRAY | VT_UI1);
  // The value holds an array that has to be released; the version above is a plain number and
  // needs no clearing.
  VariantClear(&raw);

  Settings loaded;
  ASSERT_EQ(load_properties(bag.get(), nullptr, loaded.exchanger()), S_OK);
  expect_same(saved, loaded);

  // A bag written by hand: text where a number is wanted, and a value that does not fit.
  VARIANT text{};
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"12");
  bag->set("Tint", text);
  VariantClear(&text);
  VARIANT big{};
  big.vt = VT_I4;
  // -1 has no place in the unsigned property, so it must not arrive as 0xFFFFFFFF.
  big.lVal = -1;
  bag->set("SaveFileTypeID", big);
  bag->remove("Count");
  // Loads into the object that already carries the saved values, so the missing Count has to
  // replace -123456 with its default.
  ASSERT_EQ(load_properties(bag.get(), nullptr, loaded.exchanger()), S_OK);
  EXPECT_EQ(loaded.tint, 12);
  EXPECT_EQ(loaded.type_id, 9u) << "a value out of range takes the default";
  EXPECT_EQ(loaded.count, 77);
}

}  // namespace
