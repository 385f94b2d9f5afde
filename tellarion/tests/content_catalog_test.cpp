// The package catalogs: the suite's content list, sorting files into package kinds, the file
// table with its estimates, the package directory reader and the player version rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "catalog/content_catalog.h"
#include "catalog/nzip_directory.h"
#include "catalog/path_text.h"
#include "catalog/player_footer.h"
#include "catalog/player_package.h"
#include "norv/test_support.h"
#include "sound_fixtures.h"
#include "tellarion/show_object.h"
#include "test_host.h"
#include "win/file.h"

namespace {

using namespace tellarion::catalog;
using tellarion::test::Bytes;

// Windows text for a host folder: drive C: is the root.
std::string windows(const std::filesystem::path& host) {
  // Expects an absolute host path: "/tmp/a" becomes "C:\tmp\a". A relative one would come out as
  // "C:a", which has no root folder after the drive.
  std::string text = "C:" + host.string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

// gtest builds a new fixture for each test. `folder_` is set by its initializer before SetUp runs,
// so the list below is written into a fresh folder and closed before the test body makes its
// catalog.
class ContentCatalogTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_ / "program");
    std::ofstream list(folder_ / "program" / "Contents.dat", std::ios::binary);
    // Opened as binary so that the mix of line ends reaches the disk as written: CR LF, a bare LF
    // and one blank line. The reader has to take both line ends and drop the blank line. The last
    // line is longer than the reader takes in one piece.
    list << "Effects\\Wipe.rjv\r\n\r\nMusic\\Theme.wav\nPictures\\a.jpg\r\nSounds\\Bell.wav\n"
         << std::string(1200, 'x') << "\n";
  }
  // The catalog is given its program folder with the closing backslash, and finds Contents.dat
  // there.
  std::string program() const { return windows(folder_ / "program") + "\\"; }
  // Takes the name with Windows separators and writes `bytes` filler characters under the
  // fixture's folder. The stream is a temporary, closed at the end of its statement, so the full
  // size is on disk before a test lets the catalog measure the file.
  std::string file(std::string relative, std::size_t bytes = 10) {
    for (char& c : relative) {
      if (c == '\\') c = '/';
    }
    const auto path = folder_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'z');
    return windows(path);
  }
  std::filesystem::path folder_ = norv::test::fresh_dir("catalog");
};

TEST_F(ContentCatalogTest, ContentListFindsTheSuitesFilesByTheirPlaceUnderTheContentRoot) {
  ContentCatalog catalog(program());
  // Four names and the two pieces of the long line make six; the blank line adds none. The pieces
  // are 998 and 202 characters, together the 1200 written, so nothing of the line is lost at the
  // cut.
  ASSERT_EQ(catalog.contents().size(), 6u);  // the long line comes in two pieces
  EXPECT_EQ(catalog.contents()[4].size(), 998u);
  EXPECT_EQ(catalog.contents()[5].size(), 202u);
  // What counts is the part below the content root, without regard to case or drive. A bare
  // relative name matches as it stands. The same file name elsewhere (Photos) does not match, nor
  // does a file under the content root that the list lacks.
  EXPECT_TRUE(catalog.IsShippedContent("C:\\Norv\\Content\\Pictures\\a.jpg"));
  EXPECT_TRUE(catalog.IsShippedContent("d:\\NORV\\content\\SOUNDS\\bell.WAV"));
  EXPECT_TRUE(catalog.IsShippedContent("Music\\Theme.wav"));
  EXPECT_FALSE(catalog.IsShippedContent("D:\\Photos\\a.jpg"));
  EXPECT_FALSE(catalog.IsShippedContent("C:\\Norv\\Content\\Pictures\\b.jpg"));

  // A missing list is not an error: the catalog is simply empty and no file counts as the suite's,
  // not even one under the content root.
  ContentCatalog without(windows(folder_) + "\\nowhere\\");
  EXPECT_TRUE(without.contents().empty());
  EXPECT_FALSE(without.IsShippedContent("C:\\Norv\\Content\\Pictures\\a.jpg"));
}

