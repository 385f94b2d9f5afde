// The install medium tools from outside: trnmake packs staged files that Python's zlib inflates
// back to the same bytes, trnread extracts them in both read modes, reads a container written by
// a few lines of Python, and refuses damaged ones with the inflate error and no output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/test_support.h"

namespace {

namespace fs = std::filesystem;

// The same size gives the same bytes on every run, since the seed is fixed, and a shorter result
// is a prefix of a longer one. Each step multiplies and adds modulo 2^32 and keeps the top byte:
// the first seed is 17 * 1664525 + 1013904223 = 1042201148, whose top byte is 62. The top bits of
// such a generator repeat far later than the low ones.
std::string Noise(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t seed = 17;
  for (char& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = char(seed >> 24);
  }
  return bytes;
}

// One file to stage: `tag` is its folder under the staging folder and, with `name`, the key of its
// entry in the container. `bytes` may be empty or hold NUL bytes.
struct Staged {
  const char* tag;
  const char* name;
  std::string bytes;
};

// A `*` is a size for trnmake to fill in, while a number such as the 7 of the last line is kept
// even though the staged Empty.txt is empty. Noise.bin stands under Data in two sections, so it is
// counted in both but stored once. The tests edit copies of this text by replacing the first match
// of a pattern, so a change here can break those patterns or move them to another line.
const std::string kManifest =
    "[DiskIdentification]\n"
    "DiskID=Fotrix NTSC Disk 1\n"
    "\n"
    "[DiskInformation]\n"
    "1=\"Fotrix CD 1\"\n"
    "\n"
    "[SectionInformation]\n"
    "Software=*\n"
    "BasicContent=*\n"
    "AdditionalContent=0\n"
    "FotrixApp=*\n"
    "Dll=*\n"
    "\n"
    "[SystemDriveSize]\n"
    "Software=*\n"
    "Content=*\n"
    "\n"
    "[SectionDependencies]\n"
    "FotrixApp=Dll\n"
    "\n"
    "[CopyGroups]\n"
    "Software=FotrixApp,Dll\n"
    "BasicContent=BasicContent\n"
    "AdditionalContent=AdditionalContent\n"
    "\n"
    "[VersionInfo]\n"
    "FotrixApp=4,0\n"
    "\n"
    "[FotrixApp]\n"
    "Fotrix,1,Fotrix,NA,NotShared,CopyForce,,*\n"
    "fotrix.ini,1,Fotrix,NA,NotShared,CopyDate,,*\n"
    "Noise.bin,1,Data,NA,NotShared,CopyForce,,*\n"
    "\n"
    "[Dll]\n"
    "One.bin,1,SYSTEMDIR,SYSTEMDIR,WinShared,CopyVersion,,*\n"
    "Empty.txt,1,Data,Data\\Sub,NotShared,CopyForce,,*\n"
    "Noise.bin,1,Data,Other,NotShared,CopyForce,,*\n"
    "\n"
    "[BasicContent]\n"
    "Empty.txt,1,Data,NA,NotShared,CopyForce,,7\n";

// Reads a container with struct and zlib and checks every entry against the staged files:
// sizes, CRC-32 and bytes. Prints one line per entry: name, tag, size, runnable flag.
const char* kPythonCheck = R"(
import struct, sys, zlib, os
data = open(sys.argv[1], 'rb').read()
directory = struct.unpack_from('<I', data, 264)[0]
for at in range(directory, len(data), 564):
    name, tag, size, packed, runnable, crc, offset, _, flag = struct.unpack_from('<260s260s7I', data, at)
    name = name.split(b'\0')[0].decode(); tag = tag.split(b'\0')[0].decode()
    body = zlib.decompress(data[offset:offset + packed])
    folder = os.path.join(sys.argv[2], tag)
    staged = open(os.path.join(folder, next(n for n in os.listdir(folder) if n.lower() == name.lower())), 'rb').read()
    assert body == staged and len(body) == size and zlib.crc32(body) == crc and flag == 1, name
    print(name, tag, size, runnable)
)";

