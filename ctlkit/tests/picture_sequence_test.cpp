// Picture sequences: made from folders of numbered pictures, kept in compound files (read back
// here and, independently, by olefile), and damaged streams refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ctlkit/picture_sequence.h"
#include "foundation/dib.h"
#include "memory_streams.h"
#include "norv/test_support.h"
#include "picture_library.h"
#include "streams/stream_io.h"
#include "win/com.h"
#include "win/module.h"

using ctlkit::PictureSequence;
using ctlkit::test::Bytes;
using ctlkit::test::MemoryStream;
using ctlkit::test::StreamBytes;

namespace {

// An absolute path, so the interpreter does not depend on the PATH the tests run with.
constexpr const char* kPython = "/usr/bin/python3";

// Stands for whatever failure the picture library gives for a file that is no picture.
constexpr HRESULT kSomeFailure = E_ABORT;

// The colour of the picture numbered n (a COLORREF, red in the low byte).
COLORREF ColourOf(int n) { return RGB(10 * n, 200 - n, 7 + n); }

// Like the other picture tests, this needs COM and the registered picture server before any frame
// can be made. Sequences and frames obtained in a test have to be gone before TearDown.
class PictureSequenceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_NO_FATAL_FAILURE(ctlkit::test::RegisterPictureLibrary());
    root_ = norv::test::fresh_dir("sequences");
  }
  void TearDown() override { CoUninitialize(); }

  // A folder named `name` holding one 3 x 2 picture of ColourOf(n) per file name, and any
  // other files given as name and content.
  std::string Folder(const std::string& name, const std::vector<std::pair<std::string, int>>& pictures,
                     const std::vector<std::pair<std::string, std::string>>& others = {}) {
    const std::filesystem::path folder = root_ / name;
    // Creates missing parents too, which the case "p%d/frames" needs.
    std::filesystem::create_directories(folder);
    for (const auto& [file, n] : pictures) {
      Dib dib;
      dib.Create(3, 2, 24);
      dib.Clear(ColourOf(n));
      // The content is a BMP whatever the file is called, so names such as "Two1" or "textA1" hold
      // real pictures. A case can then fail because of its names alone.
      EXPECT_EQ(dib.WriteBMPFile((folder / file).string().c_str()), 0) << file;
    }
    for (const auto& [file, content] : others) std::ofstream(folder / file, std::ios::binary) << content;
    return folder.string();
  }

  // The colours of the sequence's frames, each read at its top-left pixel.
  static std::vector<COLORREF> FrameColours(const PictureSequence& sequence) {
    std::vector<COLORREF> colours;
    // A sequence without frames gives an empty vector, which is what the failing cases are
    // compared with.
    for (long i = 0; i < sequence.count(); ++i) {
      INorvBitmap* frame = nullptr;
      EXPECT_EQ(sequence.GetAt(i, &frame), S_OK);
      IPixvertImage* picture = nullptr;
      EXPECT_EQ(frame->GetPicture(&picture), S_OK);
      SNorvBitMap* map = nullptr;
      picture->GetSNorvBitMap(&map);
      // Frames have four bytes a pixel. For n = 3 the colour is RGB(30, 197, 10), stored as the
      // bytes 10, 197, 30, so the word's low 24 bits are 0x1EC50A and shifting by 16 gives red,
      // 30. Each picture is of one colour, so the order of the rows does not matter.
      const DWORD pixel = static_cast<const DWORD*>(map->bits)[0];  // blue, green, red, alpha
      colours.push_back(RGB(BYTE(pixel >> 16), BYTE(pixel >> 8), BYTE(pixel)));
      picture->Release();
      frame->Release();
    }
    return colours;
  }

  std::filesystem::path root_;
};

