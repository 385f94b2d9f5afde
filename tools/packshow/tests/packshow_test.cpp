// The packager end to end: packages read back by an independent reader (Python's zlib and
// struct), the show rewritten to the packed names, the edge cases of names and files, the
// player archive, and a failed or cancelled pack that leaves the folder as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include "norv/test_support.h"
#include "pixvert/ids.h"
#include "pixvert/manager.h"
#include "sound_fixtures.h"
#include "tellarion/packager.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "test_host.h"
#include "test_paths.h"
#include "win/com.h"
#include "win/module.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tellarion::test::WinPath;

// The script that read() runs on a finished package; it unpacks the files and prints what it found
// as JSON.
const fs::path kReader = norv::test::source_dir() / "tools" / "packshow" / "tests" / "read_package.py";

std::uint32_t crc_of(const std::string& bytes) {
  // Bitwise CRC-32 (zlib's polynomial), independent of the code under test.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    // The bracket 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied without a branch. A CRC ending in 1 is shifted and XORed, one ending
    // in 0 just shifted.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Collects the paths below the folder at any depth, directories included, but not their contents.
// A test that compares two listings therefore checks the bytes of the earlier package separately.
std::set<std::string> listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) names.insert(entry.path().string());
  return names;
}

class PackshowTest : public testing::Test {
 protected:
  void SetUp() override {
    // GTEST_FAIL returns from SetUp, and gtest then skips the test body, so a machine without
    // cjpeg gets this one message instead of a string of failures about pictures.
    if (!norv::test::have_tool("cjpeg")) GTEST_FAIL() << "cjpeg (libjpeg-turbo-progs) is needed for the pictures";
    ASSERT_TRUE(fs::exists("/usr/bin/python3"));
    // TellarionShow takes this program object, so it has to exist before show() is called. The
    // empty settings path below keeps it from leaving a settings file behind.
    host_ = std::make_unique<tellarion::test::TestHostProgram>(folder_ / "host");
    host_->settings().SetPath("");
  }