// The tests' container written without trnmake: two entries.
const char* kPythonContainer = R"(
import struct, sys, zlib
files = [(b'Fotrix.ini', b'Fotrix', b'[Fotrix]\r\n'), (b'Empty.txt', b' ', b'')]
body = bytearray(268); body[0:23] = b'Norv install container\0'; records = b''
for name, tag, content in files:
    packed = zlib.compress(content)
    records += struct.pack('<260s260s11I', name, tag, len(content), len(packed), 0, zlib.crc32(content), len(body), 0, 1, 0, 0, 0, 0)
    body += packed
body[264:268] = struct.pack('<I', len(body))
open(sys.argv[1], 'wb').write(bytes(body) + records)
)";

// Each test gets its own fixture object and runs SetUp first, so the staging tree is in place
// before the test calls Make; the container in `out_` exists only after Make succeeds.
class TrnTools : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a machine without Python
    // reports this one cause.
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/python3")) << "install the Debian package python3";
    folder_ = norv::test::fresh_dir("medium");
    staging_ = folder_ / "staging";
    out_ = folder_ / "out";
    fs::create_directories(out_);
    for (const Staged& file : files_) norv::test::write_file(staging_ / file.tag / file.name, file.bytes);
    // The execute bit is what the container's runnable flag is expected to reflect: this entry is
    // listed with 1 and the others with 0.
    fs::permissions(staging_ / "Fotrix" / "Fotrix", fs::perms::owner_exec, fs::perm_options::add);
    // The build number, which the first test looks for in the container's header.
    norv::test::write_file(staging_ / "time", "312\n");
    norv::test::write_file(folder_ / "manifest.ini", kManifest);
  }
  // Returns trnmake's exit status. It replaces the manifest but does not empty `out_`, so whatever
  // an earlier call in the same test wrote there is still present.
  int Make(const std::string& manifest) {
    norv::test::write_file(folder_ / "manifest.ini", manifest);
    return norv::test::run_tool({Tool("trnmake"), (folder_ / "manifest.ini").string(), staging_.string(), out_.string()});
  }
  static std::string Tool(const char* name) { return (norv::test::bin_dir() / name).string(); }
  // stdout and stderr of trnread together, and its exit status.
  // With `started_in`, the tool starts in that folder.
  int Read(const std::string& arguments, std::string* output, const fs::path& started_in = {}) {
    // With `&&` a failed cd ends the command with a nonzero status instead of running the tool in
    // the wrong folder.
    const std::string enter = started_in.empty() ? std::string() : "cd '" + started_in.string() + "' && ";
    // The shell splits `arguments` into words, so a caller has to quote a value that holds a
    // space.
    return norv::test::run_tool({"/bin/sh", "-c", enter + Tool("trnread") + " " + arguments + " 2>&1"}, output);
  }

  fs::path folder_, staging_, out_;
  // The relative path test takes the second element by its index, so keep Fotrix.ini there.
  // Noise.bin is 3 << 20 = 3145728 bytes, and Empty.txt covers a stream that inflates to nothing.
  const std::vector<Staged> files_ = {
      {"Fotrix", "Fotrix", "#!/bin/sh\necho fotrix\n"},
      {"Fotrix", "Fotrix.ini", "[Fotrix]\r\nVideoFormat=PAL\r\n"},
      {"Data", "Noise.bin", Noise(3 << 20)},
      {"SYSTEMDIR", "One.bin", "B"},
      {"Data", "Empty.txt", ""},
  };
};