TEST_F(PictureSequenceTest, FromFolders) {
  struct Case {
    const char* what;
    // The folder's own last name is the pattern that the file names inside it are matched against.
    std::string folder;
    std::vector<std::pair<std::string, int>> pictures;
    std::vector<std::pair<std::string, std::string>> others;
    HRESULT result;
    std::vector<int> frames;  // the numbers of the pictures, in frame order
  };
  // Frames follow the numbers, not the order in which files were made: 5, 3, 4 gives 3, 4, 5. With
  // "twice%d" both twice2.bmp and twice2.txt carry the number 2, as what follows the number is not
  // compared. A path with no percent sign at all gives E_INVALIDARG, but one whose sign is only in
  // a parent folder gives E_FAIL.
  const Case cases[] = {
      {"an unbroken run from 3", "run%d.bmp", {{"run5.bmp", 5}, {"run3.bmp", 3}, {"run4.bmp", 4}}, {}, S_OK, {3, 4, 5}},
      {"a width in the pattern", "w%03d.bmp", {{"w009.bmp", 9}, {"w010.bmp", 10}}, {{"notes.txt", "x"}}, S_OK, {9, 10}},
      {"hexadecimal numbers", "hex%02x.bmp", {{"hex0f.bmp", 15}, {"hex10.bmp", 16}}, {}, S_OK, {15, 16}},
      {"a broken run", "gap%d.bmp", {{"gap1.bmp", 1}, {"gap2.bmp", 2}, {"gap4.bmp", 4}}, {}, E_FAIL, {}},
      {"one number twice", "twice%d", {{"twice1.bmp", 1}, {"twice2.bmp", 2}}, {{"twice2.txt", "x"}}, E_FAIL, {}},
      {"an empty folder", "empty%d", {}, {}, E_FAIL, {}},
      {"no percent sign", "plain", {{"plain1.bmp", 1}}, {}, E_INVALIDARG, {}},
      {"a percent sign only in a parent folder", "p%d/frames", {{"frames1", 1}}, {}, E_FAIL, {}},
      {"a pattern with a text field", "text%s%d", {{"textA1", 1}}, {}, E_INVALIDARG, {}},
      {"a pattern with two numbers", "two%d_%d", {{"two1_1", 1}}, {}, E_INVALIDARG, {}},
      {"a file that is no picture", "bad%d.bmp", {{"bad1.bmp", 1}}, {{"bad2.bmp", "not a picture"}}, kSomeFailure, {}},
  };
  for (const Case& c : cases) {
    const std::string folder = Folder(c.folder, c.pictures, c.others);
    // Starts as success, so a failing case passes only if the constructor really stores its
    // failure.
    HRESULT hr = S_OK;
    const PictureSequence sequence(folder.c_str(), &hr);
    // E_ABORT is only a marker in the table: any failure code will do here, since the code comes
    // from the picture library.
    if (c.result == kSomeFailure) {
      EXPECT_TRUE(FAILED(hr)) << c.what;
    } else {
      EXPECT_EQ(hr, c.result) << c.what;
    }
    std::vector<COLORREF> expected;
    for (const int n : c.frames) expected.push_back(ColourOf(n));
    EXPECT_EQ(FrameColours(sequence), expected) << c.what;
    // A sequence that failed keeps no name either, so it does not match even the folder it was
    // given.
    EXPECT_EQ(sequence.NameIs(folder.c_str()), c.frames.empty() ? E_INVALIDARG : S_OK) << c.what;
  }
  HRESULT hr = S_OK;
  const PictureSequence missing((root_ / "missing%d").string().c_str(), &hr);
  EXPECT_EQ(hr, E_INVALIDARG);
  // The cast chooses the constructor that takes a path; a bare nullptr would fit the one that
  // takes a stream as well.
  const PictureSequence none(static_cast<const char*>(nullptr), &hr);
  EXPECT_EQ(hr, E_INVALIDARG);
  EXPECT_EQ(ctlkit::IsDirectory(root_.string().c_str()), 1);
  EXPECT_EQ(ctlkit::IsDirectory((root_ / "missing%d").string().c_str()), 0);
}