  // Takes a path with forward slashes relative to show_dir_ and creates the folders on the way, so
  // callers need not prepare them. An existing file of that name is written anew.
  fs::path make(const std::string& relative, const std::string& bytes) {
    const fs::path path = show_dir_ / relative;
    fs::create_directories(path.parent_path());
    tellarion::test::WriteBytes(path, bytes);
    return path;
  }
  // A small JPEG at quality 50, which the picture reduction leaves as it is.
  fs::path jpeg(const std::string& relative, int shade) {
    std::ostringstream ppm;
    // A binary PPM of 32 by 24 pixels with three bytes each, 2304 bytes after the header. The
    // shade fills the red channel, so pictures made with different shades differ in content even
    // when their names are alike.
    ppm << "P6\n32 24\n255\n";
    for (int i = 0; i < 32 * 24; ++i) ppm << char(shade) << char(i % 251) << char((i * 7) % 253);
    // Written through make() so that the picture's own folder exists when cjpeg opens its output
    // there; Photos/a.jpg is made from Photos/a.jpg.ppm.
    const fs::path source = make(relative + ".ppm", ppm.str());
    const fs::path out = show_dir_ / relative;
    EXPECT_EQ(norv::test::run_tool({"cjpeg", "-quality", "50", "-outfile", out.string(), source.string()}), 0);
    // Leaves just the JPEG in the show folder.
    fs::remove(source);
    return out;
  }
  // Writes a show whose items are `files` (host paths, relative to the show folder), each with
  // the sound of the same index in `sounds` when there is one.
  fs::path show(const std::vector<std::string>& files, const std::map<std::size_t, std::string>& sounds = {}) {
    // The checks here are EXPECT and not ASSERT because the function returns a value. The show's
    // name is fixed, which is why the tests look for \trip.tlv in the package.
    tellarion::TellarionShow document(host_.get());
    const fs::path path = show_dir_ / "trip.tlv";
    EXPECT_TRUE(document.SetShowFileName(WinPath(path).c_str()));
    for (const std::string& file : files) EXPECT_TRUE(document.AppendFile(WinPath(show_dir_ / file).c_str()));
    for (const auto& [index, sound] : sounds) {
      // The sound is stored relative to the show, as the document itself works it out. The index
      // is the position in files, so it must be less than the number of files appended.
      std::string relative;
      document.MakeRelativePath(WinPath(show_dir_ / sound).c_str(), &relative);
      document.GetObject(int(index))->sound_file = relative;
    }
    EXPECT_TRUE(document.WriteShowFile());
    return path;
  }
  // Returns the reader's report and, as a side effect, leaves the unpacked files in out. The
  // script's output is shown when it fails; output that is not JSON makes json::parse throw, which
  // fails the test.
  json read(const fs::path& package, const fs::path& out) {
    std::string text;
    EXPECT_EQ(norv::test::run_tool({"/usr/bin/python3", kReader.string(), package.string(), out.string()}, &text), 0)
        << text;
    return json::parse(text);
  }
  // Returns the tool's exit status: 0 written, 1 wrong arguments, 2 packaging failed. The
  // program's path goes in front of the arguments given.
  int packshow(const std::vector<std::string>& arguments, std::string* output = nullptr) {
    std::vector<std::string> argv = {(norv::test::bin_dir() / "packshow").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return norv::test::run_tool(argv, output);
  }

  // Declared before show_dir_, whose initializer uses it, since members are initialized in the
  // order of declaration. fresh_dir gives the test its own starting folder.
  fs::path folder_ = norv::test::fresh_dir("packshow");
  std::unique_ptr<tellarion::test::TestHostProgram> host_;
  // Not constant: a test may point it elsewhere, but must do so before it calls make(), jpeg() or
  // show().
  fs::path show_dir_ = folder_ / "show";
};

TEST_F(PackshowTest, PackageHoldsEveryFileOfTheShowAndTheRewrittenShowFindsThemAll) {
  // Two pictures with the same file name in different folders, which land in one folder of the
  // package; the second must become a(1).jpg.
  jpeg("Photos/a.jpg", 10);
  jpeg("Other/a.jpg", 200);
  const tellarion::test::Bytes wave = tellarion::test::pcm_wave(
      1, 8000, 16, tellarion::test::samples16(tellarion::test::sines(8000, 800, 1, {{440, 9000}})));
  make("Sounds/bell.wav", std::string(wave.begin(), wave.end()));
  make("Effects/wipe.rjv", std::string(3000, 'w'));
  make("blue.clr", "colour 0 0 255\n");
  // An empty file has to travel as an entry of size 0 and not be dropped.
  make("empty.fde", "");
  const fs::path show_path = show({"Photos/a.jpg", "Other/a.jpg", "Effects/wipe.rjv", "blue.clr", "empty.fde"},
                                  {{0, "Sounds/bell.wav"}});
  const fs::path package = folder_ / "trip.exe";
  std::string output;
  // Quality 100 is used for pictures and sounds alike, and the sources are compared byte for byte
  // below, so nothing may be re-encoded on the way.
  ASSERT_EQ(packshow({show_path.string(), package.string(), "--quality", "100", "--no-stub"}, &output), 0) << output;
  EXPECT_NE(output.find("progress"), std::string::npos);

  const fs::path out = folder_ / "unpacked";
  const json package_json = read(package, out);
  EXPECT_EQ(package_json["stub"], 0);
  // Maps the packed name to its source and expected flags. The flags go with the folder: 16 under
  // \Pictures, 2 under \Sounds and 8 under \Effects, where the .clr and .fde files go as well.
  const std::map<std::string, std::pair<std::string, std::uint32_t>> expected = {
      {"\\Pictures\\a.jpg", {"Photos/a.jpg", 16}},     {"\\Sounds\\bell.wav", {"Sounds/bell.wav", 2}},
      {"\\Pictures\\a(1).jpg", {"Other/a.jpg", 16}},   {"\\Effects\\wipe.rjv", {"Effects/wipe.rjv", 8}},
      {"\\Effects\\blue.clr", {"blue.clr", 8}},        {"\\Effects\\empty.fde", {"empty.fde", 8}},
  };
  const json& entries = package_json["entries"];
  // The one entry more is the rewritten show. It comes last, so the loop stops short of it: its
  // text is changed on packing and cannot match the source.
  ASSERT_EQ(entries.size(), expected.size() + 1);
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
    const std::string name = entries[i]["name"];
    SCOPED_TRACE(name);
    ASSERT_TRUE(expected.count(name));
    const std::string source = tellarion::test::ReadBytes(show_dir_ / expected.at(name).first);
    EXPECT_EQ(entries[i]["flags"], expected.at(name).second);
    EXPECT_EQ(entries[i]["size"], source.size());
    EXPECT_EQ(entries[i]["crc"], crc_of(source));
  }
  EXPECT_EQ(entries.back()["name"], "\\trip.tlv");
  EXPECT_EQ(entries.back()["flags"], 1);

  // Every file name of the rewritten show names a file that was unpacked beside it.
  std::istringstream lines(tellarion::test::ReadBytes(out / "trip.tlv"));
  // A set, so that two items sent to the same packed file would show up as too few names in the
  // count at the end.
  std::set<std::string> named;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // rfind with position 0 is a test for a prefix. Both keys are needed, because a line that
    // begins with SoundFilename= does not begin with Filename=.
    if (line.rfind("Filename=", 0) != 0 && line.rfind("SoundFilename=", 0) != 0) continue;
    std::string value = line.substr(line.find('=') + 1);
    // Names must be relative to the unpacked show, so that it works in whatever folder it is
    // opened from.
    ASSERT_EQ(value.rfind(".\\", 0), 0u) << line;
    named.insert(value);
    for (char& c : value)
      if (c == '\\') c = '/';
    EXPECT_TRUE(fs::exists(out / value)) << line;
  }
  // Five items and one sound make six different names, as many as there are files in the table.
  EXPECT_EQ(named.size(), expected.size());
  EXPECT_TRUE(named.count(".\\Pictures\\a(1).jpg"));
}