TEST_F(ContentCatalogTest, ClassifiesByExtensionFolderAndCatalog) {
  ContentCatalog catalog(program());
  struct Case {
    std::string path;
    std::uint32_t kind;
    std::string cut;
  };
  // An empty `cut` means the path must come back unchanged. The tag after the comma picks the
  // library kind in either case and is cut off even when it is unknown (XYZ). A .wav is sorted by
  // its folder, and a dot in a folder name (x.y) does not count as an extension.
  const Case cases[] = {
      {"C:\\Sys\\lib.dll,SYS", kKindSystemLibrary, "C:\\Sys\\lib.dll"},
      {"C:\\Sys\\lib.DLL,shr", kKindSharedLibrary, "C:\\Sys\\lib.DLL"},
      {"C:\\Sys\\lib.dll,PRF", kKindProgramLibrary, "C:\\Sys\\lib.dll"},
      {"C:\\Sys\\lib.dll,XYZ", kKindOther, "C:\\Sys\\lib.dll"},
      {"C:\\Sys\\lib.dll", kKindOther, "C:\\Sys\\lib.dll"},
      {"C:\\a\\setup.EXE", kKindProgram, ""},
      {"C:\\a\\drv.vxd", kKindProgram, ""},
      {"C:\\a\\show.tlv", kKindShow, ""},
      {"C:\\a\\show.shw", kKindShow, ""},
      {"C:\\Music\\a.wav", kKindMusic, ""},
      {"C:\\Sounds\\a.wav", kKindSound, ""},
      {"C:\\Norv\\Content\\Sounds\\Bell.wav", kKindShippedSound, ""},
      {"C:\\Norv\\Content\\Music\\Theme.wav", kKindShippedMusic, ""},
      {"C:\\x\\fade.FDE", kKindContainer, ""},
      {"C:\\Norv\\Content\\Effects\\Wipe.rjv", kKindShippedContainer, ""},
      {"C:\\x\\noextension", kKindOther, ""},
      {"C:\\x\\dot.", kKindOther, ""},
      {"C:\\x.y\\plain", kKindOther, ""},
      {"C:\\x\\picture.png", kKindOther, ""},  // no picture library in this table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // ClassifyPackageFile cuts the tag from the string it is given, so it works on a copy, and the
    // copy is checked afterwards.
    std::string path = c.path;
    EXPECT_EQ(catalog.ClassifyPackageFile(path), c.kind);
    EXPECT_EQ(path, c.cut.empty() ? c.path : c.cut);
  }
}

TEST_F(ContentCatalogTest, AddFileFillsTheTableWithinItsCapacity) {
  ContentCatalog catalog(program());
  const std::string show = file("Shows\\My show.tlv", 100);
  file("Shows\\Sounds\\a.wav", 400);
  file("Shows\\Music\\m.wav", 300);
  file("Shows\\lib.dll", 50);
  file("Shows\\notes.txt", 20);
  file("Pics\\A.txt", 7);
  // Room for five entries. The calls below offer more than that, so the last one meets a full
  // table.
  catalog.ResetTable(show, 5, nullptr, false);
  // The result does not tell whether an entry was made: duplicates, missing files, empty names and
  // files past the capacity also give true. The proof is in used_count() and the entries below.
  // The second argument lets a show in; the third ends up as the entry's fit_to_screen.
  EXPECT_TRUE(catalog.AddFile("Sounds\\a.wav", false, false, 100, 100));
  EXPECT_TRUE(catalog.AddFile("Sounds\\a.wav", false, false, 100, 100));  // already there
  EXPECT_TRUE(catalog.AddFile("missing.wav", false, false, 100, 100));
  EXPECT_TRUE(catalog.AddFile("", false, false, 100, 100));
  EXPECT_TRUE(catalog.AddFile("My show.tlv", false, false, 100, 100));  // shows only when allowed
  EXPECT_TRUE(catalog.AddFile("C:\\Norv\\Content\\Sounds\\Bell.wav", false, false, 100, 100));  // suite content left out
  EXPECT_TRUE(catalog.AddFile(".\\Music\\m.wav", false, false, 100, 100));
  EXPECT_TRUE(catalog.AddFile("lib.dll,SYS", false, false, 100, 100));
  EXPECT_TRUE(catalog.AddFile("My show.tlv", true, false, 100, 100));
  EXPECT_TRUE(catalog.AddFile("..\\Pics\\A.txt", false, true, 100, 100));
  EXPECT_TRUE(catalog.AddFile("notes.txt", false, false, 100, 100));  // past the capacity
  ASSERT_EQ(catalog.used_count(), 5u);
  struct Expected {
    const char* package_name;
    std::uint32_t kind, size;
  };
  // Sounds and music are estimated at three quarters of their size here, 400 giving 300 and 300
  // giving 225; the other kinds count in full. Files below the show's folder keep their relative
  // place in the package, while A.txt, which lies outside it, keeps its bare name. The library's
  // tag is gone from its name.
  const Expected expected[] = {{"\\Sounds\\a.wav", kKindSound, 400 * 3 / 4},
                               {"\\Music\\m.wav", kKindMusic, 300 * 3 / 4},
                               {"\\lib.dll", kKindSystemLibrary, 50},
                               {"\\My show.tlv", kKindShow, 100},
                               {"\\A.txt", kKindOther, 7}};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const PackageEntry* entry = catalog.GetEntry(i);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->package_name, expected[i].package_name);
    EXPECT_EQ(entry->kind, expected[i].kind);
    EXPECT_EQ(entry->compressed_size, expected[i].size);
  }
  EXPECT_EQ(catalog.GetEntry(4)->source_path, windows(folder_) + "\\Pics\\A.txt");
  EXPECT_TRUE(catalog.GetEntry(4)->fit_to_screen);
  EXPECT_EQ(catalog.GetEntry(5), nullptr);
  // Skipped files must leave the totals alone: 857 bytes of source and 682 estimated come from the
  // five entries.
  EXPECT_EQ(catalog.total_source_bytes(), 400u + 300 + 50 + 100 + 7);
  EXPECT_EQ(catalog.total_estimated_bytes(), 300u + 225 + 50 + 100 + 7);
  // The entry is found by the name it was added under, tag included, though its package name has
  // lost the tag.
  EXPECT_NE(catalog.FindEntry("lib.dll,SYS"), nullptr);
  // Unpacked files share folders, where names compare without regard to case.
  EXPECT_TRUE(catalog.IsNameTaken("\\Pictures\\a.TXT", 0));
  // Entry 4 is A.txt itself, so its own name is no clash when asked for with that index.
  EXPECT_FALSE(catalog.IsNameTaken("\\A.txt", 4));
  EXPECT_FALSE(catalog.IsNameTaken("\\b.txt", 0));
}