TEST_F(PictureSequenceTest, FramesAndNames) {
  const std::string folder = Folder("Frames%d.bmp", {{"Frames0.bmp", 0}, {"Frames1.bmp", 1}});
  HRESULT hr = E_FAIL;
  const PictureSequence sequence(folder.c_str(), &hr);
  ASSERT_EQ(hr, S_OK);
  INorvBitmap* frame = nullptr;
  // With two frames the valid indexes are 0 and 1, so -1 and 2 lie just outside on either side.
  for (const long index : {-1L, 2L}) EXPECT_EQ(sequence.GetAt(index, &frame), E_INVALIDARG) << index;
  EXPECT_EQ(sequence.GetAt(0, nullptr), E_INVALIDARG);
  // The whole path counts, without regard to case.
  std::string shouted = folder;
  // toupper is undefined for negative values other than EOF, hence the step through unsigned char.
  for (char& ch : shouted) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(sequence.NameIs(shouted.c_str()), S_OK);
  // The last part of the path alone is a valid name that does not match, which gives E_FAIL; a
  // null name is a bad argument.
  EXPECT_EQ(sequence.NameIs("Frames%d.bmp"), E_FAIL);
  EXPECT_EQ(sequence.NameIs(nullptr), E_INVALIDARG);
  // A sequence that failed has nothing to save.
  const PictureSequence failed("no-percent", &hr);
  IStream* stream = MemoryStream();
  EXPECT_EQ(failed.Save(stream), E_FAIL);
  EXPECT_EQ(failed.GetAt(0, &frame), E_INVALIDARG);
  stream->Release();
}