// The values of the lines that begin with `key` and "=" (as "Filename=" or "AuxSource1="), in order.
std::vector<std::string> values_of(const std::string& text, const std::string& key) {
  std::vector<std::string> values;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // getline strips the line feed but leaves the carriage return of a CRLF line, which would
    // otherwise end up in the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The key has to start the line, so asking for Filename does not pick up SoundFilename= lines.
    // For Filename=.\Pictures\a.jpg the value is .\Pictures\a.jpg.
    if (line.rfind(key + "=", 0) == 0) values.push_back(line.substr(key.size() + 1));
  }
  return values;
}

// A name from a show or description (backslashes, a leading ".\") as a path below `folder`.
fs::path unpacked_at(const fs::path& folder, std::string name) {
  if (name.rfind(".\\", 0) == 0) name.erase(0, 2);
  for (char& c : name)
    if (c == '\\') c = '/';
  return folder / name;
}

// Pictures whose names differ only in case are files of their own: each item of the unpacked
// show names the file that was its own, byte for byte.
TEST_F(PackshowTest, NamesThatDifferOnlyInCaseKeepTheirOwnFiles) {
  // The last case has three names in one folder that differ just in case, so these sources need a
  // host file system that tells case apart.
  const std::vector<std::vector<std::string>> cases = {
      {"A/a.jpg", "B/a.jpg", "B/A.JPG"},
      {"x/Pic.jpg", "y/pic.JPG", "y/Pic.jpg"},
      {"one/a.jpg", "one/A.jpg", "one/a.JPG", "two/A.JPG"},
  };
  int run = 0;
  for (const auto& names : cases) {
    SCOPED_TRACE(names.front());
    // Clears the pictures of the case before, so that a wrong name cannot find a leftover file.
    fs::remove_all(show_dir_);
    int shade = 20;
    // Shades run 70, 120, 170, 220: each picture of a case differs from the others, so an item
    // that got its neighbour's file is noticed, and the values still fit a byte.
    for (const std::string& name : names) jpeg(name, shade += 50);
    const fs::path show_path = show(names);
    const fs::path package = folder_ / ("case" + std::to_string(run) + ".exe");
    // The counter moves on here, after the package took its name, so both share a number:
    // case0.exe unpacks into case0.
    const fs::path out = folder_ / ("case" + std::to_string(run++));
    std::string output;
    ASSERT_EQ(packshow({show_path.string(), package.string(), "--quality", "100", "--no-stub"}, &output), 0) << output;
    // One entry for each picture and one for the show; a smaller count would mean that two names
    // were taken for the same file.
    EXPECT_EQ(read(package, out)["entries"].size(), names.size() + 1);
    const std::vector<std::string> files = values_of(tellarion::test::ReadBytes(out / "trip.tlv"), "Filename");
    ASSERT_EQ(files.size(), names.size());
    // Filename lines stand in item order, so the i-th line belongs to the i-th picture.
    for (std::size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(tellarion::test::ReadBytes(unpacked_at(out, files[i])), tellarion::test::ReadBytes(show_dir_ / names[i]))
          << names[i] << " is unpacked as " << files[i];
  }
}

// Effects and effect descriptions travel too, with the pictures the descriptions name, and the
// unpacked show and descriptions name each of them where the package put it.
TEST_F(PackshowTest, EffectsDescriptionsAndTheirPicturesAreNamedWhereThePackagePutsThem) {
  jpeg("Pictures/a.jpg", 10);
  jpeg("Pictures/b.jpg", 90);
  jpeg("Pictures/star.jpg", 160);
  // The two effects differ in letter and length, so one cannot pass for the other when the bytes
  // are compared.
  make("Effects/wipe.nfx", std::string(900, 'w'));
  make("Effects/through.nfx", std::string(700, 't'));
  make("Effects/sunset.clr", "Red=250\r\nGreen=120\r\nBlue=40\r\n");
  // Names of a description are its own folder's first.
  make("Effects/star.dve",
       "EffectFilename=through.nfx\r\nAuxSource1=..\\Pictures\\star.jpg\r\nAuxSource2=sunset.clr\r\nSpeed=2\r\n");
  // a.jpg is listed twice, first and last. The unpacked show must still have five Filename lines,
  // and both of these must lead to the same picture.
  const std::vector<std::string> items = {"Pictures/a.jpg", "Effects/wipe.nfx", "Pictures/b.jpg", "Effects/star.dve",
                                          "Pictures/a.jpg"};
  const fs::path show_path = show(items);
  const fs::path package = folder_ / "effects.exe";
  std::string output;
  ASSERT_EQ(packshow({show_path.string(), package.string(), "--quality", "100", "--no-stub"}, &output), 0) << output;
  const fs::path out = folder_ / "effects";
  read(package, out);

  const std::string shown = tellarion::test::ReadBytes(out / "trip.tlv");
  const std::vector<std::string> files = values_of(shown, "Filename");
  ASSERT_EQ(files.size(), items.size()) << shown;
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i]);
    // The description's bytes change because the names in it are rewritten, so it cannot equal its
    // source.
    if (i == 3) continue;  // the description is rewritten, below
    EXPECT_EQ(tellarion::test::ReadBytes(unpacked_at(out, files[i])), tellarion::test::ReadBytes(show_dir_ / items[i]));
  }
  const std::string description = tellarion::test::ReadBytes(unpacked_at(out, files[3]));
  // Names in a description count from the folder it was unpacked into and not from the show's, so
  // they are looked up from here.
  const fs::path beside = unpacked_at(out, files[3]).parent_path();
  const std::vector<std::pair<std::string, std::string>> named = {
      {"EffectFilename", "Effects/through.nfx"}, {"AuxSource1", "Pictures/star.jpg"}, {"AuxSource2", "Effects/sunset.clr"}};
  for (const auto& [key, source] : named) {
    SCOPED_TRACE(key);
    const std::vector<std::string> value = values_of(description, key);
    // Exactly one line for each key: the old name must be replaced, not joined by a second line.
    ASSERT_EQ(value.size(), 1u) << description;
    EXPECT_EQ(tellarion::test::ReadBytes(unpacked_at(beside, value[0])), tellarion::test::ReadBytes(show_dir_ / source));
  }
  // A line that names no file has to come through unchanged, its CRLF included.
  EXPECT_NE(description.find("Speed=2\r\n"), std::string::npos) << description;
}