TEST_F(ContentCatalogTest, SoundEstimatesFollowTheConvertedSize) {
  ContentCatalog catalog(program());
  // A real wave is needed here, as the estimate depends on its format: one second of 16-bit stereo
  // at 44100 frames.
  const auto data = tellarion::test::samples16(tellarion::test::sines(44100, 44100, 2, {{440, 5000}}));
  tellarion::test::write_bytes(folder_ / "s.wav", tellarion::test::pcm_wave(2, 44100, 16, data));
  catalog.ResetTable(windows(folder_) + "\\show.tlv", 1, nullptr, true);
  ASSERT_TRUE(catalog.AddFile("s.wav", false, false, 35, 100));
  // 8000 frames of 4-bit mono and the header, three quarters of it.
  EXPECT_EQ(catalog.GetEntry(0)->compressed_size, (8000u * 4 / 8 + 46) * 3 / 4);
}

TEST_F(ContentCatalogTest, PlayerRecordsChainTheirDataAndRespectTheCapacity) {
  ContentCatalog catalog(program());
  catalog.ResetTable("C:\\s.tlv", 2, nullptr, true);
  PackageEntry first, second;
  // The first record keeps its position of 77. The second one's 5 is replaced by the end of the
  // data before it, counted in compressed bytes: 77 + 60 = 137.
  first.package_name = "\\TellarionPlayer.exe", first.data_position = 77, first.size = 100, first.compressed_size = 60;
  second.package_name = "\\lib.dll", second.data_position = 5, second.size = 40, second.compressed_size = 30;
  ASSERT_TRUE(catalog.AddEntry(first));
  ASSERT_TRUE(catalog.AddEntry(second));
  // Unlike AddFile, AddEntry reports a full table with false. The refused record must not be
  // counted either: the sums stay 100 + 40 and 60 + 30.
  EXPECT_FALSE(catalog.AddEntry(second));
  EXPECT_EQ(catalog.GetEntry(0)->data_position, 77u);
  EXPECT_EQ(catalog.GetEntry(1)->data_position, 137u);
  EXPECT_EQ(catalog.player_entry_count(), 2u);
  EXPECT_EQ(catalog.player_source_bytes(), 140u);
  EXPECT_EQ(catalog.player_estimated_bytes(), 90u);
  EXPECT_EQ(catalog.total_estimated_bytes(), 90u);
}