TEST_F(PictureSequenceTest, CompoundFileRoundTrip) {
  const std::string folder = Folder("Scroll%d.bmp", {{"Scroll1.bmp", 1}, {"Scroll2.bmp", 2}, {"Scroll3.bmp", 3}});
  HRESULT hr = E_FAIL;
  const PictureSequence sequence(folder.c_str(), &hr);
  ASSERT_EQ(hr, S_OK);

  const std::string file = (root_ / "panel.ole").string();
  // Widens each byte to one UTF-16 unit, which is right only while the path is plain ASCII.
  const std::u16string wide(file.begin(), file.end());
  const std::u16string stream_name = u"ScrollSequence";
  IStorage* storage = nullptr;
  ASSERT_EQ(StgCreateDocfile(wide.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage), S_OK);
  IStream* stream = nullptr;
  ASSERT_EQ(storage->CreateStream(stream_name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                  &stream),
            S_OK);
  EXPECT_EQ(sequence.Save(stream), S_OK);
  // The stream goes first, then the storage is committed and released. The file is opened again
  // below for exclusive use, so nothing may still hold it.
  stream->Release();
  EXPECT_EQ(storage->Commit(0), S_OK);
  storage->Release();

  ASSERT_EQ(StgOpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage), S_OK);
  ASSERT_EQ(storage->OpenStream(stream_name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
  const PictureSequence loaded(stream, &hr);
  // Stream and storage are released before the frames are looked at, so the constructor must have
  // read everything it needs.
  stream->Release();
  storage->Release();
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(FrameColours(loaded), (std::vector<COLORREF>{ColourOf(1), ColourOf(2), ColourOf(3)}));
  EXPECT_EQ(loaded.NameIs(folder.c_str()), S_OK);

  // olefile's reading of the same stream, parsed from its bytes alone.
  const char* script =
      "import olefile, struct, sys, uuid\n"
      "data = olefile.OleFileIO(sys.argv[1]).openstream(sys.argv[2]).read()\n"
      "version, count, size = struct.unpack_from('<HHH', data, 0)\n"
      "n, = struct.unpack_from('<i', data, size)\n"
      "at = size + 4\n"
      "name = bytes(b ^ 0x80 for b in data[at:at + n - 1]).decode()\n"
      "print(version, count, size, data[at + n - 1], name)\n"
      "at += n\n"
      "for i in range(count):\n"
      "    clsid = str(uuid.UUID(bytes_le=data[at:at + 16])).upper()\n"
      "    tag, length, data_size, width, height, form = struct.unpack_from('<4sIIiiI', data, at + 16)\n"
      "    print(clsid, tag.decode(), length, width, height, hex(form))\n"
      "    at += 16 + 8 + length + data_size\n"
      "print('left', len(data) - at)\n";
  // Tried on its own first, so that a missing module is reported as such and not as a mismatch in
  // the listing.
  if (norv::test::run_tool({kPython, "-c", "import olefile"}) != 0) GTEST_FAIL() << "python3-olefile is needed";
  std::string listing;
  ASSERT_EQ(norv::test::run_tool({kPython, "-c", script, file, "ScrollSequence"}, &listing), 0);
  std::ostringstream expected;
  // The header line: version 1, three frames, a header of 6 bytes, then the zero that ends the
  // name unscrambled, then the path itself after XOR 0x80.
  expected << "1 3 6 0 " << folder << "\n";
  // The length 16 covers four words: data size, width, height and format. The script therefore
  // steps over 16 bytes of class, 8 of tag and length, those 16 and the pixel data. The 24-bit
  // files have become frames of format 0x800.
  for (int i = 0; i < 3; ++i) expected << "C5006035-AB3B-11CE-8468-0000B468276B CBM1 16 3 2 0x800\n";
  // Nothing may follow the last frame.
  expected << "left 0\n";
  EXPECT_EQ(listing, expected.str());
}

// Bytes with a 32-bit little-endian word put at `at`.
Bytes WithWord(Bytes bytes, std::size_t at, std::uint32_t word) {
  const auto le = ctlkit::LittleEndian32(word);
  // Replaces four bytes without changing the length, so at + 4 must lie within the bytes. They
  // were passed by value, so the caller's copy stays as it was.
  std::copy(le.begin(), le.end(), bytes.begin() + std::ptrdiff_t(at));
  return bytes;
}

TEST_F(PictureSequenceTest, StreamsReadOrRefused) {
  const std::string folder = Folder("Two%d", {{"Two1", 1}, {"Two2", 2}});
  HRESULT hr = E_FAIL;
  const PictureSequence sequence(folder.c_str(), &hr);
  ASSERT_EQ(hr, S_OK);
  IStream* saved = MemoryStream();
  ASSERT_EQ(sequence.Save(saved), S_OK);
  const Bytes good = StreamBytes(saved);
  saved->Release();
  // Six bytes of header, four of name length, the path and its terminator: the first frame's class
  // id begins here.
  const std::size_t name_end = 10 + folder.size() + 1;

  Bytes longer_header = good;
  // Four extra bytes go in behind the 6-byte header, and the header's size field at offset 4 is
  // raised to 10 to cover them. A reader that ignored that size would take 9, 9, 9, 9 for the name
  // length.
  longer_header.insert(longer_header.begin() + 6, {9, 9, 9, 9});
  longer_header[4] = 10;
  Bytes other_class = good;
  // One changed bit in the first byte is enough to name a different class.
  other_class[name_end] ^= 1;
  Bytes later_version = good;
  later_version[0] = 2;

  struct Case {
    const char* what;
    Bytes bytes;
    HRESULT result;  // E_FAIL stands for any failure
    long frames;
  };
  // The word 0x00030001 at offset 0 is stored as 01 00 03 00: the version stays 1 and the count
  // becomes 3, though only two frames follow. 0xFFFFFFF0 reads as -16 when signed. Cutting five
  // bytes leaves the last frame's pixels short.
  const Case cases[] = {
      {"as saved", good, S_OK, 2},
      {"a header of 10 bytes is skipped to its end", longer_header, S_OK, 2},
      {"a later version", later_version, E_INVALIDARG, 0},
      {"an empty stream", {}, E_FAIL, 0},
      {"a name of 65536 bytes", WithWord(good, 6, 65536), E_FAIL, 0},
      {"a negative name length", WithWord(good, 6, 0xFFFFFFF0u), E_FAIL, 0},
      {"a name longer than the stream", WithWord(good, 6, 60000), E_FAIL, 0},
      {"a frame of another class", other_class, E_FAIL, 0},
      {"more frames than stored", WithWord(good, 0, 0x00030001), E_FAIL, 0},
      {"cut inside the second frame", Bytes(good.begin(), good.end() - 5), E_FAIL, 0},
  };
  for (const Case& c : cases) {
    IStream* stream = MemoryStream(c.bytes);
    const PictureSequence read(stream, &hr);
    stream->Release();
    if (c.result == E_FAIL) {
      EXPECT_TRUE(FAILED(hr)) << c.what;
    } else {
      EXPECT_EQ(hr, c.result) << c.what;
    }
    // Reading is all or nothing: a stream cut inside its second frame gives 0 frames, not the one
    // that was whole.
    EXPECT_EQ(read.count(), c.frames) << c.what;
    EXPECT_EQ(read.NameIs(folder.c_str()), c.frames > 0 ? S_OK : E_INVALIDARG) << c.what;
  }
}

}  // namespace
