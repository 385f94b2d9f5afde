// Shell links: .lnk files written by hand from the format's description read back in ours,
// ours read in lnkinfo, Resolve on present and missing targets, damaged files refused, and saving
// over what is in the way only where a rename may replace it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/files/path_map.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/file.h"
#include "win/shlobj.h"
#include "win/storage.h"

namespace {

namespace fs = std::filesystem;
using norv::platform::to_windows_path;
using Bytes = std::vector<std::uint8_t>;

// Little-endian building blocks of a link file.
struct Builder {
  Bytes bytes;
  // Takes a 32-bit value but keeps only its low 16 bits, low byte first, so callers may pass sizes
  // and whole words without a cast.
  void u16(std::uint32_t v) { bytes.insert(bytes.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
  // The low half goes first: 0x00021401 becomes the bytes 01 14 02 00.
  void u32(std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
  void text(const std::string& s, bool zero = true) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    if (zero) bytes.push_back(0);
  }
  void wide(const std::u16string& s, bool zero = true) {
    for (char16_t c : s) u16(c);
    if (zero) u16(0);
  }
  // Overwrites four bytes that must already be there; it never grows the vector. Size and offset
  // fields are first written as zeros and patched through this once their values are known.
  void set32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(v >> (8 * i));
  }
};

// These bits tell a reader which optional parts follow the header. The parts carry no tags of
// their own, so a builder must write exactly those it has flagged, in the order item list, link
// information, name, working directory, arguments, icon location.
constexpr std::uint32_t kHasIdList = 0x1, kHasLinkInfo = 0x2, kHasName = 0x4, kHasWorkingDir = 0x10,
                        kHasArguments = 0x20, kHasIconLocation = 0x40, kIsUnicode = 0x80;

// Writes exactly 0x4C (76) bytes, the number its first field announces. The damage cases in
// BoundsHold count on this: with no item list, the link information starts at offset 0x4C.
void header(Builder& b, std::uint32_t flags, std::int32_t icon, std::uint32_t show) {
  b.u32(0x4C);
  b.u32(0x00021401);
  // Together with the word before and the eight bytes after, this makes the 16-byte class id at
  // offsets 4 to 19.
  b.u16(0), b.u16(0);
  b.bytes.insert(b.bytes.end(), {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
  b.u32(flags);
  b.u32(0x20);                                // archive
  for (int i = 0; i < 6; ++i) b.u32(0);       // three file times
  b.u32(1234);                                // file size
  // The index is signed: -3 is stored as 0xFFFFFFFD and has to come back as -3.
  b.u32(std::uint32_t(icon));
  b.u32(show);
  b.u16(0), b.u16(0), b.u32(0), b.u32(0);     // hot key, reserved
}

// Link information for a local path split into base and suffix, in the code-page form or (with
// the longer header) also in UTF-16.
void local_link_info(Builder& b, const std::string& base, const std::string& suffix, const std::u16string* wide_base) {
  // Every offset inside the block counts from here, not from the start of the file.
  std::size_t start = b.bytes.size();
  // Seven 32-bit fields make 0x1C bytes; the two UTF-16 offsets make it nine fields and 0x24. The
  // header size is what tells a reader that the two extra offsets exist.
  std::uint32_t header_size = wide_base ? 0x24 : 0x1C;
  b.u32(0), b.u32(header_size), b.u32(1);
  std::size_t offsets = b.bytes.size();
  // Zeros stand in for the offsets: (28 - 12) / 4 = 4 slots in the short header, 6 in the long
  // one. In order they are volume, base, network, suffix, wide base and wide suffix. The network
  // slot, at offsets + 8, stays zero because the target is local.
  for (std::uint32_t i = 0; i < (header_size - 12) / 4; ++i) b.u32(0);
  auto here = [&] { return std::uint32_t(b.bytes.size() - start); };
  b.set32(offsets, here());  // volume
  // The volume block is 0x16 = 22 bytes: four 32-bit fields, then "SHOWS" with its zero at offset
  // 0x10.
  b.u32(0x16), b.u32(3), b.u32(0x1234ABCD), b.u32(0x10);
  b.text("SHOWS");
  b.set32(offsets + 4, here());
  b.text(base);
  b.set32(offsets + 12, here());
  b.text(suffix);
  if (wide_base) {
    b.set32(offsets + 16, here());
    b.wide(*wide_base);
    b.set32(offsets + 20, here());
    // Each byte is widened by itself, which is right only for an ASCII suffix.
    b.wide(std::u16string(suffix.begin(), suffix.end()));
  }
  // The total size can be filled in only now that all the strings are written.
  b.set32(start, here());
}

// The count is in characters, not bytes, and no terminator follows: "text" in Unicode is a count
// of 4 and then 8 bytes.
void counted(Builder& b, const std::string& s, bool unicode) {
  b.u16(std::uint32_t(s.size()));
  if (unicode) b.wide(std::u16string(s.begin(), s.end()), false);
  else b.text(s, false);
}

void write_file(const fs::path& path, const Bytes& bytes) {
  // The stream is a temporary, so the file is flushed and closed when the statement ends and a
  // load right after it sees all the bytes.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// One shell link object seen through two interfaces. Each pointer holds its own reference, so both
// are released, and copying is deleted because a copy would release them a second time.
struct Link {
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  Link() {
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&link)), S_OK);
    if (link) {
      EXPECT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    }
  }
  ~Link() {
    if (file) file->Release();
    if (link) link->Release();
  }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;
  // Turns the host path into a Windows path and widens it byte by byte, which suits ASCII paths
  // only. The object must have been created, since `file` is used without a check.
  HRESULT load(const fs::path& host) {
    std::string name = to_windows_path(host);
    return file->Load(std::u16string(name.begin(), name.end()).c_str(), STGM_READ);
  }
  std::string path() {
    // The result of GetPath is not checked here; the zeroed buffer makes a path that was not
    // filled in compare as an empty string.
    char text[MAX_PATH] = {};
    link->GetPath(text, MAX_PATH, nullptr, SLGP_UNCPRIORITY);
    return text;
  }
  // Serves the getters that take just a buffer and its size. GetIconLocation also returns an
  // index, so the test calls it directly.
  std::string get(HRESULT (IShellLinkA::*getter)(LPSTR, int)) {
    char text[INFOTIPSIZE] = {};
    EXPECT_EQ((link->*getter)(text, INFOTIPSIZE), S_OK);
    return text;
  }
};

class ShellLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    // Paired with CoUninitialize in TearDown. The Link objects are locals of the test bodies, so
    // they are released before that call.
    CoInitialize(nullptr);
    folder_ = norv::test::fresh_dir("links");
  }
  void TearDown() override { CoUninitialize(); }
  fs::path folder_;
};

