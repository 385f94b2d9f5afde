// The clip translator and its clip storage against the layer's simulated video device (a folder
// of clips under NORV_ROOT): opening and creating clips by name, unique names, frames in the
// device's line order, the clip file's persisted properties (listed with olefile) and the
// picture icon made once; saves of other sizes scaled to the frame in the standard's layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "norv/settings.h"
#include "norv/test_support.h"
#include "pixvert/formats/clip/clip_format.h"
#include "support/raster_compare.h"
#include "support/translator_fixture.h"
#include "win/com.h"
#include "win/storage.h"
#include "win/timing.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;
namespace fs = std::filesystem;

constexpr const char* kPython = "/usr/bin/python3";

// A picture whose every line differs from its neighbours, so a line out of its place shows.
ComPtr<IPixvertImage> lined_picture(LONG width, LONG height, DWORD format) {
  ComPtr<IPixvertImage> image;
  EXPECT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage, image.put_void()),
            S_OK);
  if (!image || FAILED(image->Create(width, height, format))) return nullptr;
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  const std::size_t pitch = GetImageBytesForFormat(format, width);
  auto* bits = static_cast<std::uint8_t*>(bitmap->bits);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y)
    for (std::size_t x = 0; x < pitch; ++x) bits[y * pitch + x] = static_cast<std::uint8_t>(y * 7 + x % 5 + 16);
  return image;
}

// Copies the pixels out, so the string stays valid after the image is released or overwritten.
// Lines are taken as packed with no padding between them, the same layout lined_picture writes.
std::string bits_of(IPixvertImage* image) {
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  // A bitmap header may carry a negative height for top-down pictures, so the sign is dropped
  // before the byte count is worked out.
  const LONG height = std::abs(bitmap->header->biHeight);
  return std::string(static_cast<const char*>(bitmap->bits),
                     GetImageBytesForFormat(bitmap->pixelFormat, bitmap->header->biWidth) * height);
}

// Gives each test an empty simulated device with one deck, plus helpers to write clip files and to
// look at both sides of a save: the device folder and the compound file.
class ClipFormatTest : public t::TranslatorFixture {
 protected:
  ClipFormatTest() : TranslatorFixture(CLSID_ClipFormat, "lcp") {}

  void SetUp() override {
    // The scaling test sets this variable and leaves it set, so it is cleared here to keep one
    // test's standard from reaching the next.
    unsetenv("NORV_VIDEO_STANDARD");
    // Clips left by an earlier test would make names count as taken and change what the unique
    // name and save tests see.
    fs::remove_all(devices());
    fs::create_directories(deck());
    TranslatorFixture::SetUp();
  }