// A description of a content tree names its effect and pictures from the tree's root, as the
// suite's own descriptions do ("Effects\\wipe.nfx" from "Effects\\star.dve"). Packed from an
// unrelated folder, with no content root recorded anywhere, the package still carries each of
// them and the unpacked description names them beside itself. A description whose files are
// gone packs with the warning of missing files.
TEST_F(PackshowTest, DescriptionsOfAContentTreeTravelWithTheFilesTheyNameFromItsRoot) {
  // The second case holds the traps: Effects\Deeper\through.nfx shares its file name with
  // Effects\through.nfx, and the bare star.jpg exists in both Pictures and Effects, where the one
  // beside the description must win. The third names a file that is not made.
  const struct {
    const char* description;  // the description's lines; its files are made below
    std::vector<std::pair<std::string, std::string>> named;  // key, file below the tree
    bool warns;
  } cases[] = {
      {"EffectFilename=Effects\\through.nfx\r\nAuxSource1=Pictures\\star.jpg\r\n",
       {{"EffectFilename", "Effects/through.nfx"}, {"AuxSource1", "Pictures/star.jpg"}},
       false},
      {"AuxSource1=Colours\\sunset.clr\r\nEffectFilename=Effects\\Deeper\\through.nfx\r\nAuxSource2=star.jpg\r\n",
       {{"EffectFilename", "Effects/Deeper/through.nfx"}, {"AuxSource1", "Colours/sunset.clr"},
        {"AuxSource2", "Effects/star.jpg"}},
       false},
      {"EffectFilename=Effects\\gone.nfx\r\n", {}, true},
  };
  // The tool is started from here, so that the current folder cannot help it find the names that
  // count from the tree's root.
  const fs::path unrelated = folder_ / "unrelated";
  fs::create_directories(unrelated);
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    fs::remove_all(show_dir_);
    jpeg("Pictures/a.jpg", 30);
    jpeg("Pictures/star.jpg", 160);
    // Has another shade than Pictures/star.jpg, so that comparing bytes tells which of the two was
    // packed.
    jpeg("Effects/star.jpg", 200);
    make("Effects/through.nfx", std::string(700, 't'));
    make("Effects/Deeper/through.nfx", std::string(500, 'd'));
    make("Colours/sunset.clr", "Red=250\r\nGreen=120\r\nBlue=40\r\n");
    make("Effects/star.dve", c.description);
    const fs::path show_path = show({"Pictures/a.jpg", "Effects/star.dve", "Pictures/a.jpg"});
    const fs::path package = folder_ / ("tree" + std::to_string(run) + ".exe");
    const fs::path out = folder_ / ("tree" + std::to_string(run++));
    std::string output;
    // env -C changes the current folder for the tool alone and leaves that of the test process as
    // it was.
    ASSERT_EQ(norv::test::run_tool({"env", "-C", unrelated.string(), (norv::test::bin_dir() / "packshow").string(),
                                    show_path.string(), package.string(), "--quality", "100", "--no-stub"},
                                   &output),
              0)
        << output;
    // Compared as two truth values, so the check works both ways: the warning must appear when the
    // files are gone and must be absent when they were found. The exit status is 0 in either case.
    EXPECT_EQ(output.find("warning 0x68110003") != std::string::npos, c.warns) << output;
    read(package, out);
    const std::vector<std::string> files = values_of(tellarion::test::ReadBytes(out / "trip.tlv"), "Filename");
    ASSERT_EQ(files.size(), 3u);
    const fs::path description = unpacked_at(out, files[1]);
    const std::string text = tellarion::test::ReadBytes(description);
    // Does not run for the case with missing files, whose list is empty; there the exit status,
    // the warning and the three items are what is checked.
    for (const auto& [key, source] : c.named) {
      SCOPED_TRACE(key);
      const std::vector<std::string> value = values_of(text, key);
      ASSERT_EQ(value.size(), 1u) << text;
      // Folding the path turns out/Effects/../Pictures/star.jpg into out/Pictures/star.jpg, so the
      // prefix check below can tell whether the name stays within the unpacked folder. The slash
      // added there keeps a sibling such as tree10 from passing for tree1.
      const fs::path unpacked = unpacked_at(description.parent_path(), value[0]).lexically_normal();
      EXPECT_EQ(unpacked.string().rfind(out.string() + "/", 0), 0u) << unpacked;
      EXPECT_EQ(tellarion::test::ReadBytes(unpacked), tellarion::test::ReadBytes(show_dir_ / source));
    }
  }
}