TEST(PathTextTest, NamesAreResolvedAgainstTheShowFolder) {
  ContentCatalog catalog("C:\\nowhere\\");
  // A capacity of 0 will do, since only the show's path matters to resolving names.
  catalog.ResetTable("C:\\Shows\\Travel\\trip.tlv", 0, nullptr, true);
  struct Case {
    const char* name;
    const char* expected;
  };
  // A name with a leading backslash takes the show's drive but not its folder, a full path stays
  // as it is, and each ".." climbs one folder: two of them lead from C:\Shows\Travel to C:\.
  const Case cases[] = {
      {".\\a.jpg", "C:\\Shows\\Travel\\a.jpg"},  {"\\Pics\\a.jpg", "C:\\Pics\\a.jpg"},
      {"D:\\x\\a.jpg", "D:\\x\\a.jpg"},          {"..\\..\\a.jpg", "C:\\a.jpg"},
      {"..\\Pics\\a.jpg", "C:\\Shows\\Pics\\a.jpg"}, {"Pics\\a.jpg", "C:\\Shows\\Travel\\Pics\\a.jpg"},
  };
  for (const Case& c : cases) EXPECT_EQ(catalog.ResolveAgainstShow(c.name), c.expected) << c.name;
  EXPECT_EQ(catalog.ResolveAgainstShow(std::string(300, 'a')), "");  // too long: refused, never cut
  EXPECT_EQ(FileNameOf("C:\\a\\b.c"), "b.c");
  // The dot belongs to the folder, so there is no extension. FolderOf keeps the closing backslash,
  // so a file name can be put straight after it.
  EXPECT_EQ(ExtensionOf("C:\\a.b\\c"), "");
  EXPECT_EQ(FolderOf("C:\\a\\b.c"), "C:\\a\\");
}