TEST_F(ShellLinks, HandWrittenLinksRead) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::string path, description, folder, arguments, icon;
    int icon_index;
  };
  std::vector<Case> cases;
  {
    // Code-page strings, an item list to skip, an extra block before the terminal one.
    Builder b;
    // No kIsUnicode here, so the four counted strings below have one byte per character. They must
    // stay in the order of their flags.
    header(b, kHasIdList | kHasLinkInfo | kHasName | kHasWorkingDir | kHasArguments | kHasIconLocation, 2, 7);
    // The list's size, 6, covers one item of 4 bytes (its own count and two bytes of data) and the
    // 2-byte zero count that ends the list. A reader that skips a wrong number of bytes misses the
    // link information.
    b.u16(6), b.u16(4), b.u16(0x1F50), b.u16(0);
    local_link_info(b, "C:\\Shows\\", "Demo.shw", nullptr);
    counted(b, "Demo show", false);
    counted(b, "C:\\Shows", false);
    counted(b, "-play \"1 2\"", false);
    counted(b, "C:\\Norv\\player.exe", false);
    // A block of 0x10 bytes, made of its size, a signature and two words of data; the last zero is
    // the terminal block.
    b.u32(0x10), b.u32(0xA0000003), b.u32(0), b.u32(0), b.u32(0);
    cases.push_back({"ansi", b.bytes, "C:\\Shows\\Demo.shw", "Demo show", "C:\\Shows", "-play \"1 2\"",
                     "C:\\Norv\\player.exe", 2});
  }
  {
    // Unicode strings and a local path in UTF-16 beside its code-page stand-in.
    Builder b;
    header(b, kHasLinkInfo | kHasName | kHasIconLocation | kIsUnicode, -3, 1);
    std::u16string wide_base = u"C:\\Bilder\\Gr\u00f6\u00dfe\\";
    // The code-page base has question marks where the UTF-16 one has the real letters, so the
    // expected path comes out only if the reader prefers the wide form.
    local_link_info(b, "C:\\Bilder\\Gr??e\\", "a.shw", &wide_base);
    counted(b, "Pictures", true);
    counted(b, "C:\\icons.dll", true);
    b.u32(0);
    cases.push_back({"unicode", b.bytes, "C:\\Bilder\\Gr\u00f6\u00dfe\\a.shw", "Pictures", "", "", "C:\\icons.dll", -3});
  }
  {
    // A network target: the share's name and the path below it.
    Builder b;
    header(b, kHasLinkInfo, 0, 1);
    std::size_t start = b.bytes.size();
    // Flag 2 selects the network form: the volume and base offsets stay zero and the network block
    // follows directly at 0x1C. The last zero is the suffix offset, patched below.
    b.u32(0), b.u32(0x1C), b.u32(2), b.u32(0), b.u32(0), b.u32(0x1C), b.u32(0);
    // The network block has 0x14 bytes of fields and then the share name, which takes 13 bytes
    // with its zero.
    b.u32(0x14 + 13), b.u32(0), b.u32(0x14), b.u32(0), b.u32(0);
    b.text("\\\\server\\box");
    b.set32(start + 24, std::uint32_t(b.bytes.size() - start));
    b.text("show.shw");
    b.set32(start, std::uint32_t(b.bytes.size() - start));
    b.u32(0);
    // Neither stored part has a backslash at the joint, so the reader has to put one between the
    // share and the suffix.
    cases.push_back({"network", b.bytes, "\\\\server\\box\\show.shw", "", "", "", "", 0});
  }
  for (const auto& c : cases) {
    fs::path file = folder_ / (c.name + ".lnk");
    write_file(file, c.bytes);
    Link link;
    ASSERT_EQ(link.load(file), S_OK) << c.name;
    EXPECT_EQ(link.path(), c.path) << c.name;
    EXPECT_EQ(link.get(&IShellLinkA::GetDescription), c.description) << c.name;
    EXPECT_EQ(link.get(&IShellLinkA::GetWorkingDirectory), c.folder) << c.name;
    EXPECT_EQ(link.get(&IShellLinkA::GetArguments), c.arguments) << c.name;
    char icon[MAX_PATH] = {};
    // A value that none of the cases expects, so an index left unwritten shows up.
    int index = 99;
    EXPECT_EQ(link.link->GetIconLocation(icon, MAX_PATH, &index), S_OK);
    EXPECT_EQ(std::string(icon), c.icon) << c.name;
    EXPECT_EQ(index, c.icon_index) << c.name;
  }
}