TEST_F(TrnTools, StagedFilesInflateInPythonAndTheLogfileGetsEverySize) {
  ASSERT_EQ(Make(kManifest), 0);
  std::string listed;
  // A failed assert or any other exception in the script gives a nonzero status, so 0 means every
  // entry matched its staged file.
  ASSERT_EQ(norv::test::run_tool({"/usr/bin/python3", "-c", kPythonCheck, (out_ / "Data.trn").string(), staging_.string()}, &listed), 0);
  // One stream per distinct name and tag, in manifest order; the program is marked runnable.
  EXPECT_EQ(listed,
            "Fotrix Fotrix 22 1\n"
            "fotrix.ini Fotrix 27 0\n"
            "Noise.bin Data 3145728 0\n"
            "One.bin SYSTEMDIR 1 0\n"
            "Empty.txt Data 0 0\n");
  std::string expected = kManifest;
  // Replaces the first match only. When `from` is not in the text, find gives npos and replace
  // throws std::out_of_range, which fails the test.
  const auto fill = [&expected](const std::string& from, const std::string& to) {
    expected.replace(expected.find(from), from.size(), to);
  };
  // Software is the sum of its copy group: 3145777 + 3145729 = 6291506. The second line in the
  // pattern tells this Software from the one under SystemDriveSize.
  fill("Software=*\nBasicContent=*", "Software=6291506\nBasicContent=7");
  // FotrixApp is 22 + 27 + 3145728 = 3145777 and Dll is 1 + 0 + 3145728 = 3145729, with Noise.bin
  // counted in each.
  fill("FotrixApp=*\nDll=*", "FotrixApp=3145777\nDll=3145729");
  // The single byte is One.bin, the one file that goes to SYSTEMDIR.
  fill("Software=*\nContent=*", "Software=1\nContent=0");
  fill("NA,NotShared,CopyForce,,*", "NA,NotShared,CopyForce,,22");
  fill("CopyDate,,*", "CopyDate,,27");
  fill("Data,NA,NotShared,CopyForce,,*", "Data,NA,NotShared,CopyForce,,3145728");
  fill("CopyVersion,,*", "CopyVersion,,1");
  fill("Sub,NotShared,CopyForce,,*", "Sub,NotShared,CopyForce,,0");
  fill("Other,NotShared,CopyForce,,*", "Other,NotShared,CopyForce,,3145728");
  std::string crlf;
  for (char c : expected) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(norv::test::file_text(out_ / "Logfile.ini"), crlf);

  const std::string container = norv::test::file_text(out_ / "Data.trn");
  ASSERT_GE(container.size(), 268u);
  // 312 is 0x138, stored low byte first as 38 01 00 00. The explicit length 4 keeps the two NUL
  // bytes, which would otherwise end the string.
  EXPECT_EQ(container.substr(260, 4), std::string("\x38\x01\0\0", 4)) << "build 312 from the staged time file";
}

TEST_F(TrnTools, TrnreadExtractsTheStagedBytesInBothReadModes) {
  ASSERT_EQ(Make(kManifest), 0);
  for (const char* mode : {"", "--plain "}) {
    for (const Staged& file : files_) {
      const fs::path target = folder_ / "extracted.bin";
      // Without this, a file left by the previous pass could stand in for one the tool failed to
      // write.
      fs::remove(target);
      std::string output;
      // The manifest says fotrix.ini and the staged list Fotrix.ini, so success here also needs a
      // lookup that ignores case. The target is absolute, which leaves relative paths to the next
      // test.
      ASSERT_EQ(Read(std::string("extract ") + mode + (out_ / "Data.trn").string() + " " + file.name + " '" + file.tag +
                         "' " + target.string(),
                     &output),
                0)
          << file.name << " " << mode << output;
      EXPECT_EQ(norv::test::file_text(target), file.bytes) << file.name << " " << mode;
    }
  }
}

TEST_F(TrnTools, ARelativeOutIsTakenFromTheFolderTheToolStartedIn) {
  ASSERT_EQ(Make(kManifest), 0);
  const fs::path started_in = folder_ / "here";
  fs::create_directories(started_in);
  const Staged& file = files_[1];
  for (const char* mode : {"", "--plain "}) {
    fs::remove(started_in / "extracted.ini");
    std::string output;
    ASSERT_EQ(Read(std::string("extract ") + mode + (out_ / "Data.trn").string() + " " + file.name + " '" + file.tag +
                       "' extracted.ini",
                   &output, started_in),
              0)
        << mode << output;
    EXPECT_EQ(norv::test::file_text(started_in / "extracted.ini"), file.bytes) << mode;
    // Plain mode moves into the container's folder before it opens the container. If OUT were
    // resolved after that move, the file would land here.
    EXPECT_FALSE(fs::exists(out_ / "extracted.ini")) << mode << "nothing lands beside the container";
  }
}