// Runs without --no-stub, so the package starts with the real opener, and the unpacking is done by
// the package itself instead of the Python reader.
TEST_F(PackshowTest, TheOpenerAtTheHeadOfThePackageUnpacksItByteForByte) {
  jpeg("Photos/a.jpg", 40);
  jpeg("Other/a.jpg", 80);
  make("Effects/wipe.rjv", std::string(70000, 'w'));
  make("empty.clr", "");
  const fs::path show_path = show({"Photos/a.jpg", "Other/a.jpg", "Effects/wipe.rjv", "empty.clr"});
  const fs::path package = folder_ / "trip.exe";
  std::string output;
  ASSERT_EQ(packshow({show_path.string(), package.string(), "--quality", "100"}, &output), 0) << output;
  // The literal is split because a hex escape takes in each hex digit that follows: in one piece,
  // the E of ELF would become part of the escape.
  EXPECT_EQ(tellarion::test::ReadBytes(package).substr(0, 4), "\x7f" "ELF");  // the opener leads
  // The package is about to be run as a program, so its owner needs the right to execute it.
  fs::permissions(package, fs::perms::owner_exec, fs::perm_options::add);
  const fs::path out = folder_ / "opened", temp = folder_ / "installer";
  // The package runs as the opener; without a player installed here it says so after unpacking.
  output.clear();
  // The package is both the program and its own --unpack argument.
  const int opened = norv::test::run_tool(
      {package.string(), "--unpack", package.string(), "--to", out.string(), "--temp", temp.string()}, &output);
  // A failing status is accepted if the output speaks of the player, as one may not be installed
  // on the test machine. The files are compared in either case, so unpacking must have worked.
  EXPECT_TRUE(opened == 0 || output.find("Player installed") != std::string::npos) << output;
  // Unpacked path first, source second. The empty .clr from the show folder's top is expected
  // under Effects.
  const std::map<std::string, std::string> expected = {
      {"Pictures/a.jpg", "Photos/a.jpg"}, {"Pictures/a(1).jpg", "Other/a.jpg"},
      {"Effects/wipe.rjv", "Effects/wipe.rjv"}, {"Effects/empty.clr", "empty.clr"}};
  for (const auto& [unpacked, source] : expected) {
    SCOPED_TRACE(unpacked);
    EXPECT_EQ(tellarion::test::ReadBytes(out / unpacked), tellarion::test::ReadBytes(show_dir_ / source));
  }
  EXPECT_NE(tellarion::test::ReadBytes(out / "trip.tlv").find("Filename=.\\Pictures\\a(1).jpg"), std::string::npos);
}

TEST_F(PackshowTest, ShowWhoseFilesAreAllMissingGoesAloneWithAWarning) {
  jpeg("gone.jpg", 1);
  make("gone.rjv", "x");
  // Written while the files still exist and before they are removed, so the show lists two items
  // that are gone by the time it is packed.
  const fs::path show_path = show({"gone.jpg", "gone.rjv"});
  fs::remove(show_dir_ / "gone.jpg");
  fs::remove(show_dir_ / "gone.rjv");
  const fs::path package = folder_ / "alone.exe";
  std::string output;
  ASSERT_EQ(packshow({show_path.string(), package.string(), "--no-stub"}, &output), 0) << output;
  EXPECT_NE(output.find("warning 0x68110003"), std::string::npos) << output;
  const json entries = read(package, folder_ / "alone")["entries"];
  // Nothing but the show is left to pack, and that must still be a readable package with exit
  // status 0.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["name"], "\\trip.tlv");
}

