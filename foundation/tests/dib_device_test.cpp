/*
 * Checks the parts of Dib that meet the outside world: reading and writing through IStream, DIB
 * sections and bitmap handles, drawing to and grabbing from a device context, and the library
 * palette. Two helpers stand in for the surroundings. An in-memory stream feeds the readers and
 * takes the writers' output, and a canvas exposes the pixels behind a memory DC so that results
 * can be read directly. Stream tests must seek back before reading, since reads and writes share
 * one position.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "dib_test_pictures.h"
#include "foundation/dib.h"
#include "foundation/library_palette.h"
#include "norv/test_support.h"
#include "win/gdi.h"
#include "win/storage.h"

namespace {

// A growable stream in memory, enough of IStream for the readers and writers.
class VectorStream final : public IStream {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The reference count is fixed because the object lives inside a StreamHolder on the stack; a
  // Release by the reader or writer must not destroy it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // Delivers what is left and reports S_FALSE when that is less than was asked for. With 16 bytes
  // stored and the position at 10, a request for 14 yields 6. A position past the end yields 0.
  HRESULT Read(void* pv, ULONG cb, ULONG* read) override {
    std::size_t n = position_ < data_.size() ? std::min<std::size_t>(cb, data_.size() - position_) : 0;
    if (n) std::memcpy(pv, data_.data() + position_, n);
    position_ += n;
    if (read) *read = static_cast<ULONG>(n);
    return n == cb ? S_OK : S_FALSE;
  }
  // Overwrites in place and grows the buffer when the data runs past its end. If an earlier Seek
  // went beyond the end, the gap is filled with zeros.
  HRESULT Write(const void* pv, ULONG cb, ULONG* written) override {
    if (data_.size() < position_ + cb) data_.resize(position_ + cb);
    std::memcpy(data_.data() + position_, pv, cb);
    position_ += cb;
    if (written) *written = cb;
    return S_OK;
  }
  // An origin other than SET or CUR counts from the end. A target before the start is refused and
  // leaves the position alone; one past the end is accepted.
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* now) override {
    LONGLONG base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? LONGLONG(position_) : LONGLONG(data_.size());
    if (base + move.QuadPart < 0) return E_INVALIDARG;
    position_ = static_cast<std::size_t>(base + move.QuadPart);
    if (now) now->QuadPart = position_;
    return S_OK;
  }
  HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return E_NOTIMPL; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  // Only the size is reported. The other fields are zero, so there is no name string for the
  // caller to free.
  HRESULT Stat(STATSTG* stat, DWORD) override {
    *stat = STATSTG{};
    stat->cbSize.QuadPart = data_.size();
    return S_OK;
  }
  HRESULT Clone(IStream**) override { return E_NOTIMPL; }

 private:
  std::vector<std::uint8_t> data_;
  std::size_t position_ = 0;
};

// The interface pointer refers to the member beside it, so a copied holder would still use the
// first one's stream.
struct StreamHolder {
  VectorStream memory;
  IStream* stream = &memory;
  void seek(LONGLONG to) {
    LARGE_INTEGER position{};
    position.QuadPart = to;
    stream->Seek(position, STREAM_SEEK_SET, nullptr);
  }
};

void fill_pattern(Dib& dib) {
  for (int y = 0; y < dib.Rows(); ++y)
    for (int i = 0; i < dib.GetStride(); ++i) dib.Row(y)[i] = static_cast<std::uint8_t>(y * 41 + i * 3 + 2);
}

// A 32-bit top-down DIB section selected into a memory DC, to draw into and read back.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  std::uint32_t* pixels = nullptr;
  int width;
  // The negative height makes the section top-down, and 32-bit rows need no padding, so pixel (x,
  // y) is simply pixels[y * width + x]. The section owns that memory; it is valid as long as the
  // bitmap exists.
  Canvas(int w, int h, std::uint32_t fill) : width(w) {
    BITMAPINFO info{};
    info.bmiHeader = {40, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < w * h; ++i) pixels[i] = fill;
    dc = CreateCompatibleDC(nullptr);
    previous = SelectObject(dc, bitmap);
  }
  // The former bitmap goes back first, so that ours is no longer selected when it is deleted.
  ~Canvas() {
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  // GDI may batch drawing calls, so they are flushed before the memory is read directly. The top
  // byte is masked off because it carries no colour.
  std::uint32_t at(int x, int y) {
    GdiFlush();
    return pixels[y * width + x] & 0x00FFFFFF;
  }
};

TEST(DibDevice, BmpStreamRoundTripFromTheStreamPosition) {
  StreamHolder s;
  const char prefix[] = "panel";
  ULONG written = 0;
  // The picture starts at byte 5, so reader and writer have to work from the current position and
  // not from the start of the stream.
  s.stream->Write(prefix, 5, &written);
  Dib dib(5, 3, 8);
  fill_pattern(dib);
  dib.GetColourTable()[2] = {1, 2, 3, 0};
  ASSERT_EQ(dib.WriteBMPStream(s.stream), 0);
  s.seek(5);
  Dib back;
  ASSERT_EQ(back.ReadBMPStream(s.stream), 0);
  EXPECT_EQ(std::memcmp(back.GetBits(), dib.GetBits(), dib.GetInfo()->bmiHeader.biSizeImage), 0);
  EXPECT_EQ(back.GetColourTable()[2].rgbRed, 3);
  EXPECT_EQ(Dib().WriteBMPStream(s.stream), -1);
}

TEST(DibDevice, StreamThatIsNotABitmap) {
  StreamHolder s;
  ULONG written = 0;
  s.stream->Write("BA\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16, &written);
  s.seek(0);
  Dib dib(2, 2);
  // The bytes do not begin with the "BM" signature. The Dib held a 2 x 2 picture before the call
  // and is empty after the failure.
  EXPECT_EQ(dib.ReadBMPStream(s.stream), 3);
  EXPECT_TRUE(dib.IsEmpty());
  // Just 6 bytes remain, fewer than the 14 of a bitmap file header, which gives a different code
  // from a wrong signature.
  s.seek(10);
  EXPECT_EQ(dib.ReadBMPStream(s.stream), 2);
}

TEST(DibDevice, IlbmStreamReadsLikeTheFile) {
  auto path = norv::test::source_dir() / "fuzz" / "corpus" / "dib_ilbm" / "planes24.iff";
  auto bytes = dibtest::read_bytes(path);
  ASSERT_FALSE(bytes.empty());
  StreamHolder s;
  ULONG written = 0;
  s.stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  s.seek(0);
  Dib from_stream, from_file;
  ASSERT_EQ(from_stream.ReadILBMStream(s.stream), 0);
  ASSERT_EQ(from_file.ReadILBMFile(path.c_str()), 0);
  EXPECT_EQ(std::memcmp(from_stream.GetBits(), from_file.GetBits(), from_file.GetInfo()->bmiHeader.biSizeImage), 0);
}

TEST(DibDevice, CreatedDibsLiveInDibSections) {
  Dib dib(4, 4, 24);
  ASSERT_NE(dib.GetHBITMAP(), nullptr);
  fill_pattern(dib);
  // Building a Dib from a handle copies the pixels, so both can be destroyed independently.
  Dib copy(dib.GetHBITMAP());
  ASSERT_EQ(copy.GetBitCount(), 24);
  EXPECT_EQ(std::memcmp(copy.GetBits(), dib.GetBits(), dib.GetInfo()->bmiHeader.biSizeImage), 0);
  HBITMAP device = dib.CreateBitmapCopy();
  ASSERT_NE(device, nullptr);
  // The caller owns the bitmap from CreateBitmapCopy and has to delete it.
  DeleteObject(device);
  ASSERT_EQ(dib.MakePacked(), 1);
  // A packed Dib no longer lives in a DIB section, so it has no handle to give.
  EXPECT_EQ(dib.GetHBITMAP(), nullptr);
}

TEST(DibDevice, PutToDCDrawsTheAreaFromTheTop) {
  Dib dib(4, 3, 24);
  // Red holds the column + 1 and green the row + 1, so a colour tells where its pixel came from:
  // (3, 2) becomes 0x00040300.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) dib.SetPixel(x, y, 0x00010000u * (x + 1) + 0x100u * (y + 1));
  Canvas canvas(8, 8, 0);
  dib.PutToDC(canvas.dc, 2, 3, 1, 1, 10, 10);
  // Source (1, 1) to (3, 2) lands at (2, 3) to (4, 4).
  EXPECT_EQ(canvas.at(2, 3), 0x00020200u);
  EXPECT_EQ(canvas.at(4, 4), 0x00040300u);
  EXPECT_EQ(canvas.at(5, 3), 0u);
  EXPECT_EQ(canvas.at(2, 5), 0u);
  Canvas untouched(4, 4, 0x123456);
  dib.PutToDC(untouched.dc, 0, 0, 4, 0, 2, 2);  // starts right of the Dib
  EXPECT_EQ(untouched.at(0, 0), 0x123456u);
}

TEST(DibDevice, GetFromDCCopiesTheDevicePixels) {
  Canvas canvas(6, 5, 0);
  // Each pixel gets its own colour. The largest factor is 5 + 40 = 45, and 45 * 3 = 135 still fits
  // a byte, so no channel carries into the next.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) canvas.pixels[y * 6 + x] = 0x00010203u * static_cast<std::uint32_t>(x + 10 * y);
  Dib dib;
  dib.GetFromDC(canvas.dc, 1, 2, 3, 2);
  ASSERT_EQ(dib.GetWidth(), 3);
  ASSERT_EQ(dib.GetHeight(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(dib.GetPixel(x, y), canvas.at(1 + x, 2 + y)) << x << "," << y;
}

TEST(DibDevice, EightBitDeviceShowsEveryDepthThroughTheLibraryPalette) {
  // Has to be set before the DC is created. The DC is then asked for its depth, and the test is
  // skipped if the setting had no effect.
  setenv("NORV_SCREEN_DEPTH", "8", 1);
  HDC probe = CreateCompatibleDC(nullptr);
  if (GetDeviceCaps(probe, BITSPIXEL) != 8) {
    DeleteDC(probe);
    GTEST_SKIP() << "the memory DC does not report the 8-bit screen";
  }
  DeleteDC(probe);
  const auto& entries = GetLibraryPaletteEntries();
  std::set<std::uint32_t> greys;
  // Grey 128 may come out as either of two neighbouring palette entries. They are packed with red
  // highest to match what Canvas::at returns.
  for (int i : {100, 101}) greys.insert((entries[i].peRed << 16) | (entries[i].peGreen << 8) | entries[i].peBlue);
  for (int bits : {24, 32, 16}) {
    Dib dib(9, 4, bits);
    if (bits == 16) {
      // The two bytes form 0x4210, which is 16 in each 5-bit channel, and 16 * 8 = 128.
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) dib.Row(y)[2 * x] = 0x10, dib.Row(y)[2 * x + 1] = 0x42;  // 5-5-5 grey 128
    } else {
      dib.Clear(RGB(128, 128, 128));
    }
    Canvas canvas(9, 4, 0);
    dib.PutToDC(canvas.dc, 0, 0, 0, 0, 9, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 9; ++x) EXPECT_TRUE(greys.count(canvas.at(x, y))) << bits << " bits at " << x << "," << y;
  }
  EXPECT_NE(GetLibraryPalette(), nullptr);
}

TEST(DibDevice, IdentityPaletteOnlyOnPaletteDevices) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_GE(GetDeviceCaps(dc, BITSPIXEL), 16);  // the default screen has 32 bits
  EXPECT_EQ(SelectIdentityPalette(dc), nullptr);
  DeleteDC(dc);
}

TEST(DibDevice, LockedMemoryDCSelectsAndRestores) {
  LockedMemoryDC locked;
  ASSERT_NE(locked.dc(), nullptr);
  Dib dib(2, 2, 24);
  HGDIOBJ previous = locked.Select(dib.GetHBITMAP());
  EXPECT_NE(previous, nullptr);
  locked.Unselect();
  // SelectObject returns what was selected until now. Getting the original bitmap back shows that
  // Unselect had restored it.
  EXPECT_EQ(SelectObject(locked.dc(), previous), previous);
}

}  // namespace