TEST_F(ShellLinks, OurLinksReadInLnkinfoAndRoundTrip) {
  // A missing lnkinfo fails the test instead of skipping it.
  ASSERT_TRUE(norv::test::have_tool("lnkinfo"));
  fs::create_directory(folder_ / "Shows");
  std::ofstream(folder_ / "Shows" / "Demo.shw") << "show";
  const std::string target = to_windows_path(folder_ / "Shows" / "Demo.shw");
  const std::string work = to_windows_path(folder_ / "Shows");
  const fs::path saved = folder_ / "Demo.shw.lnk";
  {
    Link link;
    ASSERT_EQ(link.link->SetPath(target.c_str()), S_OK);
    ASSERT_EQ(link.link->SetDescription("Shortcut to Demo.shw"), S_OK);
    ASSERT_EQ(link.link->SetWorkingDirectory(work.c_str()), S_OK);
    ASSERT_EQ(link.link->SetArguments("/play \"Demo.shw\""), S_OK);
    ASSERT_EQ(link.link->SetIconLocation("C:\\Norv\\player.exe", 1), S_OK);
    // S_OK means there are unsaved changes. Saving with TRUE as the second argument makes the file
    // the object's current one and clears that state, so S_FALSE follows.
    EXPECT_EQ(link.file->IsDirty(), S_OK);
    std::string name = to_windows_path(saved);
    ASSERT_EQ(link.file->Save(std::u16string(name.begin(), name.end()).c_str(), TRUE), S_OK);
    EXPECT_EQ(link.file->IsDirty(), S_FALSE);
  }
  std::string report;
  ASSERT_EQ(norv::test::run_tool({"lnkinfo", saved.string()}, &report), 0) << report;
  // The labels and tabs are matched literally against the tool's report, so a change in its layout
  // fails here even when the link is good.
  for (const std::string& expected : std::vector<std::string>{"Local path\t\t\t: " + target, "Description\t\t\t: Shortcut to Demo.shw",
                                      "Working directory\t\t: " + work,
                                      "Command line arguments\t\t: /play \"Demo.shw\"",
                                      "Icon location\t\t\t: C:\\Norv\\player.exe"})
    EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;

  Link again;
  ASSERT_EQ(again.load(saved), S_OK);
  EXPECT_EQ(again.path(), target);
  EXPECT_EQ(again.get(&IShellLinkA::GetWorkingDirectory), work);
  EXPECT_EQ(again.get(&IShellLinkA::GetArguments), "/play \"Demo.shw\"");
  WIN32_FIND_DATAA found{};
  char path[MAX_PATH];
  EXPECT_EQ(again.link->GetPath(path, MAX_PATH, &found, 0), S_OK);
  EXPECT_EQ(std::string(found.cFileName), "Demo.shw");
  // The find data describes the target itself, whose content "show" is 4 bytes long.
  EXPECT_EQ(found.nFileSizeLow, 4u);
}