// The packager in this process: a program folder with a stub and, when wanted, a player archive.
class PackagerTest : public PackshowTest {
 protected:
  void SetUp() override {
    // The base builds the host program first. An ASSERT that fails in there returns from the
    // base's SetUp alone, and this function goes on.
    PackshowTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    HMODULE library = LoadLibraryA((norv::test::bin_dir() / "pixvert2.so").string().c_str());
    ASSERT_NE(library, nullptr);
    // Registers the library's classes by its own entry point, since the packager now runs in this
    // process and COM must be able to find them. The library can be freed afterwards, as COM loads
    // it by its registration.
    auto entry = reinterpret_cast<HRESULT (*)()>(GetProcAddress(library, "DllRegisterServer"));
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry(), S_OK);
    FreeLibrary(library);
    fs::create_directories(program_);
    // A stand-alone filler of 777 equal bytes: the tests recognise the stub by that length and
    // content, and the first packed file must start at offset 777.
    tellarion::test::WriteBytes(program_ / "SelfOpener.bin", std::string(777, 's'));
    // Set by a free function and not on a packager, so the value outlasts a test; each one starts
    // again from 100.
    tellarion::SetPackageSoundQuality(100);
  }
  void TearDown() override {
    // The host program has to go before COM is closed; left to the fixture's destructor, it would
    // be destroyed after CoUninitialize.
    host_.reset();
    CoUninitialize();
  }

  // A player archive of two streams made by Python's zlib, without stub.
  void player_archive() {
    // The compressed streams come first, the directory after them. Offsets are negative, counted
    // back from the end of the file, and the last four bytes hold the directory's size, also
    // negative. Names of 20 and 11 bytes give 16 + 58 + 49 + 4 = 127 bytes: header, two entries of
    // 38 plus the name, and the closing number.
    const std::string script =
        "import struct,zlib,sys\n"
        "files=[(b'\\\\TellarionPlayer.exe',b'player'*50),(b'\\\\readme.txt',b'')]\n"
        "data=b'';ents=[]\n"
        "for n,c in files:\n"
        "  z=zlib.compress(c,9);ents.append((n,len(data),len(c),len(z),zlib.crc32(c)));data+=z\n"
        "size=16+sum(38+len(n) for n,*_ in ents)+4\n"
        "L=len(data)+size\n"
        "d=b'NZIP'+struct.pack('<iII',-L,0,len(ents))\n"
        "for n,o,s,c,crc in ents: d+=struct.pack('<IiQQH',0x4000,o-L,0,0,len(n))+n+struct.pack('<III',s,c,crc)\n"
        "d+=struct.pack('<i',-size)\n"
        "open(sys.argv[1],'wb').write(data+d)\n";
    const fs::path py = folder_ / "player.py";
    tellarion::test::WriteBytes(py, script);
    // The archive is put in the program folder as Player.dat, where the packager looks for it. A
    // failure ends this helper alone, and the calling test goes on.
    ASSERT_EQ(norv::test::run_tool({"/usr/bin/python3", py.string(), (program_ / "Player.dat").string()}), 0);
  }

  // Built from the base's folder_, which is complete by then because base members are initialized
  // first.
  fs::path program_ = folder_ / "program";
};

TEST_F(PackagerTest, StubAndPlayerArchiveTravelAndTheReaderFindsThemAll) {
  make("wipe.rjv", std::string(5000, 'e'));
  const fs::path show_path = show({"wipe.rjv"});
  // Made before either package, so the round without the player shows that an archive lying there
  // is not taken unless asked for.
  player_archive();
  for (bool with_player : {false, true}) {
    SCOPED_TRACE(with_player);
    tellarion::PackageShowPackager packager(WinPath(program_) + "\\");
    packager.set_include_player(with_player);
    // One thread in the first round and three in the second; the order of entries must come out
    // the same.
    packager.set_compression_threads(with_player ? 3 : 1);
    const fs::path package = folder_ / (with_player ? "with.exe" : "without.exe");
    packager.set_target_path(WinPath(package));
    // Called after the options and the target are set and before PackageShow, the same order the
    // packshow tool uses.
    packager.PreparePackage(WinPath(show_path));
    ASSERT_TRUE(packager.PackageShow());
    EXPECT_TRUE(packager.package_current());
    const json read_back = read(package, folder_ / (with_player ? "with" : "without"));
    EXPECT_EQ(read_back["stub"], 777);
    EXPECT_EQ(tellarion::test::ReadBytes(package).substr(0, 777), std::string(777, 's'));
    const json& entries = read_back["entries"];
    // The effect and the show make two entries; the archive adds its two files, which come after
    // the show.
    ASSERT_EQ(entries.size(), with_player ? 4u : 2u);
    EXPECT_EQ(entries[0]["offset"], 777);
    EXPECT_EQ(entries[1]["name"], "\\trip.tlv");
    if (with_player) {
      EXPECT_EQ(entries[2]["name"], "\\TellarionPlayer.exe");
      EXPECT_EQ(entries[2]["flags"], 0x4000);
      // The archive script repeats the six letters of "player" 50 times, which makes 300 bytes.
      EXPECT_EQ(entries[2]["size"], 300);
      EXPECT_EQ(entries[3]["size"], 0);  // an empty file is a stream of the empty input
    }
  }
}

TEST_F(PackagerTest, SuiteContentLeftOutIsReachedFromTheUnpackedShowThroughTheContentRoot) {
  // Moves the show folder below a content folder, before a file is made, so that jpeg(), make()
  // and show() work there.
  show_dir_ = folder_ / "Norv" / "Content";
  jpeg("Pictures/c.jpg", 90);
  make("mine.rjv", "effect");
  // Listed whole: the content root of this test is not at a drive's root.
  tellarion::test::WriteBytes(program_ / "Contents.dat", WinPath(show_dir_ / "Pictures" / "c.jpg") + "\r\n");
  const fs::path show_path = show({"Pictures/c.jpg", "mine.rjv"});
  tellarion::PackageShowPackager packager(WinPath(program_) + "\\");
  // Files listed in Contents.dat are now left out of the package, so of the two items just
  // mine.rjv is packed.
  packager.set_include_suite_content(false);
  const fs::path package = folder_ / "content.exe";
  packager.set_target_path(WinPath(package));
  packager.PreparePackage(WinPath(show_path));
  ASSERT_TRUE(packager.PackageShow());
  const fs::path out = folder_ / "content";
  const json entries = read(package, out)["entries"];
  ASSERT_EQ(entries.size(), 2u);  // the suite's picture stays behind
  const std::string text = tellarion::test::ReadBytes(out / "trip.tlv");
  // The picture left out is reached by climbing three folders from the unpacked show to the
  // content root, whereas the packed effect is named beside the show.
  EXPECT_NE(text.find("Filename=..\\..\\..\\Pictures\\c.jpg"), std::string::npos) << text;
  EXPECT_NE(text.find("Filename=.\\Effects\\mine.rjv"), std::string::npos) << text;
}

