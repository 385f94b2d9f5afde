// Loading picture files: the load format chosen for each stored format, the pictures that
// result from real files, and a given manager used as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "ctlkit/picture_file.h"
#include "foundation/dib.h"
#include "norv/test_support.h"
#include "picture_library.h"
#include "png_fixture.h"
#include "pixvert/ids.h"
#include "win/com.h"

namespace {

namespace fs = std::filesystem;

// The table takes each single-bit code from 0x1 to 0x80000 once. Of these, only 0x10000 and
// 0x80000 have no load format. The entry 0x401 is 0x400 and 0x1 together and must give -1, so a
// code has to match as a whole value; testing its bits one by one would wrongly accept it.
TEST(ChooseLoadFormat, FollowsTheStoredFormat) {
  struct Case {
    // Both fields are signed, because -1 occurs as a stored format and as the answer for "no load
    // format".
    long stored;
    long load;
  };
  const Case cases[] = {
      // Layouts with an alpha component.
      {0x8, 0x800}, {0x20, 0x800}, {0x80, 0x800}, {0x200, 0x800}, {0x800, 0x800}, {0x2000, 0x800}, {0x40000, 0x800},
      // Three components.
      {0x4, 0x400}, {0x10, 0x400}, {0x40, 0x400}, {0x100, 0x400}, {0x400, 0x400}, {0x1000, 0x400}, {0x8000, 0x400},
      {0x20000, 0x400},
      // One component and palettes.
      {0x1, 0x1}, {0x2, 0x1}, {0x4000, 0x1},
      // Anything else: 4-bit palette, no format, two codes at once, negative.
      {0x10000, -1}, {0, -1}, {0x401, -1}, {0x80000, -1}, {-1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ctlkit::ChooseLoadFormat(c.stored), c.load) << std::hex << c.stored;
}

// A manager that stands in for the library's: reports a stored format of its own when told to,
// and records what a load asks for; everything else goes to the library's manager.
class SpyManager final : public IPixvertManager {
 public:
  // The inner manager is borrowed: no reference is taken here and none is given back, so it must
  // outlive the spy.
  explicit SpyManager(IPixvertManager* inner) : inner_(inner) {}
  // While this is empty, the inner manager's own answer passes through unchanged.
  std::optional<DWORD> stored;
  // Stays empty until LoadFile2 is called. That keeps "never asked" apart from every value that
  // can be asked for, DWORD(-1) included.
  std::optional<DWORD> asked;
  std::string asked_name;

  // The interface handed out comes from the inner manager, so calls made through it would bypass
  // both the recording and the reference count kept here.
  HRESULT QueryInterface(REFIID iid, void** ppv) override { return inner_->QueryInterface(iid, ppv); }
  // AddRef and Release only count. The spy lives on the test's stack, so reaching zero must not
  // delete it.
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT GetFileInfo(const char* name, BITMAPINFOHEADER* header, DWORD* format) override {
    const HRESULT hr = inner_->GetFileInfo(name, header, format);
    // The replacement happens only after the inner call succeeded, so an unreadable file still
    // fails whatever format the case sets. It writes through the pointer unchecked, so a case that
    // sets a format needs the loader to pass one.
    if (stored && SUCCEEDED(hr)) *format = *stored;
    return hr;
  }
  HRESULT LoadFile2(const char* name, DWORD format, IPixvertImage** image, IFotrixProgress* progress,
                    IPixvertFormat2** reader) override {
    // Recorded before the call is forwarded, so the request is known even if the inner load fails.
    // The name is copied into a string, which stays valid after the loader's buffer is gone.
    asked = format;
    asked_name = name;
    // The library is asked for what the file holds, so that the test sees a picture either way.
    return inner_->LoadFile2(name, 0x400, image, progress, reader);
  }
  // The remaining methods forward their arguments untouched and record nothing. A loader that
  // switched to LoadFile, LoadFile3 or LoadFile4 would still get its picture, but `asked` would
  // stay empty and the test on the given manager would fail.
  HRESULT OpenFile(const char* a, LONG b, char* c, IPixvertFormat** d) override { return inner_->OpenFile(a, b, c, d); }
  HRESULT GetFormatForExt(const char* a, IPixvertFormat** b) override { return inner_->GetFormatForExt(a, b); }
  HRESULT LoadFile(const char* a, DWORD b, IPixvertImage** c, IFotrixProgress* d, IPixvertFormat** e) override {
    return inner_->LoadFile(a, b, c, d, e);
  }
  HRESULT SaveFile(const char* a, IPixvertImage* b, DWORD_PTR c) override { return inner_->SaveFile(a, b, c); }
  HRESULT EnumLoadFormats(IPixvertFormatEnum** a) override { return inner_->EnumLoadFormats(a); }
  HRESULT EnumSaveFormats(IPixvertFormatEnum** a) override { return inner_->EnumSaveFormats(a); }
  HRESULT SetStream(IPixvertStream* a) override { return inner_->SetStream(a); }
  HRESULT SetFrame(LONG a) override { return inner_->SetFrame(a); }
  HRESULT GetFrame(LONG* a) override { return inner_->GetFrame(a); }
  HRESULT GetFrameCount(const char* a, LONG* b) override { return inner_->GetFrameCount(a, b); }
  HRESULT GetFrameRate(const char* a, LONG* b, LONG* c) override { return inner_->GetFrameRate(a, b, c); }
  HRESULT Reserved15(LONG a, LONG b) override { return inner_->Reserved15(a, b); }
  HRESULT SetFileFrameRate(const char* a, LONG b, LONG c) override { return inner_->SetFileFrameRate(a, b, c); }
  HRESULT OpenFile2(const char* a, LONG b, char* c, IPixvertFormat2** d) override { return inner_->OpenFile2(a, b, c, d); }
  HRESULT GetFormatForExt2(const char* a, IPixvertFormat2** b) override { return inner_->GetFormatForExt2(a, b); }
  HRESULT OpenFile3(const char* a, LONG b, char* c, IPixvertFormat3** d) override { return inner_->OpenFile3(a, b, c, d); }
  HRESULT GetFormatForKey(DWORD a, IPixvertFormat3** b) override { return inner_->GetFormatForKey(a, b); }
  HRESULT LoadFile3(const char* a, DWORD b, IPixvertImage** c, IFotrixProgress* d, IPixvertFormat3** e) override {
    return inner_->LoadFile3(a, b, c, d, e);
  }
  HRESULT GetLoadFormats(IPixvertFormatEnum** a, LONG* b, LONG* c) override { return inner_->GetLoadFormats(a, b, c); }
  HRESULT GetSaveFormats(IPixvertFormatEnum** a, LONG* b, LONG* c) override { return inner_->GetSaveFormats(a, b, c); }
  HRESULT SetBruteForce(LONG a) override { return inner_->SetBruteForce(a); }
  HRESULT GetLoadStillFormats(IPixvertFormatEnum** a, LONG* b, LONG* c) override {
    return inner_->GetLoadStillFormats(a, b, c);
  }
  HRESULT GetSaveStillFormats(IPixvertFormatEnum** a, LONG* b, LONG* c) override {
    return inner_->GetSaveStillFormats(a, b, c);
  }
  HRESULT GetLoadMovieFormats(IPixvertFormatEnum** a, LONG* b, LONG* c) override {
    return inner_->GetLoadMovieFormats(a, b, c);
  }
  HRESULT GetSaveMovieFormats(IPixvertFormatEnum** a, LONG* b, LONG* c) override {
    return inner_->GetSaveMovieFormats(a, b, c);
  }
  HRESULT FindFormatForFile(const char* a, LONG b, char* c, IPixvertFormat4** d, LONG e) override {
    return inner_->FindFormatForFile(a, b, c, d, e);
  }
  HRESULT GetFormatForKey4(DWORD a, IPixvertFormat4** b) override { return inner_->GetFormatForKey4(a, b); }
  HRESULT LoadFile4(const char* a, DWORD b, IPixvertImage2** c, IFotrixProgress* d, IPixvertFormat4** e,
                    LONG f) override {
    return inner_->LoadFile4(a, b, c, d, e, f);
  }
  HRESULT LoadFileEx4(const char* a, DWORD b, IPixvertImage2** c, IFotrixProgress* d, IPixvertFormat4** e,
                      BITMAPINFOHEADER* f, void* g, DWORD* h, LONG i) override {
    return inner_->LoadFileEx4(a, b, c, d, e, f, g, h, i);
  }
  HRESULT SetColour1(WORD a, WORD b, WORD c) override { return inner_->SetColour1(a, b, c); }
  HRESULT SetColour2(WORD a, WORD b, WORD c) override { return inner_->SetColour2(a, b, c); }
  HRESULT SetExtraBlock(SequenceOptions* a) override { return inner_->SetExtraBlock(a); }
  HRESULT GetExtraBlock(SequenceOptions* a) override { return inner_->GetExtraBlock(a); }
  HRESULT ShowOptionsDialog(const char* a, IUnknown* b) override { return inner_->ShowOptionsDialog(a, b); }
  HRESULT LoadOptions(IStream* a) override { return inner_->LoadOptions(a); }
  HRESULT SaveOptions(IStream* a) override { return inner_->SaveOptions(a); }
  HRESULT GetOptions(PixvertOptions* a) override { return inner_->GetOptions(a); }
  HRESULT SetOptions(PixvertOptions* a) override { return inner_->SetOptions(a); }
  HRESULT SetOptionWord(WORD a) override { return inner_->SetOptionWord(a); }
  HRESULT GetOptionWord(WORD* a) override { return inner_->GetOptionWord(a); }
  HRESULT GetOptionPair1(LONG* a, LONG* b) override { return inner_->GetOptionPair1(a, b); }
  HRESULT SetOptionPair1(LONG a, LONG b) override { return inner_->SetOptionPair1(a, b); }
  HRESULT SetOptionPair2(LONG a, LONG b) override { return inner_->SetOptionPair2(a, b); }
  HRESULT GetOptionPair2(LONG* a, LONG* b) override { return inner_->GetOptionPair2(a, b); }

  // Starts at 1 for the reference the test itself holds. A loader that balances its AddRef and
  // Release calls leaves it at 1; a kept reference shows as 2, one release too many as 0.
  ULONG references = 1;

 private:
  IPixvertManager* inner_;
};

// SetUp enters COM and registers the picture server before any test body runs, since loading with
// a null manager depends on both. Tests release their pictures and managers themselves, before
// TearDown leaves COM.
class PictureFile : public testing::Test {
 protected:
  void SetUp() override {
    // SUCCEEDED also admits S_FALSE, the usual answer when COM is already initialised on this
    // thread.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // A failed ASSERT inside the helper returns only from the helper. This wrapper makes SetUp
    // stop as well, and googletest then skips the test body.
    ASSERT_NO_FATAL_FAILURE(ctlkit::test::RegisterPictureLibrary());
    folder_ = norv::test::fresh_dir("picture_file");
  }
  void TearDown() override { CoUninitialize(); }

  // A 5 x 3 BMP of that depth, all of one colour; its path.
  std::string Bmp(const std::string& name, int bits) {
    Dib dib;
    // ASSERT macros need a function that returns void, so this helper uses EXPECT and carries on.
    // If the file could not be written, the caller still gets its path, and the load fails there.
    EXPECT_TRUE(dib.Create(5, 3, bits));
    dib.Clear(RGB(90, 90, 90));
    const std::string path = (folder_ / name).string();
    EXPECT_EQ(dib.WriteBMPFile(path.c_str()), 0);
    return path;
  }

  fs::path folder_;
};

TEST_F(PictureFile, FilesLoadAtTheFormatTheirStoredOneCallsFor) {
  struct Case {
    int bits;  // of the BMP file
    DWORD format;
  };
  const Case cases[] = {
      {32, 0x800},  // stored 0x800: with alpha
      {24, 0x400},
      {16, 0x400},  // stored 0x8000: 15-bit colour
      {8, 0x1},     // stored 0x4000: 8-bit palette
  };
  for (const Case& c : cases) {
    // The temporary string from Bmp lives until the end of the full expression, so its c_str() is
    // valid throughout the load.
    IPixvertImage* picture = ctlkit::LoadPictureFile(Bmp("depth" + std::to_string(c.bits) + ".bmp", c.bits).c_str(), nullptr);
    // An ASSERT, because the lines below dereference the picture.
    ASSERT_NE(picture, nullptr) << c.bits;
    SNorvBitMap* map = nullptr;
    ASSERT_EQ(picture->GetSNorvBitMap(&map), S_OK);
    EXPECT_EQ(map->pixelFormat, c.format) << c.bits;
    EXPECT_EQ(map->header->biWidth, 5);
    // The caller owns the reference LoadPictureFile returns. The map is reached through the
    // picture, so it is read before this release.
    picture->Release();
  }
}

// 8-bit grey and palette PNG files load as palette BMPs do: as one-component pictures of their
// grey levels or palette indices, with the file's colours beside them; deeper or shallower
// files load as colour pictures.
TEST_F(PictureFile, GreyAndPalettePngsLoadAsOneComponentPicturesAsPaletteBmpsDo) {
  // Ten values fill two rows of five pixels. They include 0, 255 and neighbouring small numbers,
  // so rescaled or clipped levels would show.
  const std::vector<std::uint8_t> values = {0, 40, 80, 120, 160, 200, 240, 255, 7, 1};
  std::vector<ctlkit::test::PngColour> palette;
  // Red equals the index and blue is its complement, so entry 40 is (40, 0, 215). Exchanged
  // channels or a grey ramp in place of the file's palette would then be noticed.
  for (int i = 0; i < 256; ++i) palette.push_back({std::uint8_t(i), 0, std::uint8_t(255 - i)});
  struct Case {
    const char* name;
    int colour_type, depth;
    DWORD format;
    bool values_kept;
  };
  const Case cases[] = {
      {"grey8.png", 0, 8, 0x1, true},
      {"palette8.png", 3, 8, 0x1, true},
      {"grey4.png", 0, 4, 0x400, false},
      {"palette4.png", 3, 4, 0x400, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> stored = values;
    // A 4-bit sample holds 0 to 15, so the high half of each value is kept: 255 becomes 15, 40
    // becomes 2 and 7 becomes 0. These files load as colour pictures, so their pixels are not
    // compared.
    if (c.depth == 4)
      for (std::uint8_t& v : stored) v = std::uint8_t(v >> 4);
    ctlkit::test::WritePng(folder_ / c.name, 5, 2, c.colour_type, c.depth, stored, palette);
    IPixvertImage* picture = ctlkit::LoadPictureFile((folder_ / c.name).string().c_str(), nullptr);
    ASSERT_NE(picture, nullptr);
    SNorvBitMap* map = nullptr;
    ASSERT_EQ(picture->GetSNorvBitMap(&map), S_OK);
    EXPECT_EQ(map->pixelFormat, c.format);
    if (c.values_kept) {
      // Rows of one-byte pixels are padded to a multiple of four bytes: a width of 5 gives (5 + 3)
      // & ~3 = 8. Indexing by width alone would read the second row from the padding of the first.
      const LONG pitch = (map->header->biWidth + 3) & ~3;
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) {
          // A positive biHeight means the bottom row is stored first. The file's top row, y = 0,
          // is then stored row 1, so its pixel x = 2 sits at byte 8 + 2 = 10 and must hold 80. A
          // negative height stores the rows top down.
          const int row = map->header->biHeight > 0 ? 1 - y : y;
          EXPECT_EQ(static_cast<const BYTE*>(map->bits)[row * pitch + x], values[std::size_t(y * 5 + x)]) << x << "," << y;
        }
      // The colour table starts right behind the header; adding 1 to the typed pointer steps over
      // the whole BITMAPINFOHEADER.
      const auto* colours = reinterpret_cast<const RGBQUAD*>(map->header + 1);
      const bool grey = c.colour_type == 0;
      EXPECT_EQ(colours[40].rgbRed, 40);
      // Red is 40 at entry 40 in both kinds of file, so blue decides: 40 on a grey ramp, 255 - 40
      // = 215 in the palette written above.
      EXPECT_EQ(colours[40].rgbBlue, grey ? 40 : 215);
    }
    picture->Release();
  }
}

TEST_F(PictureFile, WhatIsNoPictureGivesNone) {
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before anything tries to load it.
  std::ofstream(folder_ / "text.bmp") << "not a picture";
  for (const std::string& path : {(folder_ / "missing.bmp").string(), (folder_ / "text.bmp").string()})
    EXPECT_EQ(ctlkit::LoadPictureFile(path.c_str(), nullptr), nullptr) << path;
  EXPECT_EQ(ctlkit::LoadPictureFile(nullptr, nullptr), nullptr);
}

TEST_F(PictureFile, AGivenManagerIsUsedAsItIs) {
  IPixvertManager* library = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager2,
                             reinterpret_cast<void**>(&library)),
            S_OK);
  // One 24-bit file serves every case. Only the format the spy reports varies, while the spy
  // always loads the real content at 0x400, so even the case that asks for -1 yields a picture.
  const std::string file = Bmp("given.bmp", 24);
  struct Case {
    std::optional<DWORD> stored;
    DWORD asked;
  };
  const Case cases[] = {
      {std::nullopt, 0x400},
      {0x2000, 0x800},       // four components with alpha
      {0x8000, 0x400},       // 15-bit colour
      {0x4000, 0x1},         // 8-bit palette
      {0x10000, DWORD(-1)},  // 4-bit palette: passed on as -1
  };
  for (const Case& c : cases) {
    // A new spy for each case, so that the recorded request and the reference count start afresh.
    SpyManager spy(library);
    spy.stored = c.stored;
    IPixvertImage* picture = ctlkit::LoadPictureFile(file.c_str(), &spy);
    EXPECT_NE(picture, nullptr);
    // An empty optional never equals a value, so this also fails when LoadFile2 was not called at
    // all.
    EXPECT_EQ(spy.asked, c.asked) << std::hex << c.stored.value_or(0);
    EXPECT_EQ(spy.asked_name, file);
    EXPECT_EQ(spy.references, 1u) << "the caller's manager keeps its references";
    if (picture != nullptr) picture->Release();
  }
  // A file the manager cannot read is not loaded at all.
  SpyManager spy(library);
  EXPECT_EQ(ctlkit::LoadPictureFile((folder_ / "missing.bmp").string().c_str(), &spy), nullptr);
  // The load must stop once GetFileInfo has failed: no LoadFile2 request may follow it.
  EXPECT_FALSE(spy.asked.has_value());
  // Released last, because the spies only borrow the library's manager.
  library->Release();
}

}  // namespace