  static fs::path devices() { return norv::settings::root() / "VideoDevices"; }
  static fs::path deck() { return devices() / "Deck 1"; }
  // Returns the whole text of the clip's settings file, or an empty string when it cannot be
  // opened, so a missing clip shows up as a failed search in the caller.
  static std::string clip_ini(const std::string& clip) {
    std::ifstream in(deck() / clip / "clip.ini");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // A clip file that names `clip`, written by a clip storage.
  std::string clip_file(const std::string& name, const std::string& clip) {
    // Only the file is written. The named clip need not exist on the device, which lets tests
    // build files that point at clips never made, such as "Gone" or "Vanished".
    ClipStorage storage;
    const std::string file = path(name);
    EXPECT_EQ(storage.WriteProperties(file.c_str(), clip.c_str()), S_OK);
    return file;
  }

  // The streams of a compound file as olefile lists them ("NorvUI/Properties"), each with the
  // hex of its first 16 bytes.
  std::vector<std::string> olefile_listing(const std::string& file) {
    // An independent reader lists the file, so an error shared by the storage code's own writing
    // and reading cannot hide. Entries are sorted, which puts "NorvUI/Picon" before
    // "NorvUI/Properties" and lets tests index the lines. The file name travels as an argument, so
    // it needs no quoting inside the script.
    const char* script =
        "import olefile, sys\n"
        "o = olefile.OleFileIO(sys.argv[1])\n"
        "for entry in sorted(o.listdir()):\n"
        "    print('/'.join(entry), o.openstream(entry).read(16).hex())\n";
    std::string listing;
    EXPECT_EQ(norv::test::run_tool({kPython, "-c", script, file}, &listing), 0);
    std::vector<std::string> lines;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// Tests that inspect compound files call this first and skip when the import fails, since the
// listing would otherwise fail for reasons unrelated to clips.
bool have_olefile() { return norv::test::run_tool({kPython, "-c", "import olefile"}) == 0; }

TEST_F(ClipFormatTest, WithoutADeviceClipsCannotBeOpenedOrMade) {
  // The folder must go before the storage is constructed, because the test expects the new storage
  // to report itself as not connected.
  fs::remove_all(devices());
  ClipStorage storage;
  EXPECT_FALSE(storage.connected());
  const std::string file = clip_file("orphan.lcp", "Take");
  ComPtr<IDeviceClip> clip;
  EXPECT_EQ(storage.OpenClip(file.c_str(), &clip), E_FAIL);
  EXPECT_EQ(storage.CreateClip("Take", &clip, true, true), E_FAIL);
  // With no device to ask, the name comes back unchanged instead of as an error.
  EXPECT_EQ(storage.MakeUniqueName("Take"), "Take");
  // The file itself is still a clip file: the probe reads only the file.
  EXPECT_EQ(format_->Open(file.c_str()), S_OK);
  ComPtr<IPixvertImage> image;
  EXPECT_EQ(format_->Load4(file.c_str(), PF_RGB24, image.put(), nullptr), E_FAIL);
}

TEST_F(ClipFormatTest, ClipsAreCreatedAndOpenedByName) {
  ClipStorage storage;
  ASSERT_TRUE(storage.connected());
  ComPtr<IDeviceClip> created;
  ASSERT_EQ(storage.CreateClip("Take", &created, true, false), S_OK);
  EXPECT_EQ(storage.current_clip_name(), "Take");
  EXPECT_EQ(storage.info().fieldCount, 0u);
  EXPECT_EQ(storage.info().pixelFormat, PF_YUV422);
  ComPtr<IDeviceClip> again;
  // A duplicate name is refused rather than reopened, and the caller's pointer stays null.
  EXPECT_EQ(storage.CreateClip("Take", &again, false, false), HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(again);
  // Names a device folder cannot stand for are refused, not mapped onto other paths.
  const std::string bad[] = {"../escape", "a/b", "a\\b", "..", std::string(80, 'x')};
  for (const std::string& name : bad) {
    SCOPED_TRACE(name);
    EXPECT_EQ(storage.CreateClip(name.c_str(), &again, false, false), E_INVALIDARG);
  }
  // "../escape" joined to the deck folder would land here, one level up, so this shows that the
  // refusal came before anything was created.
  EXPECT_FALSE(fs::exists(devices() / "escape"));

  // The file names the clip; two opens hand out the one open clip.
  const std::string file = clip_file("take.lcp", "Take");
  ComPtr<IDeviceClip> first, second;
  ASSERT_EQ(storage.OpenClip(file.c_str(), &first), S_OK);
  ASSERT_EQ(storage.OpenClip(file.c_str(), &second), S_OK);
  EXPECT_EQ(first.get(), second.get());
  const std::string missing = clip_file("gone.lcp", "Gone");
  // A clip missing from a connected device has its own error code, distinct from the plain E_FAIL
  // given when there is no device at all.
  EXPECT_EQ(storage.OpenClip(missing.c_str(), &first), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(ClipFormatTest, TakenNamesGetATimeStampOrTheFirstFreeCounter) {
  ClipStorage storage;
  ComPtr<IDeviceClip> clip;
  // The gap at "Take(2)" is deliberate: 1 and 3 are taken, so the counter search at the end has
  // exactly one right answer.
  for (const char* name : {"Take(3)", "Take(1)", "Shot.a"}) ASSERT_EQ(storage.CreateClip(name, &clip, false, false), S_OK);
  EXPECT_EQ(storage.MakeUniqueName("Fresh"), "Fresh");
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char stamp[64];
  // The stamp stops at the minute, because the seconds may move on between reading the clock here
  // and making the name.
  std::snprintf(stamp, sizeof stamp, "%02u.%02u.%04u_%02u.%02u.", now.wMonth, now.wDay, now.wYear, now.wHour,
                now.wMinute);
  const std::string stamped = storage.MakeUniqueName("Shot.a");
  EXPECT_EQ(stamped.rfind(std::string("Shot_") + stamp, 0), 0u) << stamped;
  // The stamp goes between the stem and the extension: "Shot.a" becomes "Shot_", the date and
  // time, then ".a".
  EXPECT_EQ(stamped.substr(stamped.size() - 2), ".a");
  // With every time stamp of the next seconds taken, the counter starts again from 1.
  for (int second = 0; second < 6; ++second) {
    SYSTEMTIME at = now;
    const int total = now.wSecond + second;
    // Seconds are not carried into the next minute. Starting at second 57, the loop takes the
    // names for 57, 58 and 59 and then stops at 60.
    if (total >= 60) break;
    at.wSecond = static_cast<WORD>(total);
    std::snprintf(stamp, sizeof stamp, "Take(3)_%02u.%02u.%04u_%02u.%02u.%02u", at.wMonth, at.wDay, at.wYear, at.wHour,
                  at.wMinute, at.wSecond);
    ASSERT_EQ(storage.CreateClip(stamp, &clip, false, false), S_OK);
  }
  GetLocalTime(&now);
  if (now.wSecond >= 54) GTEST_SKIP() << "the minute turned while the clips were made";
  // The trailing "(3)" is replaced, not extended: the search tries "Take(1)", which is taken, then
  // settles on "Take(2)".
  EXPECT_EQ(storage.MakeUniqueName("Take(3)"), "Take(2)");
  // Read these results with care: S_FALSE comes back for "Take(2)", which no clip has, and S_OK
  // for "Take(1)", which exists. Callers must not take S_OK to mean that the name is unused.
  EXPECT_EQ(storage.IsNameFree("Take(2)"), S_FALSE);
  EXPECT_EQ(storage.IsNameFree("Take(1)"), S_OK);
}

TEST_F(ClipFormatTest, FramesGoToTheDeviceTopLineFirst) {
  // Each line is 720 pixels wide, at two bytes a pixel for the 4:2:2 formats (1440) and three for
  // those with alpha (2160).
  struct Case {
    DWORD format;
    LONG lines;
    std::size_t lineBytes;
  };
  for (const Case c : {Case{PF_YUV422, 486, 1440}, Case{PF_YUVA4224, 486, 2160}, Case{PF_YUV422_F1, 576, 1440},
                       Case{PF_YUVA4224_F1, 576, 2160}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.format);
    ClipStorage storage;
    ComPtr<IDeviceClip> clip;
    const std::string name = "Frames " + std::to_string(c.format);
    ASSERT_EQ(storage.CreateClip(name.c_str(), &clip, true, false), S_OK);
    ComPtr<IPixvertImage> picture = lined_picture(720, c.lines, c.format);
    ASSERT_EQ(storage.WriteFrame(&t::TranslatorFixture::bitmap(picture), clip.get(), 0), S_OK);

    const std::string memory = bits_of(picture.get());
    const std::string device = t::read_bytes((deck() / name / "frame000000.raw").string());
    ASSERT_EQ(device.size(), c.lineBytes * static_cast<std::size_t>(c.lines));
    // The picture in memory holds its bottom line first, so the device's first line is the last
    // one in memory. For 486 lines of 1440 bytes that is the line at offset 698400 of 699840. A
    // round trip alone would not notice if both directions forgot to flip.
    EXPECT_EQ(device.substr(0, c.lineBytes), memory.substr(memory.size() - c.lineBytes));
    EXPECT_EQ(device.substr(device.size() - c.lineBytes), memory.substr(0, c.lineBytes));

    ComPtr<IPixvertImage> back = lined_picture(720, c.lines, c.format);
    // The new picture starts with the same pattern as the one written, so it is cleared first.
    // Otherwise a read that did nothing would pass.
    std::memset(t::TranslatorFixture::bitmap(back).bits, 0, memory.size());
    ASSERT_EQ(storage.ReadFrame(&t::TranslatorFixture::bitmap(back), clip.get(), 0), S_OK);
    EXPECT_EQ(bits_of(back.get()), memory);
    // Frames past the clip's end are not there to read; other layouts are no frames.
    EXPECT_EQ(storage.ReadFrame(&t::TranslatorFixture::bitmap(back), clip.get(), 1), E_INVALIDARG);
    // This picture has the right width and height, so only its pixel format can be the reason for
    // the refusal.
    ComPtr<IPixvertImage> rgb = lined_picture(720, c.lines, PF_RGB24);
    EXPECT_EQ(storage.WriteFrame(&t::TranslatorFixture::bitmap(rgb), clip.get(), 0), E_FAIL);
  }
}

TEST_F(ClipFormatTest, PropertiesPersistInTheClipFile) {
  if (!have_olefile()) GTEST_SKIP() << "python3-olefile is needed";
  ClipStorage writer;
  ComPtr<IDeviceClip> clip;
  ASSERT_EQ(writer.CreateClip("Interview", &clip, true, false), S_OK);
  ComPtr<IPixvertImage> picture = lined_picture(720, 486, PF_YUV422);
  for (LONG frame : {0, 1, 2, 3}) ASSERT_EQ(writer.WriteFrame(&t::TranslatorFixture::bitmap(picture), clip.get(), frame), S_OK);
  // The clip had no fields when it was created, so the storage's information is refreshed after
  // the four writes and before the properties are written from it.
  ASSERT_EQ(writer.RefreshInfo(), S_OK);
  const std::string file = path("interview.lcp");
  ASSERT_EQ(writer.WriteClipProperties(file.c_str()), S_OK);

  // A second storage reads the file, so the values checked below come from disk and not from what
  // the writer still holds in memory.
  ClipStorage reader;
  std::string displayName;
  ASSERT_EQ(reader.ReadProperties(file.c_str(), &displayName), S_OK);
  EXPECT_EQ(displayName, "Interview");
  EXPECT_EQ(reader.values().nlrClipLen, 2);  // four frames, less two
  EXPECT_EQ(reader.values().length, 2);
  EXPECT_EQ(reader.values().components, 1);
  EXPECT_EQ(reader.values().clipComponents, 1);
  EXPECT_EQ(reader.values().nlrClipSrcIn, 0);

  // The stream begins with the property set's class identifier.
  const std::vector<std::string> listing = olefile_listing(file);
  // Writing the properties alone creates one stream. The icon stream appears only in the save test
  // further down.
  ASSERT_EQ(listing.size(), 1u);
  // The path and the space after it take 18 characters, so the hex of the first 16 bytes starts at
  // index 18.
  EXPECT_EQ(listing[0].substr(0, 18), "NorvUI/Properties ");
  EXPECT_EQ(listing[0].substr(18), "975900c53babce1184680000b468276b");
}

TEST_F(ClipFormatTest, DamagedClipFilesFailTheProbe) {
  // Builds a compound file that stops at a chosen depth: no "NorvUI" storage, the storage without
  // its stream, or a stream whose property set lacks a single key. Each level must be enough to
  // fail the probe.
  const auto compound = [&](const std::string& name, bool ui, bool properties) {
    const std::string file = path(name);
    // Widens byte by byte, which is right only while the test paths are plain ASCII.
    const std::u16string wide(file.begin(), file.end());
    // These pointers are released on return, stream first and root last. That closes the file,
    // which was opened for exclusive use, before the translator tries to open it.
    ComPtr<IStorage> root, storage;
    ComPtr<IStream> stream;
    EXPECT_EQ(StgCreateDocfile(wide.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, root.put()), S_OK);
    if (ui) {
      EXPECT_EQ(root->CreateStorage(u"NorvUI", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, storage.put()),
                S_OK);
    }
    if (ui && properties) {
      EXPECT_EQ(storage->CreateStream(u"Properties", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.put()), S_OK);
      ComPtr<IClipPropertySet> set;
      EXPECT_EQ(CoCreateInstance(CLSID_ClipPropertySet, nullptr, CLSCTX_INPROC_SERVER, IID_IClipPropertySet,
                                 set.put_void()),
                S_OK);
      // Everything but "ClipComponents".
      set->SetString("NLRClipDisplayName", "Take", 0);
      for (const char* key : {"NLRClipSrcIn", "NLRClipLen", "NLRClipComponents", "NLRClipOffset", "Length",
                              "Components", "InsertComponents"})
        set->SetLong(key, 1, 0);
      ComPtr<IPersistStream> persist;
      EXPECT_EQ(set->QueryInterface(IID_IPersistStream, persist.put_void()), S_OK);
      // Writes the class identifier ahead of the properties, the same start the listing test
      // expects, so the absent key is the only thing wrong with this file.
      EXPECT_EQ(OleSaveToStream(persist.get(), stream.get()), S_OK);
    }
    return file;
  };
  const std::string plain = path("plain.lcp");
  t::write_bytes(plain, "not a compound file");
  const std::string cases[] = {plain, compound("bare.lcp", false, false), compound("noprops.lcp", true, false),
                               compound("nocomponents.lcp", true, true)};
  for (const std::string& file : cases) {
    SCOPED_TRACE(file);
    const HRESULT probe = format_->Open(file.c_str());
    // Any failure code will do for the probe, while GetInfo below must give exactly E_FAIL for all
    // four files.
    EXPECT_TRUE(FAILED(probe)) << std::hex << probe;
    BITMAPINFOHEADER header{};
    EXPECT_EQ(format_->GetInfo(file.c_str(), &header, nullptr), E_FAIL);
  }
}

TEST_F(ClipFormatTest, SavedFramesLoadBackAndTheIconIsMadeOnce) {
  if (!have_olefile()) GTEST_SKIP() << "python3-olefile is needed";
  // A file that names no clip: the save makes one named after it.
  const std::string file = path("Sunrise.lcp");
  ComPtr<IPixvertImage> picture = lined_picture(720, 486, PF_YUV422);
  ComPtr<IPixvertImage2> picture2;
  ASSERT_EQ(picture->QueryInterface(IID_IPixvertImage2, picture2.put_void()), S_OK);
  ASSERT_EQ(format_->Save4(file.c_str(), picture2.get(), 0), S_OK);
  EXPECT_TRUE(fs::exists(deck() / "Sunrise" / "frame000000.raw"));
  std::vector<std::string> listing = olefile_listing(file);
  ASSERT_EQ(listing.size(), 2u);
  EXPECT_EQ(listing[0].rfind("NorvUI/Picon ", 0), 0u);
  EXPECT_EQ(listing[1].rfind("NorvUI/Properties ", 0), 0u);

  ASSERT_EQ(format_->Open(file.c_str()), S_OK);
  ComPtr<IPixvertImage> loaded = load(file, PF_YUV422);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(bits_of(loaded.get()), bits_of(picture.get()));

  // Saved again, the icon in the file stays as it is: the maker is not asked a second time.
  {
    const std::u16string wide(file.begin(), file.end());
    ComPtr<IStorage> root, ui;
    ComPtr<IStream> picon;
    ASSERT_EQ(StgOpenStorage(wide.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, root.put()), S_OK);
    ASSERT_EQ(root->OpenStorage(u"NorvUI", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, ui.put()), S_OK);
    // STGM_CREATE replaces the icon the first save made with eight known bytes, so a second run of
    // the maker would be visible in the final listing.
    ASSERT_EQ(ui->CreateStream(u"Picon", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, picon.put()), S_OK);
    ULONG written = 0;
    ASSERT_EQ(picon->Write("own icon", 8, &written), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  // The next frame, one past the clip's end, makes the clip and the translator's count longer.
  LONG frames = 0;
  ASSERT_EQ(format_->GetFrameCount(file.c_str(), &frames), S_OK);
  EXPECT_EQ(frames, 1);
  // Frames count from zero: with one frame in the clip, frame 1 is the first free place and the
  // save that follows appends it.
  ASSERT_EQ(format_->SetFrame(1), S_OK);
  ASSERT_EQ(format_->Save4(file.c_str(), picture2.get(), 0), S_OK);
  ASSERT_EQ(format_->GetFrameCount(file.c_str(), &frames), S_OK);
  EXPECT_EQ(frames, 2);
  listing = olefile_listing(file);
  ASSERT_EQ(listing.size(), 2u);
  // These are the eight bytes of "own icon" in hex, with no terminating zero because the write
  // passed a length of 8.
  EXPECT_EQ(listing[0], "NorvUI/Picon 6f776e2069636f6e");
}

TEST_F(ClipFormatTest, AClipGoneFromTheDeviceIsMadeAgainOnSave) {
  ClipStorage device;
  ComPtr<IDeviceClip> taken;
  // Takes the name the save would otherwise choose from the file's own name, which forces it to
  // make a unique one.
  ASSERT_EQ(device.CreateClip("Sunrise", &taken, false, false), S_OK);
  const std::string file = clip_file("Sunrise.lcp", "Vanished");
  // The probe reads only the file; the load needs the clip.
  EXPECT_EQ(format_->Open(file.c_str()), S_OK);
  ComPtr<IPixvertImage> image;
  EXPECT_EQ(format_->Load4(file.c_str(), PF_YUV422, image.put(), nullptr), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  ComPtr<IPixvertImage> picture = lined_picture(720, 486, PF_YUV422);
  ASSERT_EQ(format_->Save4(file.c_str(), picture.get(), 0), S_OK);
  std::string displayName;
  ASSERT_EQ(device.ReadProperties(file.c_str(), &displayName), S_OK);
  // Only the prefix is fixed, because the rest is a time stamp. The save has also rewritten the
  // file, which named "Vanished" before and now names the new clip.
  EXPECT_EQ(displayName.rfind("Sunrise_", 0), 0u) << displayName;
  EXPECT_TRUE(fs::exists(deck() / displayName / "frame000000.raw"));
}

TEST_F(ClipFormatTest, SavesScaleToTheFrameInTheStandardsLayout) {
  // Width, height and format describe the picture handed to the save; stored and lines describe
  // what the clip on the device must hold.
  struct Case {
    const char* name;
    const char* standard;
    LONG width, height;
    DWORD format;
    DWORD stored;
    LONG lines;
  };
  const Case cases[] = {
      {"Vga", "ntsc", 640, 480, PF_RGB24, PF_YUV422, 486},
      // Only one side matching is no frame either: it is scaled too.
      {"Letterbox", "ntsc", 720, 300, PF_RGB24, PF_YUV422, 486},
      // PAL frames keep PAL's field order.
      {"Europe", "pal", 720, 576, PF_RGB24, PF_YUV422_F1, 576},
      {"Keyed", "ntsc", 720, 486, PF_YUVA4224, PF_YUVA4224, 486},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the translator is made, so that each case gets a fresh translator that has seen
    // only its own standard.
    setenv("NORV_VIDEO_STANDARD", c.standard, 1);
    ComPtr<IPixvertFormat4> format = make_format();
    // No clip has this name, so the save makes one named after the file. That name is free on the
    // emptied device, so it carries no stamp and the folder is simply the case's name.
    const std::string file = clip_file(std::string(c.name) + ".lcp", "Nothing yet");
    ASSERT_EQ(format->Open(file.c_str()), S_OK);
    ComPtr<IPixvertImage> picture = lined_picture(c.width, c.height, c.format);
    ASSERT_EQ(format->Save4(file.c_str(), picture.get(), 0), S_OK);
    const std::string ini = clip_ini(c.name);
    EXPECT_NE(ini.find("Format=" + std::to_string(c.stored)), std::string::npos) << ini;
    // The size proves the scaling: 640 by 480 in RGB is stored as 720 * 486 * 2 = 699840 bytes,
    // the PAL case as 829440, and the one with alpha, at three bytes a pixel, as 1049760.
    EXPECT_EQ(fs::file_size(deck() / c.name / "frame000000.raw"),
              720u * static_cast<std::size_t>(c.lines) * (c.stored == PF_YUVA4224 ? 3 : 2));

    // Loaded back, the translator takes the clip's standard.
    ComPtr<IPixvertFormat4> reader = make_format();
    ComPtr<IPixvertImage> loaded;
    ASSERT_EQ(reader->Load4(file.c_str(), PF_RGB24, loaded.put(), nullptr), S_OK);
    EXPECT_EQ(t::TranslatorFixture::bitmap(loaded).header->biHeight, c.lines);
    LONG standard = 0, rate = 0, scale = 0;
    EXPECT_EQ(reader->GetCompression(&standard), S_OK);
    // The compression value carries the standard here: 2 for 576 lines, 1 for 486.
    EXPECT_EQ(standard, c.lines == 576 ? 2 : 1);
    reader->GetFrameRate(file.c_str(), &rate, &scale);
    // The rate is a fraction over scale. NTSC is given as the whole number 30 over 1, not as 30000
    // over 1001.
    EXPECT_EQ(rate, c.lines == 576 ? 25 : 30);
    EXPECT_EQ(scale, 1);
  }
}

}  // namespace