TEST_F(PackagerTest, FailedPackLeavesTheFolderAsItWas) {
  make("a.rjv", "effect");
  const fs::path show_path = show({"a.rjv"});
  const fs::path package = folder_ / "old.exe";
  tellarion::test::WriteBytes(package, "an earlier package");
  // Taken after the show and the old package are written and before the packager exists, so
  // whatever packing adds or removes shows as a difference.
  const auto before = listing(folder_);
  std::vector<std::uint32_t> reported;
  tellarion::PackageShowPackager packager(WinPath(program_) + "\\");
  // Points at a file that does not exist, so packing fails at copying the stub.
  packager.set_stub_path(WinPath(program_ / "missing.bin"));
  packager.set_report_sink([&](HRESULT result, const char*, const std::string&, bool) {
    reported.push_back(std::uint32_t(result));
    return false;
  });
  packager.set_target_path(WinPath(package));
  packager.PreparePackage(WinPath(show_path));
  EXPECT_FALSE(packager.PackageShow());
  EXPECT_FALSE(packager.package_current());
  // Compares the whole list, so the failure must be reported once and with no second error
  // following from it.
  EXPECT_EQ(reported, std::vector<std::uint32_t>{tellarion::kPackageStubCopyFailed});
  EXPECT_EQ(listing(folder_), before);
  // The listing compares names alone; this shows that the old package was not overwritten either.
  EXPECT_EQ(tellarion::test::ReadBytes(package), "an earlier package");
}

using Progress = std::tuple<std::uint32_t, std::uint64_t, double>;
// Global because the progress callback is a plain function with no argument for a test's own data.
// Its content outlasts a test, so each one that uses it clears it first.
std::vector<Progress> g_progress;

void record_progress(std::uint32_t files, std::uint64_t bytes, double fraction) {
  g_progress.emplace_back(files, bytes, fraction);
}

// The packaging panel asks a packager whose package is built for the actual counts again: the
// last report of the packaging, with the player's files and bytes, at fraction 1.0.
TEST_F(PackagerTest, ProgressDoneRepeatsTheCountsOfTheBuiltPackage) {
  make("wipe.rjv", std::string(5000, 'e'));
  const fs::path show_path = show({"wipe.rjv"});
  player_archive();
  tellarion::PackageShowPackager packager(WinPath(program_) + "\\");
  packager.set_include_player(true);
  packager.set_progress_callback(&record_progress);
  packager.set_target_path(WinPath(folder_ / "done.exe"));
  packager.PreparePackage(WinPath(show_path));
  // Drops whatever came in while the package was prepared, so that the last report is known to
  // come from the packaging itself.
  g_progress.clear();
  ASSERT_TRUE(packager.PackageShow());
  ASSERT_FALSE(g_progress.empty());
  const Progress last = g_progress.back();
  const std::uint64_t player_bytes = fs::file_size(program_ / "Player.dat");
  // The player counts with its file number and the full size of Player.dat, on top of the
  // packager's own counts, which leave it out. The fraction must be exactly 1.0, since tuples
  // compare without tolerance.
  EXPECT_EQ(last, Progress(packager.file_count() + packager.player_file_count(),
                           packager.packed_bytes() + player_bytes, 1.0));
  EXPECT_EQ(packager.file_count(), 2u);
  // The package also holds the stub, so the bytes reported cannot exceed the size of the file.
  EXPECT_LE(std::get<1>(last), fs::file_size(folder_ / "done.exe"));
  g_progress.clear();
  packager.ReportProgressDone();
  // Comparing with a list of one element checks both that a single report came and that it equals
  // the last one.
  EXPECT_EQ(g_progress, std::vector<Progress>{last});
}

