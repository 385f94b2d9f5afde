// Window shapes: masks scanned into rectangles, the region object's handles (plain, after the
// pairwise merge, stretched), its stream form and damaged streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctlkit/region.h"
#include "memory_streams.h"

using ctlkit::NorvRegion;
using ctlkit::RegionData;

namespace {

using ctlkit::test::Bytes;
using ctlkit::test::MemoryStream;
using ctlkit::test::StreamBytes;
using Rects = std::vector<std::vector<LONG>>;

// An 8-bit bottom-up mask from rows given top first: '#' 255, '.' 0, 'h' 128, 'l' 127.
struct Mask {
  // The first row sets the width, so there must be at least one row and no row may be longer than
  // the first.
  explicit Mask(const std::vector<std::string>& rows) : dib(int(rows[0].size()), int(rows.size()), 8) {
    const int height = int(rows.size());
    for (int y = 0; y < height; ++y) {
      BYTE* row = dib.GetBits() + std::size_t(height - 1 - y) * std::size_t(dib.GetStride());
      for (std::size_t x = 0; x < rows[std::size_t(y)].size(); ++x) {
        const char c = rows[std::size_t(y)][x];
        // 'l' and 'h' stand on either side of the threshold between outside and inside. Any
        // character not listed becomes 0.
        row[x] = c == '#' ? 255 : c == 'h' ? 128 : c == 'l' ? 127 : 0;
      }
    }
  }
  // The record points into dib, so the Mask must live as long as the record is used.
  SNorvBitMap record(DWORD kind = 1) { return SNorvBitMap{&dib.GetInfo()->bmiHeader, kind, dib.GetBits()}; }
  Dib dib;
};

// Turns rectangles into plain vectors, which compare with == and are printed by the test framework
// when a check fails. The order of the rectangles counts in the comparison.
Rects AsRects(const std::vector<RECT>& rects) {
  Rects out;
  for (const RECT& r : rects) out.push_back({r.left, r.top, r.right, r.bottom});
  return out;
}

std::vector<LONG> AsList(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

class RegionTest : public testing::Test {
 protected:
  void SetUp() override {
    HRESULT hr = S_OK;
    region = static_cast<NorvRegion*>(NorvRegion::CreateObject(nullptr, &hr));
    // Takes the test's own reference, which TearDown gives back.
    region->NonDelegatingAddRef();
  }
  void TearDown() override {
    region->NonDelegatingRelease();
    // The region maker is static and shared by all region objects, so a refusing one set by a test
    // must be replaced here or later tests would run with it.
    NorvRegion::SetRegionMaker(&ExtCreateRegion);
  }
  // Loads the region through SetData with fixed bounds of 40 x 40, whatever the rectangles are.
  // The block dies on return, so the region has to hold its own copy. The helper returns void
  // because ASSERT_EQ leaves with a plain return.
  void SetRects(const std::vector<RECT>& rects) {
    RegionData data;
    data.rectangles = rects;
    data.header.rcBound = RECT{0, 0, 40, 40};
    data.UpdateHeader();
    const Bytes block = data.Block();
    ASSERT_EQ(region->SetData(reinterpret_cast<const RGNDATA*>(block.data())), S_OK);
  }
  NorvRegion* region = nullptr;
};

TEST(RegionFromMask, Shapes) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    Rects rects;
    std::vector<LONG> bounds;
  };
  const std::string full(10, '#');
  // Rows merge downwards only while their spans are identical and adjacent. In the hole case rows
  // 0 and 1 become one rectangle, row 2 splits into two, and rows 3 and 4 start a new one although
  // their span equals that of the first. A fully transparent mask is still a valid result, with no
  // rectangles and zero bounds.
  const Case cases[] = {
      {"opaque 10 x 10", std::vector<std::string>(10, full), {{0, 0, 10, 10}}, {0, 0, 10, 10}},
      {"hole at (2, 2)",
       {"#####", "#####", "##.##", "#####", "#####"},
       {{0, 0, 5, 2}, {0, 2, 2, 3}, {3, 2, 5, 3}, {0, 3, 5, 5}},
       {0, 0, 5, 5}},
      {"127 is outside, 128 inside", {"lhhl", "llll", "lhhl"}, {{1, 0, 3, 1}, {1, 2, 3, 3}}, {1, 0, 3, 3}},
      {"transparent", {"....", "...."}, {}, {0, 0, 0, 0}},
      {"two columns stay apart from a wider row",
       {"......", ".#..#.", ".#..#.", "######", "......"},
       {{1, 1, 2, 3}, {4, 1, 5, 3}, {0, 3, 6, 4}},
       {0, 1, 6, 4}},
      {"a gap row ends the merge", {"##..", "....", "##.."}, {{0, 0, 2, 1}, {0, 2, 2, 3}}, {0, 0, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mask mask(c.rows);
    const std::optional<RegionData> data = ctlkit::RegionFromMask(mask.dib);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(AsRects(data->rectangles), c.rects);
    EXPECT_EQ(AsList(data->header.rcBound), c.bounds);
    EXPECT_EQ(data->header.dwSize, 32u);
    EXPECT_EQ(data->header.iType, 1u);
    EXPECT_EQ(data->header.nCount, c.rects.size());
    // Here the size includes the 32-byte header and 16 bytes a rectangle, so the four rectangles
    // of the hole case give 96.
    EXPECT_EQ(data->header.nRgnSize, 32 + 16 * c.rects.size());
  }
  // A bitmap that is not 8-bit, or an empty one, gives no value at all, unlike the transparent
  // mask above, which gives an empty shape.
  EXPECT_FALSE(ctlkit::RegionFromMask(Dib(4, 4, 24)).has_value());
  EXPECT_FALSE(ctlkit::RegionFromMask(Dib()).has_value());
}

TEST_F(RegionTest, WithoutData) {
  HRGN out = nullptr;
  RECT bounds{};
  long width = 0;
  EXPECT_EQ(region->CreateRegion(nullptr, &out), E_FAIL);
  // The missing output pointer is reported even though there is no data either, so the argument
  // check comes before the data check.
  EXPECT_EQ(region->CreateRegion(nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(region->CreateScaledRegion(nullptr, 9, 9, 0, 0, &out), E_FAIL);
  EXPECT_EQ(region->GetBounds(&bounds), E_FAIL);
  EXPECT_EQ(region->GetSize(&width, nullptr), E_FAIL);
  IStream* stream = MemoryStream();
  EXPECT_EQ(region->Save(stream, TRUE), E_FAIL);
  stream->Release();
  EXPECT_EQ(region->IsDirty(), S_FALSE);
  // Starts with both halves non-zero, so the check for 0 proves that the call wrote the whole
  // value.
  ULARGE_INTEGER size{{1, 1}};
  EXPECT_EQ(region->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size.QuadPart, 0u);
  CLSID clsid{};
  EXPECT_EQ(region->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_NorvRegion);
}

TEST_F(RegionTest, MaskRecords) {
  Mask mask({"....", ".##.", ".##."});
  EXPECT_EQ(region->SetMask(nullptr), E_INVALIDARG);
  SNorvBitMap wrongKind = mask.record(0x800);
  EXPECT_EQ(region->SetMask(&wrongKind), E_INVALIDARG);
  SNorvBitMap record = mask.record();
  ASSERT_EQ(region->SetMask(&record), S_OK);
  EXPECT_EQ(region->IsDirty(), S_OK);
  long width = 0, height = 0;
  ASSERT_EQ(region->GetSize(&width, &height), S_OK);
  // The size is that of the whole mask, 4 x 3, while the bounds below enclose only the opaque
  // pixels.
  EXPECT_EQ((std::vector<long>{width, height}), (std::vector<long>{4, 3}));
  RECT bounds{};
  ASSERT_EQ(region->GetBounds(&bounds), S_OK);
  EXPECT_EQ(AsList(bounds), (std::vector<LONG>{1, 1, 3, 3}));

  // A mask that cannot be scanned leaves the old shape, and still answers S_OK.
  Dib colour(5, 5, 24);
  // The kind is the accepted 1 but the header says 24 bits, so the record passes the check on its
  // kind and fails only in the scan.
  SNorvBitMap colourRecord{&colour.GetInfo()->bmiHeader, 1, colour.GetBits()};
  EXPECT_EQ(region->SetMask(&colourRecord), S_OK);
  ASSERT_EQ(region->GetBounds(&bounds), S_OK);
  EXPECT_EQ(AsList(bounds), (std::vector<LONG>{1, 1, 3, 3}));

  HRGN made = nullptr;
  ASSERT_EQ(region->CreateRegion(nullptr, &made), S_OK);
  // The shape is {1, 1, 3, 3} with right and bottom excluded: (1, 1) is its first pixel, (0, 1)
  // lies just left of it, and (3, 2) is on the excluded right edge.
  EXPECT_TRUE(PtInRegion(made, 1, 1));
  EXPECT_FALSE(PtInRegion(made, 0, 1));
  EXPECT_FALSE(PtInRegion(made, 3, 2));
  DeleteObject(made);
  // Doubles both axes and shifts x by 10, so x runs from 2 * 1 + 10 = 12 to 2 * 3 + 10 = 16 and y
  // from 2 to 6.
  const XFORM doubled{2, 0, 0, 2, 10, 0};
  ASSERT_EQ(region->CreateRegion(&doubled, &made), S_OK);
  RECT box{};
  GetRgnBox(made, &box);
  EXPECT_EQ(AsList(box), (std::vector<LONG>{12, 2, 16, 6}));
  DeleteObject(made);
}

// A system that takes at most three rectangles.
HRGN RefuseMoreThanThree(const XFORM* transform, DWORD size, const RGNDATA* data) {
  // Smaller counts go to the real call, so the retry after a merge makes a true region.
  return data->rdh.nCount > 3 ? nullptr : ExtCreateRegion(transform, size, data);
}
HRGN RefuseAll(const XFORM*, DWORD, const RGNDATA*) { return nullptr; }

TEST_F(RegionTest, RefusedRectanglesAreMergedPairwiseForGood) {
  // Five rectangles make two pairs and an odd one, which passes through unchanged. Left and right
  // edges are averaged with the fraction dropped: the first pair gives (0 + 2) / 2 = 1 and (10 +
  // 7) / 2 = 8, the second (4 + 0) / 2 = 2 and (9 + 3) / 2 = 6. The first pair has a lower second
  // rectangle and the second pair does not, so both rules for top and bottom are used.
  SetRects({{0, 0, 10, 1}, {2, 1, 7, 2}, {4, 0, 9, 1}, {0, 0, 3, 1}, {5, 5, 6, 6}});
  IStream* stream = MemoryStream();
  // Saving with TRUE clears the dirty mark, so the mark found after CreateRegion can only come
  // from the merge.
  ASSERT_EQ(region->Save(stream, TRUE), S_OK);
  stream->Release();
  NorvRegion::SetRegionMaker(&RefuseMoreThanThree);
  HRGN made = nullptr;
  ASSERT_EQ(region->CreateRegion(nullptr, &made), S_OK);
  DeleteObject(made);
  // Lower second: first's top, second's bottom. Not lower: second's top, first's bottom.
  EXPECT_EQ(AsRects(region->data()->rectangles), (Rects{{1, 0, 8, 2}, {2, 0, 6, 1}, {5, 5, 6, 6}}));
  EXPECT_EQ(region->IsDirty(), S_OK);
  ULARGE_INTEGER size{};
  region->GetSizeMax(&size);
  EXPECT_EQ(size.QuadPart, 32u + 3 * 16);

  NorvRegion::SetRegionMaker(&RefuseAll);
  EXPECT_EQ(region->CreateRegion(nullptr, &made), E_FAIL);
  EXPECT_EQ(made, nullptr);
  // Three rectangles became two, not one: a call merges once, tries again and then gives up. The
  // merged shape stays even though the call failed.
  EXPECT_EQ(region->data()->rectangles.size(), 2u);
}

TEST_F(RegionTest, ScaledRegions) {
  Mask mask({"..######............", "..######............"});  // 20 x 2, one rectangle 2, 0, 8, 2
  SNorvBitMap record = mask.record();
  ASSERT_EQ(region->SetMask(&record), S_OK);
  struct Case {
    long width, height, splitX, splitY;
    std::vector<LONG> box;
  };
  // An edge beyond the split moves by the growth, the asked size less the mask's. At width 40 the
  // growth is 20, so with split 5 the right edge goes from 8 to 28 and the left edge stays at 2.
  // In the last case 8 is past the x split 7, but the y split 3 lies below the bottom edge 2, and
  // then neither axis is stretched.
  const Case cases[] = {
      {20, 2, 5, 0, {2, 0, 8, 2}},    // the mask's own size: unstretched
      {40, 2, 5, 0, {2, 0, 28, 2}},   // the right edge lies past the split
      {40, 2, 1, 0, {22, 0, 28, 2}},  // both edges do
      {40, 5, 5, 1, {2, 0, 28, 5}},   // and the bottom edge grows too
      {10, 1, 5, 0, {2, 0, 8, 2}},    // smaller than the mask: no growth
      {40, 9, 7, 3, {2, 0, 8, 2}},    // splits beyond the bounds: the plain region
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " split " << c.splitX << ", " << c.splitY);
    HRGN made = nullptr;
    ASSERT_EQ(region->CreateScaledRegion(nullptr, c.width, c.height, c.splitX, c.splitY, &made), S_OK);
    RECT box{};
    GetRgnBox(made, &box);
    EXPECT_EQ(AsList(box), c.box);
    DeleteObject(made);
  }
  RECT bounds{};
  region->GetBounds(&bounds);
  // Stretching works on a copy: after all the cases the stored shape still has its own bounds.
  EXPECT_EQ(AsList(bounds), (std::vector<LONG>{2, 0, 8, 2}));
  EXPECT_EQ(region->CreateScaledRegion(nullptr, 30, 2, 0, 0, nullptr), E_INVALIDARG);
  // An edge pushed past the coordinate range fails instead of wrapping.
  HRGN made = nullptr;
  // The right edge would become 8 + 2^40 - 20, which a 32-bit coordinate cannot hold. Cut to 32
  // bits it would turn into -12.
  EXPECT_EQ(region->CreateScaledRegion(nullptr, long(1) << 40, 2, 5, 0, &made), E_FAIL);
}

TEST_F(RegionTest, StreamForm) {
  SetRects({{0, 0, 2, 1}, {3, 0, 4, 1}, {0, 1, 4, 3}});
  IStream* stream = MemoryStream();
  // Saving with FALSE writes the same record but leaves the object dirty; only the second save
  // clears the mark.
  ASSERT_EQ(region->Save(stream, FALSE), S_OK);
  EXPECT_EQ(region->IsDirty(), S_OK);
  ASSERT_EQ(region->Save(stream, TRUE), S_OK);
  EXPECT_EQ(region->IsDirty(), S_FALSE);
  const Bytes twice = StreamBytes(stream);
  stream->Release();
  // A record is 32 bytes of header, 3 * 16 of rectangles and three trailing words: 32 + 48 + 12 =
  // 92. The two saves stand back to back in the stream, and the first is used below.
  ASSERT_EQ(twice.size(), 2u * 92);
  const Bytes saved(twice.begin(), twice.begin() + 92);
  // Header size, type, count, block size; then after the rectangles width, height, block size.
  EXPECT_EQ((Bytes(saved.begin(), saved.begin() + 16)), (Bytes{32, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 80, 0, 0, 0}));
  EXPECT_EQ((Bytes(saved.end() - 4, saved.end())), (Bytes{80, 0, 0, 0}));

  HRESULT hr = S_OK;
  auto* loaded = static_cast<NorvRegion*>(NorvRegion::CreateObject(nullptr, &hr));
  // This second object is not covered by the fixture, so the test takes a reference here and must
  // release it at the end.
  loaded->NonDelegatingAddRef();
  stream = MemoryStream(saved);
  EXPECT_EQ(loaded->Load(stream), S_OK);
  stream->Release();
  EXPECT_EQ(AsRects(loaded->data()->rectangles), (Rects{{0, 0, 2, 1}, {3, 0, 4, 1}, {0, 1, 4, 3}}));
  RECT bounds{};
  loaded->GetBounds(&bounds);
  // The bounds come from the stored header. Computed from the rectangles they would be {0, 0, 4,
  // 3}.
  EXPECT_EQ(AsList(bounds), (std::vector<LONG>{0, 0, 40, 40}));

  // Damaged streams fail and keep the shape loaded before.
  auto withWord = [&](std::size_t offset, std::uint32_t value) {
    // Works on a fresh copy, so each damaged stream differs from the good record in one word only.
    // Offset 0 is the header size, 8 the count and 88 the last trailing word.
    Bytes bytes = saved;
    for (int i = 0; i < 4; ++i) bytes[offset + std::size_t(i)] = BYTE(value >> (8 * i));
    return bytes;
  };
  // The cut at 70 bytes falls inside the third rectangle, which runs from 64 to 80. The count
  // 0x40000001 times 16 would wrap in 32 bits to 16, a size the stream does hold, so it has to be
  // refused before such a product is relied on.
  const struct {
    const char* name;
    Bytes bytes;
    HRESULT result;
  } damaged[] = {
      {"header size not 32", withWord(0, 40), E_FAIL},
      {"short header", Bytes(saved.begin(), saved.begin() + 20), E_FAIL},
      {"rectangles cut short", Bytes(saved.begin(), saved.begin() + 70), E_FAIL},
      {"count the stream does not hold", withWord(8, 0x000FFFFF), E_FAIL},
      {"count beyond any mask", withWord(8, 0x40000001), E_FAIL},
  };
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.name);
    stream = MemoryStream(c.bytes);
    EXPECT_EQ(loaded->Load(stream), c.result);
    stream->Release();
    EXPECT_EQ(loaded->data()->rectangles.size(), 3u);
  }
  // The stored block size is not trusted: the block's size follows from its count. Without
  // the trailing words the rectangles still load.
  for (const Bytes& bytes : {withWord(88, 0xFFFFFFF0), Bytes(saved.begin(), saved.begin() + 80)}) {
    stream = MemoryStream(bytes);
    EXPECT_EQ(loaded->Load(stream), S_OK);
    stream->Release();
    ULARGE_INTEGER size{};
    loaded->GetSizeMax(&size);
    // 32 + 3 * 16 = 80, worked out from the count and not from the altered word.
    EXPECT_EQ(size.QuadPart, 80u);
  }
  loaded->NonDelegatingRelease();
}

TEST_F(RegionTest, CallerBlocks) {
  EXPECT_EQ(region->SetData(nullptr), E_INVALIDARG);
  RegionData data;
  data.rectangles = {{1, 2, 3, 4}};
  data.UpdateHeader();
  Bytes block = data.Block();
  block[0] = 40;  // a header of another size would misplace the rectangles
  EXPECT_EQ(region->SetData(reinterpret_cast<const RGNDATA*>(block.data())), E_INVALIDARG);
  block[0] = 32;
  ASSERT_EQ(region->SetData(reinterpret_cast<const RGNDATA*>(block.data())), S_OK);
  EXPECT_EQ(AsRects(region->data()->rectangles), (Rects{{1, 2, 3, 4}}));
  // The mask size is not changed by a caller's block.
  long width = -1;
  // A null height is accepted when only the width is wanted. Starting from -1 shows that the 0 was
  // written by the call: no mask has been set on this object.
  EXPECT_EQ(region->GetSize(&width, nullptr), S_OK);
  EXPECT_EQ(width, 0);
  // A shape without rectangles still makes an (empty) region.
  SetRects({});
  HRGN made = nullptr;
  ASSERT_EQ(region->CreateRegion(nullptr, &made), S_OK);
  // Starts away from zero, so the empty box below must have been written by GetRgnBox.
  RECT box{1, 1, 1, 1};
  GetRgnBox(made, &box);
  EXPECT_EQ(AsList(box), (std::vector<LONG>{0, 0, 0, 0}));
  DeleteObject(made);
}

TEST_F(RegionTest, InterfacesThroughTheClassFactory) {
  void* persist = nullptr;
  ASSERT_EQ(region->NonDelegatingQueryInterface(IID_IPersistStream, &persist), S_OK);
  void* shape = nullptr;
  ASSERT_EQ(static_cast<IPersistStream*>(persist)->QueryInterface(IID_INorvRegion, &shape), S_OK);
  // The cast picks the object's INorvRegion base, whose address may differ from that of its other
  // bases. The query made through the stream interface must lead back to that same pointer.
  EXPECT_EQ(shape, static_cast<INorvRegion*>(region));
  // Each successful query added a reference. Both are given back here, leaving the fixture's own
  // for TearDown.
  static_cast<IUnknown*>(shape)->Release();
  static_cast<IUnknown*>(persist)->Release();
}

}  // namespace