// A directory as the packager writes it, from the header to the back offset.
Bytes directory_bytes(const std::vector<std::pair<std::string, std::uint32_t>>& entries, const char* magic = "NZIP",
                      std::uint32_t count_override = 0) {
  // Each entry takes 38 bytes and its name, which has a length before it and no ending zero; the
  // header takes 16. The back offset is not written here: tests that need a whole archive append
  // it themselves.
  Bytes body;
  for (const auto& [name, size] : entries) {
    tellarion::test::put32(body, 0x4000);
    tellarion::test::put32(body, std::uint32_t(-100));
    for (int i = 0; i < 8; ++i) body.push_back(std::uint8_t(i + 1));  // time
    tellarion::test::put32(body, 7), tellarion::test::put32(body, 1);  // version 1.x, 7
    tellarion::test::put16(body, std::uint16_t(name.size()));
    body.insert(body.end(), name.begin(), name.end());
    tellarion::test::put32(body, size), tellarion::test::put32(body, size / 2), tellarion::test::put32(body, 0xC0FFEE);
  }
  Bytes out(magic, magic + 4);
  tellarion::test::put32(out, std::uint32_t(-500));
  tellarion::test::put32(out, 1700000000);
  // An override of 0 stands for the true count, so a false count of zero can't be asked for.
  tellarion::test::put32(out, count_override ? count_override : std::uint32_t(entries.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TEST(NzipDirectoryTest, ParsesWhatThePackagerWritesAndRefusesTheRest) {
  NzipDirectory directory;
  const Bytes good = directory_bytes({{"\\TellarionPlayer.exe", 1000}, {"\\lib.dll", 64}});
  ASSERT_EQ(ParseNzipDirectory(good, &directory), S_OK);
  ASSERT_EQ(directory.entries.size(), 2u);
  EXPECT_EQ(directory.header.data_start, -500);
  EXPECT_EQ(directory.entries[0].package_name, "\\TellarionPlayer.exe");
  // The low half of the version is stored first: 7, then 1.
  EXPECT_EQ(directory.entries[0].version, (std::uint64_t{1} << 32) | 7);
  EXPECT_EQ(directory.entries[0].time.dwLowDateTime, 0x04030201u);
  EXPECT_EQ(directory.entries[1].size, 64u);
  EXPECT_EQ(directory.entries[1].compressed_size, 32u);
  EXPECT_EQ(directory.entries[1].checksum, 0xC0FFEEu);
  EXPECT_EQ(std::int32_t(directory.entries[1].data_position), -100);

  // One byte less cuts into the last checksum and one byte more is left unread. Both must fail, so
  // the entries have to fill the bytes exactly.
  Bytes cut = good;
  cut.pop_back();
  Bytes extra = good;
  extra.push_back(0);
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case bad[] = {
      {"wrong magic", directory_bytes({{"\\a", 1}}, "NZIQ")},
      {"count beyond the bytes", directory_bytes({{"\\a", 1}}, "NZIP", 0x10000000)},
      {"name of 260 characters", directory_bytes({{"\\" + std::string(259, 'n'), 1}})},
      {"cut short", cut},
      {"bytes left over", extra},
      {"no header", Bytes{'N', 'Z'}},
  };
  for (const Case& c : bad) {
    EXPECT_EQ(ParseNzipDirectory(c.bytes, &directory), E_FAIL) << c.name;
    // `directory` still holds the two entries of the good parse when the first bad case runs, so a
    // failed parse has to clear them.
    EXPECT_TRUE(directory.entries.empty()) << c.name;
  }
  // The longest name accepted: the backslash and 258 letters make 259 characters, one less than
  // the refused case above.
  EXPECT_EQ(ParseNzipDirectory(directory_bytes({{"\\" + std::string(258, 'n'), 1}}), &directory), S_OK);
}

TEST(NzipDirectoryTest, PlayerArchiveIsFoundThroughItsBackOffset) {
  const auto folder = norv::test::fresh_dir("player");
  const Bytes directory = directory_bytes({{"\\TellarionPlayer.exe", 1000}});
  auto write = [&](const char* name, std::int32_t back) {
    // 300 bytes of something else, the directory, and its offset back from the end.
    Bytes file(300 + directory.size(), 0x78);
    std::copy(directory.begin(), directory.end(), file.begin() + 300);
    tellarion::test::put32(file, std::uint32_t(back));
    return tellarion::test::write_bytes(folder / name, file);
  };
  // The offset counts its own four bytes. With this one entry the directory takes 74 bytes, so the
  // file is 300 + 74 + 4 = 378 long, and 78 back from its end is 300, where the directory starts.
  const std::int32_t size = std::int32_t(directory.size() + 4);
  PlayerPackage player(write("Player.dat", -size));
  // No ReadDirectory call comes first: asking for an entry loads the directory, as loaded() then
  // shows.
  const PackageEntry* entry = player.GetPlayerEntry(0);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->package_name, "\\TellarionPlayer.exe");
  EXPECT_TRUE(player.loaded());
  EXPECT_EQ(player.GetPlayerEntry(1), nullptr);
  // A positive offset points past the end, -100000 before the start of the file, and -size + 3
  // into the directory, three bytes after its magic.
  for (const auto& [name, back] : {std::pair{"forward.dat", size}, std::pair{"beyond.dat", -100000},
                                   std::pair{"inside.dat", -size + 3}}) {
    player.SetPath(write(name, back));
    EXPECT_FALSE(player.ReadDirectory()) << name;
    // The entry read from the good archive must be gone after SetPath and a failed read.
    EXPECT_EQ(player.GetPlayerEntry(0), nullptr) << name;
  }
  player.SetPath((folder / "missing.dat").string());
  EXPECT_FALSE(player.ReadDirectory());
}

TEST(PlayerVersionTest, RebuildsOnlyForANewerInstalledPlayer) {
  struct Case {
    std::uint64_t installed, archived;
    bool rebuild;
  };
  // An installed version of 0 does not lead to a rebuild, while an archived 0 does once the
  // installed player has a version. The upper half weighs more: 2 and 1 beats 1 and 9.
  const Case cases[] = {{0, 0, false}, {0, 5, false}, {5, 0, true}, {(2ull << 32) | 1, (1ull << 32) | 9, true},
                        {(1ull << 32) | 9, (2ull << 32) | 1, false}, {7, 7, false}, {8, 7, true}};
  for (const Case& c : cases) EXPECT_EQ(IsInstalledPlayerNewer(c.installed, c.archived), c.rebuild) << c.installed << " " << c.archived;
  // A missing file gives version 0, which the rule above takes as no reason to rebuild.
  EXPECT_EQ(GetFileVersion("C:\\no\\such.exe"), 0u);
}

TEST(PlayerArchiveTest, RebuiltWhenUnreadableAndNeverWithoutAnInstalledVersion) {
  const auto folder = norv::test::fresh_dir("player-list");
  tellarion::test::TestHostProgram program(folder);
  tellarion::TellarionShow* list = program.show();
  ASSERT_NE(list, nullptr);
  const std::string player = windows(folder / "TellarionPlayer.exe"), helper = windows(folder / "Helper.dll");
  std::ofstream(folder / "TellarionPlayer.exe") << "no version block";
  std::ofstream(folder / "Helper.dll") << "helper";
  const tellarion::ShowObject helper_item(helper.c_str()), player_item(player.c_str());
  ASSERT_TRUE(list->AppendObject(&helper_item));
  ASSERT_TRUE(list->AppendObject(&player_item));
  // An archive that can't be read is outdated even though the installed player has no version to
  // compare.
  EXPECT_TRUE(IsPlayerArchiveOutdated(windows(folder / "missing.dat"), *list));
  Bytes archive = directory_bytes({{"\\Helper.dll", 6}, {"\\TellarionPlayer.exe", 16}});
  // The size is taken before put32 appends, hence the + 4. Nothing stands before the directory
  // here, so the offset leads back to the first byte.
  tellarion::test::put32(archive, std::uint32_t(-std::int32_t(archive.size() + 4)));
  tellarion::test::write_bytes(folder / "Player.dat", archive);
  EXPECT_FALSE(IsPlayerArchiveOutdated(windows(folder / "Player.dat"), *list));  // the player has no version
  list->ClearObjects();
  ASSERT_TRUE(list->AppendObject(&helper_item));
  EXPECT_FALSE(IsPlayerArchiveOutdated(windows(folder / "Player.dat"), *list));  // no player in the list
}

TEST(PlayerFooterTest, ArchiveEntriesJoinTheTableAndTheArchiveIsCopiedWhole) {
  const auto folder = norv::test::fresh_dir("footer");
  Bytes archive(300, 0x78);
  const Bytes directory = directory_bytes({{"\\TellarionPlayer.exe", 100}, {"\\Helper.dll", 40}});
  archive.insert(archive.end(), directory.begin(), directory.end());
  tellarion::test::put32(archive, std::uint32_t(-std::int32_t(directory.size() + 4)));
  const std::string archive_path = tellarion::test::write_bytes(folder / "Player.dat", archive);
  Bytes damaged = archive;
  // Index 300 is the first byte after the filler, where the directory begins.
  damaged[300] = 'X';  // the magic
  const std::string damaged_path = tellarion::test::write_bytes(folder / "Damaged.dat", damaged);
  struct Case {
    const char* name;
    std::string archive;
    std::size_t capacity;
    bool ok;
  };
  // The capacity includes the show's own entry, added first below: 3 leaves room for both archive
  // entries, 2 for one of them.
  const Case cases[] = {{"room for both", archive_path, 3, true},
                        {"room for one: refused whole", archive_path, 2, false},
                        {"damaged magic", damaged_path, 3, false},
                        {"missing archive", (folder / "none.dat").string(), 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContentCatalog catalog("C:\\nowhere\\");
    catalog.ResetTable("C:\\s.tlv", c.capacity, nullptr, true);
    PackageEntry show;
    show.package_name = "\\s.tlv";
    ASSERT_TRUE(catalog.AddEntry(show));
    const auto package_path = folder / "package.exe";
    // CREATE_NEW fails when the file exists, and the cases share one package name.
    std::filesystem::remove(package_path);
    const HANDLE package = CreateFileA(package_path.string().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(package, INVALID_HANDLE_VALUE);
    std::int32_t data_start = 0;
    std::uint64_t source_bytes = 0;
    const HRESULT hr = AppendPlayerData(c.archive, package, catalog, &data_start, &source_bytes);
    // Closed before the checks, which open the package by its path and read its size.
    CloseHandle(package);
    if (!c.ok) {
      EXPECT_TRUE(FAILED(hr));
      // A refusal leaves no trace: the table holds just the show and nothing was written to the
      // package, even when one of the two entries would have fitted.
      EXPECT_EQ(catalog.used_count(), 1u);
      EXPECT_EQ(std::filesystem::file_size(package_path), 0u);
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(tellarion::test::read_bytes(package_path), archive);
    EXPECT_EQ(data_start, -500);
    EXPECT_EQ(source_bytes, 140u);
    ASSERT_EQ(catalog.used_count(), 3u);
    EXPECT_EQ(catalog.GetEntry(1)->package_name, "\\TellarionPlayer.exe");
    // The first archive entry has 100 bytes, which directory_bytes records as 50 compressed, so
    // the second one's data starts 50 further on. The position stored in the directory, -100 for
    // both, does not survive for the second.
    EXPECT_EQ(catalog.GetEntry(2)->data_position, catalog.GetEntry(1)->data_position + 50);
    // The show counts here too, as it came in through AddEntry.
    EXPECT_EQ(catalog.player_entry_count(), 3u);
  }
}

}  // namespace