// A package asked to carry the player whose files cannot be read (no player list to build the
// player archive from, and no archive): the error is reported once, the package is written with
// the show alone, says so, and its last count leaves the player out.
TEST_F(PackagerTest, ThePlayerThatCannotBeReadIsReportedAndThePackageGoesWithoutIt) {
  make("a.rjv", "effect");
  const fs::path show_path = show({"a.rjv"});
  std::vector<std::pair<std::uint32_t, std::string>> reported;
  tellarion::PackageShowPackager packager(WinPath(program_) + "\\");
  // The program folder holds nothing but the stub here, as player_archive() was not called, so the
  // request cannot be met.
  packager.set_include_player(true);
  packager.set_report_sink([&](HRESULT result, const char*, const std::string& detail, bool) {
    reported.push_back({std::uint32_t(result), detail});
    return true;
  });
  packager.set_progress_callback(&record_progress);
  g_progress.clear();
  const fs::path package = folder_ / "player.exe";
  packager.set_target_path(WinPath(package));
  packager.PreparePackage(WinPath(show_path));
  ASSERT_TRUE(packager.PackageShow());
  EXPECT_TRUE(packager.player_left_out());
  // One report, although both the archive and the list to build it from are absent; the detail
  // below names the list.
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].first, tellarion::kPackageOpenFailed);
  EXPECT_EQ(reported[0].second, "Error opening file:  " + WinPath(program_ / "T98Unstager.ini"));
  const json entries = read(package, folder_ / "unpacked")["entries"];
  ASSERT_EQ(entries.size(), 2u);
  // 0x4000 is the flag that the player's entries carry in the test with an archive, so no entry
  // may have it here.
  for (const json& entry : entries) EXPECT_NE(entry["flags"], 0x4000) << entry.dump();
  ASSERT_FALSE(g_progress.empty());
  // Unlike in the test before, the player's files and bytes are not added, yet the fraction still
  // ends at 1.0.
  EXPECT_EQ(g_progress.back(), Progress(packager.file_count(), packager.packed_bytes(), 1.0));
}

// packshow takes relative paths from the folder it was started in, as every tool does.
TEST_F(PackshowTest, RelativePathsAreTheCallers) {
  make("a.rjv", "effect");
  show({"a.rjv"});
  std::string output;
  const std::string program = (norv::test::bin_dir() / "packshow").string();
  // The same command is run twice. The first must fail with 2 because the out folder does not
  // exist, which also shows that the tool does not create it.
  ASSERT_EQ(norv::test::run_tool({"env", "-C", folder_.string(), program, "show/trip.tlv", "out/here.exe", "--no-stub"},
                                 &output),
            2)
      << output;  // the folder of the package must exist
  fs::create_directories(folder_ / "out");
  ASSERT_EQ(norv::test::run_tool({"env", "-C", folder_.string(), program, "show/trip.tlv", "out/here.exe", "--no-stub"},
                                 &output),
            0)
      << output;
  EXPECT_EQ(read(folder_ / "out" / "here.exe", folder_ / "here")["entries"].size(), 2u);
  // Had the relative path been taken from the program folder, the package would have been looked
  // for or written there.
  EXPECT_FALSE(fs::exists(norv::test::bin_dir() / "out"));
  // With --player the package carries the player's files, packed from the program folder's
  // player list into its player archive.
  output.clear();
  EXPECT_EQ(norv::test::run_tool(
                {"env", "-C", folder_.string(), program, "show/trip.tlv", "out/player.exe", "--player", "--no-stub"},
                &output),
            0)
      << output;
  EXPECT_EQ(output.find("no player"), std::string::npos) << output;
  // The archive is built in the program folder, not in the caller's, and remains there after the
  // run.
  EXPECT_TRUE(fs::exists(norv::test::bin_dir() / "Player.dat"));
  const json entries = read(folder_ / "out" / "player.exe", folder_ / "player")["entries"];
  std::size_t player_entries = 0;
  for (const json& entry : entries) player_entries += entry["flags"] == 0x4000 ? 1 : 0;
  // The number of player files depends on the player list, so at least one is asked for, and the
  // total must be those plus the effect and the show.
  EXPECT_GE(player_entries, 1u) << entries.dump(2);
  EXPECT_EQ(entries.size(), 2u + player_entries) << entries.dump(2);
}

// Lets the plain callback function reach the test's packager. It is atomic so that the pointer can
// be read whichever thread reports progress.
std::atomic<tellarion::PackageShowPackager*> g_cancelled{nullptr};

void cancel_on_first_file(std::uint32_t, std::uint64_t, double fraction) {
  // Leaves out the reports at the very start and at 1.0, so the request comes while the files are
  // being packed. The pointer must be set before a packager with this callback runs.
  if (fraction > 0.001 && fraction < 1.0) g_cancelled.load()->RequestCancel();
}

TEST_F(PackagerTest, CancelledPackLeavesTheEarlierPackageAndNoOtherFile) {
  // Two files give the packing a point between start and end at which a report can cancel it.
  make("one.rjv", std::string(4000, '1'));
  make("two.rjv", std::string(4000, '2'));
  const fs::path show_path = show({"one.rjv", "two.rjv"});
  const fs::path package = folder_ / "kept.exe";
  tellarion::test::WriteBytes(package, "keep me");
  const auto before = listing(folder_);
  tellarion::PackageShowPackager packager(WinPath(program_) + "\\");
  g_cancelled = &packager;
  packager.set_progress_callback(&cancel_on_first_file);
  packager.set_target_path(WinPath(package));
  packager.PreparePackage(WinPath(show_path));
  EXPECT_FALSE(packager.PackageShow());
  EXPECT_FALSE(packager.package_current());
  // No half-written or temporary file may be left in the folder, and the next check shows that the
  // earlier package kept its bytes.
  EXPECT_EQ(listing(folder_), before);
  EXPECT_EQ(tellarion::test::ReadBytes(package), "keep me");
}

}  // namespace