TEST_F(ShellLinks, ResolveAnswersForPresentAndMissingTargets) {
  std::ofstream(folder_ / "here.shw") << "x";
  const std::string here = to_windows_path(folder_ / "here.shw");
  Link link;
  ASSERT_EQ(link.link->SetPath(here.c_str()), S_OK);
  EXPECT_EQ(link.link->Resolve(nullptr, SLR_NO_UI), S_OK);
  ASSERT_EQ(link.link->SetPath((to_windows_path(folder_) + "\\gone.shw").c_str()), S_OK);
  // The folder exists and only the file is missing, which gives "file not found"; a missing folder
  // gives "path not found" below.
  EXPECT_EQ(link.link->Resolve(nullptr, SLR_NO_UI | SLR_UPDATE), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(link.link->SetPath((to_windows_path(folder_) + "\\no folder\\gone.shw").c_str()), S_OK);
  EXPECT_EQ(link.link->Resolve(nullptr, SLR_NO_UI), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  // Without SLR_NO_UI no dialog appears either; the answer is the same.
  EXPECT_EQ(link.link->Resolve(nullptr, 0), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  // The path is kept as stored, so callers can report it.
  EXPECT_EQ(link.path(), to_windows_path(folder_) + "\\no folder\\gone.shw");
}

TEST_F(ShellLinks, BoundsHold) {
  Link link;
  // "C:\\" and 300 letters make 303 characters, more than MAX_PATH (260) can hold.
  EXPECT_EQ(link.link->SetPath(("C:\\" + std::string(300, 'a')).c_str()), E_INVALIDARG);
  // INFOTIPSIZE characters leave no room for the terminating zero, so this is the shortest length
  // that has to be refused.
  EXPECT_EQ(link.link->SetDescription(std::string(INFOTIPSIZE, 'd').c_str()), E_INVALIDARG);
  ASSERT_EQ(link.link->SetPath("C:\\a\\long-name.shw"), S_OK);
  // Room for five characters and the zero: the path is cut to "C:\\a\\" and the call still answers
  // S_OK.
  char small[6];
  EXPECT_EQ(link.link->GetPath(small, sizeof small, nullptr, 0), S_OK);
  EXPECT_EQ(std::string(small), "C:\\a\\");
  EXPECT_EQ(link.link->GetPath(small, 0, nullptr, 0), E_INVALIDARG);

  // Damaged files are refused, never read past their end.
  Builder b;
  header(b, kHasLinkInfo | kHasName | kIsUnicode, 0, 1);
  local_link_info(b, "C:\\x\\", "y.shw", nullptr);
  counted(b, "text", true);
  b.u32(0);
  const Bytes good = b.bytes;
  write_file(folder_ / "good.lnk", good);
  // The undamaged file must load first; otherwise the failures below would prove nothing about the
  // damage.
  EXPECT_EQ(link.load(folder_ / "good.lnk"), S_OK);
  std::vector<std::pair<std::string, Bytes>> damaged;
  // The file is 152 bytes: header 76, link information 62, string 10, terminal block 4. The cuts
  // leave it empty, end it inside the header, right after the header, 30 bytes into the link
  // information, and at 144, halfway through the string's 8 bytes.
  for (std::size_t cut : {std::size_t(0), std::size_t(40), std::size_t(0x4C), std::size_t(0x4C + 30), good.size() - 8})
    damaged.push_back({"cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + std::ptrdiff_t(cut))});
  Bytes wrong_class = good;
  wrong_class[4] ^= 0xFF;
  damaged.push_back({"wrong class", wrong_class});
  Bytes long_info = good;
  // The builder copies the bytes, so the change is in `patch.bytes` and not in `long_info`.
  Builder patch{long_info};
  patch.set32(0x4C, 0x7FFFFFF0);
  damaged.push_back({"link information past the end", patch.bytes});
  Bytes path_offset = good;
  Builder patch2{path_offset};
  // Offset 16 in the link information is the base path's slot. 0x7FFF lies far outside the 62-byte
  // block.
  patch2.set32(0x4C + 16, 0x7FFF);
  damaged.push_back({"path outside its block", patch2.bytes});
  Bytes long_string = good;
  // Going back over the terminal block (4), the text (8) and the count (2) lands on the count's
  // low byte. It turns 4 characters into 255, or 510 bytes, where only 12 are left.
  long_string[long_string.size() - 4 - 8 - 2] = 0xFF;
  damaged.push_back({"string count past the end", long_string});
  for (const auto& [name, bytes] : damaged) {
    write_file(folder_ / "bad.lnk", bytes);
    Link bad;
    EXPECT_EQ(bad.load(folder_ / "bad.lnk"), E_FAIL) << name;
  }
  Link none;
  // An absent file keeps its own error, apart from the E_FAIL of a damaged one.
  EXPECT_EQ(none.load(folder_ / "absent.lnk"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

}  // namespace

namespace {

// A link is saved through a temporary file renamed into place: what is in the way is replaced
// only where a rename replacing it would be allowed, a name in another case is the same name, and
// no temporary file is left either way.
TEST_F(ShellLinks, SavingReplacesOnlyWhatARenameMayReplaceAndLeavesNoTemporaryFile) {
  std::ofstream(folder_ / "Demo.shw") << "show";
  Link link;
  ASSERT_EQ(link.link->SetPath(to_windows_path(folder_ / "Demo.shw").c_str()), S_OK);
  auto save = [&](const std::string& windows_name) {
    return link.file->Save(std::u16string(windows_name.begin(), windows_name.end()).c_str(), FALSE);
  };
  // Sorted because a directory iterator promises no order. Comparing the whole folder is what
  // would show a temporary file left behind.
  auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  };
  auto bytes_of = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string windows_folder = to_windows_path(folder_);

  ASSERT_EQ(save(windows_folder + "\\Demo.lnk"), S_OK);
  EXPECT_EQ(names(), (std::vector<std::string>{"Demo.lnk", "Demo.shw"}));
  const std::string first = bytes_of(folder_ / "Demo.lnk");

  // Another case of the name replaces the link there.
  ASSERT_EQ(link.link->SetDescription("Shortcut to Demo.shw"), S_OK);
  ASSERT_EQ(save(windows_folder + "\\DEMO.LNK"), S_OK);
  // The save went to DEMO.LNK, yet there is still one link and it keeps the spelling it had.
  EXPECT_EQ(names(), (std::vector<std::string>{"Demo.lnk", "Demo.shw"}));
  const std::string second = bytes_of(folder_ / "Demo.lnk");
  EXPECT_NE(second, first);

  // A link held open by someone who does not share deleting stays as it is, until they close it.
  ASSERT_EQ(link.link->SetDescription("Another description"), S_OK);
  // Reading and writing are shared but deleting is not, and replacing a file by a rename needs the
  // holder to share deleting.
  HANDLE held = CreateFileA((windows_folder + "\\Demo.lnk").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(save(windows_folder + "\\Demo.lnk"), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_EQ(bytes_of(folder_ / "Demo.lnk"), second);
  CloseHandle(held);
  ASSERT_EQ(save(windows_folder + "\\Demo.lnk"), S_OK);
  EXPECT_NE(bytes_of(folder_ / "Demo.lnk"), second);

  // Nor is a read-only file, or a folder, replaced.
  std::ofstream(folder_ / "Fixed.lnk") << "fixed";
  // Takes write permission from everyone, which is what makes the file read-only to the Windows
  // side.
  fs::permissions(folder_ / "Fixed.lnk", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(save(windows_folder + "\\Fixed.lnk"), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_EQ(bytes_of(folder_ / "Fixed.lnk"), "fixed");
  fs::create_directory(folder_ / "Folder.lnk");
  EXPECT_EQ(save(windows_folder + "\\Folder.lnk"), HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(fs::is_directory(folder_ / "Folder.lnk"));

  // A folder that is not there has no link saved in it.
  EXPECT_TRUE(FAILED(save(windows_folder + "\\missing\\Demo.lnk")));
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
  // Checked after all the refused saves, so a temporary file left by any of them would be listed
  // here.
  EXPECT_EQ(names(), (std::vector<std::string>{"Demo.lnk", "Demo.shw", "Fixed.lnk", "Folder.lnk"}));
  fs::permissions(folder_ / "Fixed.lnk", fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