TEST_F(TrnTools, TrnreadListsAContainerWrittenByPython) {
  const fs::path container = folder_ / "python.trn";
  ASSERT_EQ(norv::test::run_tool({"/usr/bin/python3", "-c", kPythonContainer, container.string()}), 0);
  std::string listed;
  ASSERT_EQ(Read("list " + container.string(), &listed), 0);
  // The first stream starts right after the 268-byte header, and the second at 268 + 18 = 286. An
  // empty file still has an 8-byte zlib stream, its CRC-32 is 0, and its tag is a single space.
  EXPECT_EQ(listed,
            "Fotrix.ini\tFotrix\t10\t18\t" "5346325E" "\t268\n"
            "Empty.txt\t \t0\t8\t00000000\t286\n");
}

// Files that are not containers as the writer makes them: list and extract both refuse them
// with one reason, exit 1 and leave no OUT.
TEST_F(TrnTools, NonContainersAreRefusedByListAndExtract) {
  ASSERT_EQ(Make(kManifest), 0);
  const std::string good = norv::test::file_text(out_ / "Data.trn");
  const auto with_directory_offset = [&](std::uint32_t offset) {
    std::string bytes = good;
    // Low byte first: an offset of 100 is written as 64 00 00 00 in hex.
    for (int i = 0; i < 4; ++i) bytes[264 + i] = char(offset >> (8 * i));
    return bytes;
  };
  // A JPEG's first bytes and more of its body, as a camera writes them.
  std::string jpeg = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20) + Noise(4000);
  // Most cases break one property of a good container. The 20 characters of the other signature
  // replace exactly 20 bytes, so the size and directory stay right. The offset past the end lies
  // one whole record beyond it, 100 falls within the 268 header bytes, and "tail" leaves 4 bytes
  // after the last 564-byte record.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a JPEG", jpeg},
      {"an empty file", ""},
      {"shorter than a header", good.substr(0, 200)},
      {"another signature", "Some other container" + good.substr(20)},
      {"a directory offset past the end", with_directory_offset(std::uint32_t(good.size() + 564))},
      {"a directory offset inside the header", with_directory_offset(100)},
      {"a directory of part records", good + "tail"},
  };
  for (const auto& c : cases) {
    const fs::path file = folder_ / "suspect.trn", target = folder_ / "extracted.bin";
    norv::test::write_file(file, c.bytes);
    std::string output;
    EXPECT_EQ(Read("list " + file.string(), &output), 1) << c.name;
    // The whole output is compared, so a row printed before the refusal would fail the test.
    EXPECT_EQ(output, "trnread: " + file.string() + ": not an install container\n") << c.name;
    for (const char* mode : {"", "--plain "}) {
      // The good container does hold Fotrix under Fotrix, so a refusal over a missing entry cannot
      // be mistaken for the expected one.
      EXPECT_EQ(Read(std::string("extract ") + mode + file.string() + " Fotrix Fotrix " + target.string(), &output), 1)
          << c.name << " " << mode;
      EXPECT_NE(output.find("not an install container"), std::string::npos) << c.name << " " << mode << output;
      EXPECT_FALSE(fs::exists(target)) << c.name;
    }
  }
}

TEST_F(TrnTools, TrnmakeRefusesBadManifestsAndWritesNothing) {
  // Gives a copy of the good manifest with the first match of `from` replaced, so each case
  // differs from a working manifest in one place.
  const auto with = [](const std::string& from, const std::string& to) {
    std::string text = kManifest;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // A record has 260 bytes each for name and tag, so 260 characters leave no room for the closing
  // NUL. Fonts=* asks for a size to be worked out, yet the manifest has neither a Fonts section
  // nor a Fonts copy group.
  const struct {
    const char* name;
    std::string manifest;
  } cases[] = {
      {"a missing staged file", with("One.bin,1", "Two.bin,1")},
      {"seven fields", with("One.bin,1,SYSTEMDIR,SYSTEMDIR,WinShared,CopyVersion,,*", "One.bin,1,SYSTEMDIR,SYSTEMDIR,WinShared,CopyVersion")},
      {"a name of 260 characters", with("One.bin,1", std::string(260, 'n') + ",1")},
      {"a tag of 260 characters", with("One.bin,1,SYSTEMDIR,SYSTEMDIR", "One.bin,1," + std::string(260, 't') + ",X")},
      {"a name climbing out", with("One.bin,1", "..\\One.bin,1")},
      {"a section size with no way to work it out", with("AdditionalContent=0", "AdditionalContent=0\nFonts=*")},
      {"a size that is no number", with("Empty.txt,1,Data,NA,NotShared,CopyForce,,7", "Empty.txt,1,Data,NA,NotShared,CopyForce,,seven")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Make(c.manifest), 1) << c.name;
    // Checks for any file at all, the log file included. The folder is not emptied between cases,
    // so one stray file also fails the cases after it.
    EXPECT_TRUE(fs::is_empty(out_)) << c.name;
  }
  // Two arguments where three are needed is a command line error with status 2, distinct from the
  // 1 of a refused manifest.
  EXPECT_EQ(norv::test::run_tool({Tool("trnmake"), "only-two", "arguments"}), 2);
}

TEST_F(TrnTools, DamagedContainersEndWithTheirInflateErrorAndNoOutput) {
  // Python changes one field of one record of a good container: (entry, field offset, value).
  const char* kDamage = R"(
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
directory = struct.unpack_from('<I', data, 264)[0]
entry, field, value = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
at = directory + 564 * entry + field
if field < 0: data = data[:len(data) + field]
elif field < 520: data[at:at + 260] = b'N' * 260
else: struct.pack_into('<I', data, at, value & 0xFFFFFFFF)
open(sys.argv[2], 'wb').write(data)
)";
  ASSERT_EQ(Make(kManifest), 0);
  // Record offsets used below: size 520, compressed size 524, CRC-32 532, data offset 536,
  // compressed flag 544. The cut case takes 100 bytes off the end, so five records of 564 bytes
  // shrink from 2820 to 2720, which is no multiple of 564.
  const struct {
    const char* name;
    int entry;
    // Selects the kind of damage: negative cuts that many bytes off the file and ignores `entry`,
    // below 520 fills 260 bytes with N, and from 520 up stores `value` as a 32-bit number.
    int field;
    // Wider than int because 0xFFFFFF00 does not fit in one; the script masks it to 32 bits.
    long long value;
    // Text that trnread's message must contain. The same outcome is expected in both read modes.
    const char* outcome;
  } cases[] = {
      {"bad CRC", 1, 532, 1, "inflate error 10"},
      {"short stream", 2, 524, 1000, "inflate error 9"},
      {"output past its size", 2, 520, 1 << 20, "inflate error 4"},
      {"cleared compressed flag", 1, 544, 0, "cannot be installed"},
      {"offset past the end", 1, 536, 0xFFFFFF00, "cannot be installed"},
      {"a name without NUL", 1, 0, 0, "no entry"},
      {"a directory cut mid-record", 4, -100, 0, "not an install container"},
  };
  // Indexed by `entry`, so the order must be that of the container's directory, which follows the
  // manifest.
  const std::string names[] = {"Fotrix Fotrix", "fotrix.ini Fotrix", "Noise.bin Data", "One.bin SYSTEMDIR", "Empty.txt Data"};
  for (const auto& c : cases) {
    const fs::path damaged = folder_ / "damaged.trn";
    std::string said;
    ASSERT_EQ(norv::test::run_tool({"/usr/bin/python3", "-c", kDamage, (out_ / "Data.trn").string(), damaged.string(),
                                    std::to_string(c.entry), std::to_string(c.field), std::to_string(c.value)}, &said),
              0)
        << c.name << said;

    const fs::path target = folder_ / "extracted.bin";
    for (const char* mode : {"", "--plain "}) {
      std::string output;
      EXPECT_EQ(Read(std::string("extract ") + mode + damaged.string() + " " + names[c.entry] + " " + target.string(), &output), 1)
          << c.name;
      EXPECT_NE(output.find(c.outcome), std::string::npos) << c.name << ": " << output;
      // No case may leave a target, so nothing is removed between passes, and one left behind
      // would fail the later checks too.
      EXPECT_FALSE(fs::exists(target)) << c.name;
      EXPECT_FALSE(fs::exists(target.string() + ".part")) << c.name;
    }
  }
}

}  // namespace
