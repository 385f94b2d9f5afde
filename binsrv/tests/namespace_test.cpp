// The namespace nodes on a temporary drive D: the supported masks, the device tree root, the
// drive list and its sizes, folder enumeration with shortcuts, new folders, the delete questions
// and deletes to the desktop's trash (or not, by the Recycle Bin's purge bit), renames and moves,
// change watching, links and the desktop's entries and icons.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "binsrv/binsrv_ids.h"
#include "binsrv/namespace_node.h"
#include "frame/class_table.h"
#include "namespace/link_node.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/file.h"
#include "win/kernel.h"
#include "win/registry.h"

namespace fs = std::filesystem;

namespace binsrv {
namespace {

// Namespace nodes are exercised against a real temporary directory that stands in as drive D:, and
// results are checked both in the nodes' answers and on disk. SetUp maps the drive and the trash
// through environment variables and fills a small pics folder. Tests usually open a folder by
// path, enumerate it into child ids, and hand those ids back to the same folder to read, move or
// delete entries. Interface pointers sit in owners that call Release, and as locals of the test
// body they let go before TearDown closes COM.
struct Releaser {
  void operator()(IUnknown* p) const { p->Release(); }
};
// Owns exactly one reference, so it may wrap only a pointer whose reference was handed over. An
// empty one releases nothing.
template <class T>
using Held = std::unique_ptr<T, Releaser>;

// QueryInterface adds a reference for the new pointer, which the result takes over; the object
// passed in keeps its own. A null object or a refused interface gives an empty result.
template <class T>
Held<T> query(IUnknown* object, REFIID iid) {
  T* out = nullptr;
  if (object == nullptr || object->QueryInterface(iid, reinterpret_cast<void**>(&out)) != S_OK) return nullptr;
  return Held<T>(out);
}

// Records the questions and answers each with the test's answer.
struct AskRecorder final : IBinAskHost {
  // Copies the strings, so they can be compared after the call is over, and puts the reply into
  // the question itself, where the asking node reads it. A missing caption is kept as an empty
  // string.
  HRESULT Ask(BinQuestion* question) override {
    texts.emplace_back(question->text);
    captions.emplace_back(question->caption != nullptr ? question->caption : "");
    kinds.push_back(question->kind);
    question->answer = answer;
    return S_OK;
  }
  // 1 agrees to the deletion; a test sets 0 to decline, and DeleteChild then returns S_FALSE.
  LONG answer = 1;
  std::vector<std::string> texts, captions;
  // Runs parallel to texts and captions: the same index in all three belongs to one question.
  std::vector<LONG> kinds;
};

// Counts whole-folder notices only; the calls about single items are accepted and not recorded.
struct ChangeRecorder final : IBinFolderEvents {
  HRESULT FolderChanged(INamespaceFolder*) override {
    ++changes;
    return S_OK;
  }
  HRESULT ItemsAdded(INamespaceFolder*, const BinChildId*, LONG) override { return S_OK; }
  HRESULT ItemsRemoved(INamespaceFolder*, const BinChildId*, LONG) override { return S_OK; }
  HRESULT ItemsUpdated(INamespaceFolder*, const BinChildId*, LONG) override { return S_OK; }
  int changes = 0;
};

class NamespaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = norv::test::fresh_dir("binsrv_namespace_d");
    trash_ = norv::test::fresh_dir("binsrv_namespace_data");
    setenv("NORV_DRIVE_D", drive_.c_str(), 1);
    // The removable-drive test sets this variable and leaves it set, so it is cleared before each
    // test.
    unsetenv("NORV_DRIVE_TYPE_D");
    // Deleted files are looked for below this directory, in Trash/files.
    setenv("XDG_DATA_HOME", trash_.c_str(), 1);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // The purge bit lives in the registry and outlasts a test, so each one starts with the Recycle
    // Bin in use.
    SetPurge(false);
    fs::create_directories(drive_ / "pics" / "sub");
    // The text's four bytes are the size the folder listing test expects for a.jpg.
    write(drive_ / "pics" / "a.jpg", "jpeg");
    write(drive_ / "pics" / "b.png", "png");
  }
  void TearDown() override { CoUninitialize(); }

  static void write(const fs::path& path, const std::string& text) { norv::test::write_file(path, text); }

  // The Recycle Bin's purge bit: bit 3 of the fifth byte from the end.
  static void SetPurge(bool purge) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The block is 68 bytes, so the byte to set is at index 68 - 5 = 63; 0x08 is its bit 3, and
    // the other bytes stay zero.
    BYTE data[68] = {};
    data[sizeof data - 5] = purge ? 0x08 : 0x00;
    ASSERT_EQ(RegSetValueExA(key, "PurgeInfo", 0, REG_BINARY, data, sizeof data), ERROR_SUCCESS);
    RegCloseKey(key);
  }

  // The caller owns the new node. A failed creation is reported as a test failure and gives an
  // empty owner.
  static Held<INamespaceFolder> make(REFCLSID clsid) {
    INamespaceFolder* node = nullptr;
    EXPECT_EQ(CreateObjectByClsid(clsid, IID_INamespaceFolder, reinterpret_cast<void**>(&node)), S_OK);
    return Held<INamespaceFolder>(node);
  }

  // The folder node of a full path, opened through the drive list.
  static Held<INamespaceFolder> open(const char* path) {
    // One OpenChild call takes the whole path, so deeper folders need no stepping. The drive list
    // is released on return while the opened node lives on.
    const Held<INamespaceFolder> drives = make(CLSID_FolderNode);
    INamespaceFolder* node = nullptr;
    EXPECT_EQ(drives->OpenChild(&node, path), S_OK) << path;
    return Held<INamespaceFolder>(node);
  }

  // Answers "?" when the folder refuses the id or gives no text, so a lookup by name passes over
  // such an entry.
  static std::string name_of(INamespaceFolder* folder, BinChildId id) {
    BinItemInfo info{};
    info.mask = BIN_INFO_NAME;
    if (folder->GetChildInfo(id, &info) != S_OK || info.text == nullptr) return "?";
    return info.text;
  }

  // Every entry's id, one at a time as the browser asks.
  static std::vector<BinChildId> enumerate(INamespaceFolder* folder) {
    std::vector<BinChildId> ids;
    // Asks for one entry per call and moves the start on by one. A folder of four entries takes
    // five calls: starts 0 to 3 give an id each, and start 4 must answer BIN_S_ENUM_END with a
    // count of 0. Another failure code is reported and also ends the loop.
    for (LONG start = 0;; ++start) {
      BinChildId id = BIN_NO_CHILD;
      // The count goes both ways, entries wanted in and entries given out, so it is set again on
      // each turn.
      LONG count = 1;
      const HRESULT hr = folder->EnumChildren(&id, start, &count);
      if (hr != S_OK) {
        EXPECT_EQ(hr, BIN_S_ENUM_END);
        EXPECT_EQ(count, 0);
        break;
      }
      EXPECT_EQ(count, 1);
      ids.push_back(id);
    }
    return ids;
  }

  // Enumerates the folder afresh on each call, so it also finds files written after the folder was
  // opened. The name must match exactly; without a match the result is BIN_NO_CHILD.
  static BinChildId find(INamespaceFolder* folder, const std::string& name) {
    for (const BinChildId id : enumerate(folder))
      if (name_of(folder, id) == name) return id;
    return BIN_NO_CHILD;
  }

  fs::path drive_, trash_;
};

TEST_F(NamespaceTest, SupportedMasksByNode) {
  struct Case {
    const char* what;
    Held<INamespaceFolder> node;
    DWORD mask;
  };
  Held<INamespaceFolder> drive;
  {
    const Held<INamespaceFolder> drives = make(CLSID_FolderNode);
    ASSERT_EQ(drives->OpenChild(reinterpret_cast<INamespaceFolder**>(&drive), "D:\\"), S_OK);
  }
  Case cases[] = {
      {"root", make(CLSID_DeviceTreeRoot), 73},
      {"drive list", make(CLSID_FolderNode), 73},
      {"folder", open("D:\\pics"), 123},
      {"drive", std::move(drive), 333},
  };
  for (Case& c : cases) {
    // A mask of zero asks for no field; the node answers by filling in the mask of what it
    // supports.
    BinItemInfo info{};
    ASSERT_NE(c.node, nullptr) << c.what;
    EXPECT_EQ(c.node->GetInfo(&info), S_OK) << c.what;
    EXPECT_EQ(info.mask, c.mask) << c.what;
    // 0x200 is 512, a bit that lies outside all four masks in the table, so each node must refuse
    // it.
    info.mask = 0x200;
    EXPECT_EQ(c.node->GetInfo(&info), E_FAIL) << c.what;
  }
}

TEST_F(NamespaceTest, RemovableDriveGivesNoSizes) {
  setenv("NORV_DRIVE_TYPE_D", "removable", 1);
  const Held<INamespaceFolder> drive = open("D:\\");
  BinItemInfo info{};
  ASSERT_EQ(drive->GetInfo(&info), S_OK);
  // Taking 0x104 (260) away from 333 leaves 73, the same mask the drive list has.
  EXPECT_EQ(info.mask, 333u & ~0x104u);
  info.mask = BIN_INFO_TOTAL_BYTES;
  EXPECT_EQ(drive->GetInfo(&info), E_FAIL);
}

TEST_F(NamespaceTest, DriveListAnswersTheMappedDrivesAndTheirSizes) {
  const Held<INamespaceFolder> drives = make(CLSID_FolderNode);
  BinChildId d = BIN_NO_CHILD;
  for (const BinChildId id : enumerate(drives.get()))
    if (name_of(drives.get(), id) == "D:\\") d = id;
  ASSERT_NE(d, BIN_NO_CHILD);
  DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
  ASSERT_TRUE(GetDiskFreeSpaceA("D:\\", &sectors, &bytes, &freeClusters, &clusters));
  BinItemInfo info{};
  info.mask = BIN_INFO_NAME | BIN_INFO_TOTAL_BYTES | BIN_INFO_FREE_BYTES | BIN_INFO_KIND | BIN_INFO_FLAGS;
  // With a buffer and its size given, the name is written into the caller's memory; other tests
  // read it through the text pointer instead.
  char name[8] = {};
  info.name = name;
  info.nameSize = sizeof name;
  ASSERT_EQ(drives->GetChildInfo(d, &info), S_OK);
  EXPECT_STREQ(name, "D:\\");
  EXPECT_EQ(info.kind, BIN_ITEM_DRIVE);
  EXPECT_EQ(info.flags & BIN_FLAG_FOLDER, BIN_FLAG_FOLDER);
  // The cast comes first so that the whole product is computed in 64 bits; in 32 bits it would
  // wrap for drives of 4 GiB and more.
  EXPECT_EQ(info.totalBytes, ULONGLONG(sectors) * bytes * clusters);
  // Other programs write on the same disk meanwhile.
  const double free = double(ULONGLONG(sectors) * bytes * freeClusters);
  // The free space may differ by up to 1 GiB from the figure read above, but it must still be a
  // whole number of clusters.
  EXPECT_NEAR(double(info.freeBytes), free, 1024.0 * 1024 * 1024);
  EXPECT_EQ(info.freeBytes % (ULONGLONG(sectors) * bytes), 0u);
  // A drive's parent is the drive list, which is the top.
  INamespaceFolder* drive = nullptr;
  ASSERT_EQ(drives->Locate(&drive, d), S_OK);
  const Held<INamespaceFolder> held(drive);
  BinChildId parent = BIN_NO_CHILD;
  LONG count = 1;
  ASSERT_EQ(drive->EnumParents(&parent, 0, &count), S_OK);
  INamespaceFolder* up = nullptr;
  ASSERT_EQ(drive->Locate(&up, parent), S_OK);
  const Held<INamespaceFolder> list(up);
  count = 1;
  // The top of the tree refuses the question about parents outright instead of answering with an
  // empty list.
  EXPECT_EQ(up->EnumParents(&parent, 0, &count), BIN_E_NOT_SUPPORTED);
  // Freeing makes the id invalid, so this must be its last use: Locate then fails. The drive's
  // node is already owned by held, so its pointer can be reused here.
  EXPECT_EQ(drives->FreeEnumerated(&d, 1), S_OK);
  EXPECT_EQ(drives->Locate(&drive, d), E_FAIL);
}

TEST_F(NamespaceTest, RootHasTheDesktopAndTheDrivesWithoutTheDeviceClass) {
  const Held<INamespaceFolder> root = make(CLSID_DeviceTreeRoot);
  const std::vector<BinChildId> ids = enumerate(root.get());
  // Holds only while the device class is not registered, which is why the test that registers it
  // also removes it again.
  ASSERT_EQ(ids.size(), 2u);
  const char* names[] = {"Desktop", "Logical drives"};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    BinItemInfo info{};
    info.mask = BIN_INFO_NAME | BIN_INFO_KIND;
    ASSERT_EQ(root->GetChildInfo(ids[i], &info), S_OK);
    EXPECT_STREQ(info.text, names[i]);
    EXPECT_EQ(info.kind, BIN_ITEM_DEVICE_FOLDER);
  }
  BinItemInfo own{};
  own.mask = BIN_INFO_NAME;
  ASSERT_EQ(root->GetInfo(&own), S_OK);
  EXPECT_STREQ(own.text, "System");
  const auto tree = query<IDeviceTreeRoot>(root.get(), IID_IDeviceTreeRoot);
  ASSERT_NE(tree, nullptr);
  INamespaceFolder* node = nullptr;
  // Index 1 is the second child listed above. The root lists it as "Logical drives", while the
  // node calls itself "Logical Devices".
  ASSERT_EQ(tree->CreateChildNode(&node, 1), S_OK);
  const Held<INamespaceFolder> drives(node);
  // Cleared so that the name read from the root can't be mistaken for this node's answer.
  own.text = nullptr;
  ASSERT_EQ(drives->GetInfo(&own), S_OK);
  EXPECT_STREQ(own.text, "Logical Devices");
  EXPECT_EQ(tree->CreateChildNode(&node, 2), E_FAIL);
  // The pointer still held the drives node before the failing call, so the null must have been
  // written by that call.
  EXPECT_EQ(node, nullptr);
}

TEST_F(NamespaceTest, RootHasFourChildrenWithTheDeviceClass) {
  const std::string regsvr32 = (norv::test::bin_dir() / "regsvr32").string();
  const std::string server = (norv::test::bin_dir().parent_path() / "tests" / "binsrv_test_devices.so").string();
  // Registers the test device library silently; from then on the root shows two more children.
  ASSERT_EQ(norv::test::run_tool({regsvr32, "/s", server}), 0);
  const Held<INamespaceFolder> root = make(CLSID_DeviceTreeRoot);
  const std::vector<BinChildId> ids = enumerate(root.get());
  ASSERT_EQ(ids.size(), 4u);
  // The kinds are bit values: 24 is the 8 that the other three have plus 16.
  const std::pair<const char*, DWORD> children[] = {
      {"Desktop", 8}, {"Logical drives", 8}, {"Marvane", 8}, {"Chronobays", 24}};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    BinItemInfo info{};
    info.mask = BIN_INFO_NAME | BIN_INFO_KIND;
    ASSERT_EQ(root->GetChildInfo(ids[i], &info), S_OK);
    EXPECT_STREQ(info.text, children[i].first);
    EXPECT_EQ(info.kind, children[i].second);
  }
  // The fourth child is the device class's own "Devices\Chronobays".
  INamespaceFolder* devices = nullptr;
  ASSERT_EQ(root->Locate(&devices, ids[3]), S_OK);
  const Held<INamespaceFolder> held(devices);
  BinItemInfo info{};
  info.mask = BIN_INFO_NAME;
  ASSERT_EQ(devices->GetInfo(&info), S_OK);
  EXPECT_STREQ(info.text, "Devices\\Chronobays");
  // The registration outlasts the process's nodes, so it is undone to give the other tests a root
  // with two children.
  EXPECT_EQ(norv::test::run_tool({regsvr32, "/u", "/s", server}), 0);
}

TEST_F(NamespaceTest, FolderListsEntriesWithShortcutsMarked) {
  const Held<INamespaceFolder> target = open("D:\\pics\\a.jpg");
  {
    // A shortcut made through a file node of the folder.
    WIN32_FIND_DATAA data{};
    // Only the file name is filled in, without an extension; the node adds .lnk when it stores the
    // shortcut, as the store path below shows.
    std::snprintf(data.cFileName, sizeof data.cFileName, "%s", "to a");
    LinkNode* link = LinkNode::Make("D:\\pics\\", data);
    ASSERT_EQ(link->CreateLink("D:\\pics\\a.jpg"), S_OK);
    char resolved[MAX_PATH] = {};
    EXPECT_EQ(link->ResolveLink(resolved), S_OK);
    EXPECT_STREQ(resolved, "D:\\pics\\a.jpg");
    link->Release();
  }
  const Held<INamespaceFolder> pics = open("D:\\pics");
  // The infos are read after the loop, so their identifier pointers have to survive the later
  // calls for other entries.
  std::map<std::string, BinItemInfo> seen;
  for (const BinChildId id : enumerate(pics.get())) {
    BinItemInfo info{};
    info.mask = BIN_INFO_NAME | BIN_INFO_FLAGS | BIN_INFO_KIND | BIN_INFO_SIZE | BIN_INFO_IDENTIFIER;
    ASSERT_EQ(pics->GetChildInfo(id, &info), S_OK);
    seen[info.text] = info;
  }
  // The two pictures, the subfolder and the new shortcut.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen["a.jpg"].kind, BIN_ITEM_FILE);
  EXPECT_EQ(seen["a.jpg"].size, 4u);
  // An identifier is "CLSID:" followed by the full path, and a folder's ends in a backslash.
  EXPECT_STREQ(seen["a.jpg"].identifier, "CLSID:D:\\pics\\a.jpg");
  EXPECT_EQ(seen["sub"].kind, BIN_ITEM_FOLDER);
  EXPECT_EQ(seen["sub"].flags & BIN_FLAG_FOLDER, BIN_FLAG_FOLDER);
  EXPECT_STREQ(seen["sub"].identifier, "CLSID:D:\\pics\\sub\\");
  EXPECT_EQ(seen["to a"].flags & BIN_FLAG_LINK, BIN_FLAG_LINK);
  // The shortcut's store path keeps its extension; its path is its target.
  const BinChildId link = find(pics.get(), "to a");
  INamespaceFolder* node = nullptr;
  ASSERT_EQ(pics->Locate(&node, link), S_OK);
  const Held<INamespaceFolder> held(node);
  const auto storage = query<INamespaceStorage>(node, IID_INamespaceStorage);
  char path[MAX_PATH] = {};
  ASSERT_EQ(storage->GetStorePath(path), S_OK);
  EXPECT_STREQ(path, "D:\\pics\\to a.lnk");
  ASSERT_EQ(storage->GetPath(path), S_OK);
  EXPECT_STREQ(path, "D:\\pics\\a.jpg");
  // A start past the entries does not exist; an empty folder ends at once.
  BinChildId id = 0;
  LONG count = 1;
  // Start 9 lies beyond the four entries and is an error, whereas a start equal to the number of
  // entries is the normal end of the list.
  EXPECT_EQ(pics->EnumChildren(&id, 9, &count), BIN_E_NO_START);
  const Held<INamespaceFolder> sub = open("D:\\pics\\sub");
  EXPECT_TRUE(enumerate(sub.get()).empty());
}

TEST_F(NamespaceTest, CreateFolderOnlyOfKindTwo) {
  const Held<INamespaceFolder> pics = open("D:\\pics");
  INamespaceFolder* made = nullptr;
  // Kind 1 is refused before anything reaches the disk, as the next check shows.
  EXPECT_EQ(pics->CreateFolder(&made, "new", 1), E_FAIL);
  EXPECT_FALSE(fs::exists(drive_ / "pics" / "new"));
  // A name that would lead out of the folder is refused.
  EXPECT_EQ(pics->CreateFolder(&made, "..\\out", 2), E_FAIL);
  ASSERT_EQ(pics->CreateFolder(&made, "new", 2), S_OK);
  const Held<INamespaceFolder> held(made);
  EXPECT_TRUE(fs::is_directory(drive_ / "pics" / "new"));
  BinItemInfo info{};
  info.mask = BIN_INFO_NAME | BIN_INFO_KIND;
  ASSERT_EQ(made->GetInfo(&info), S_OK);
  EXPECT_STREQ(info.text, "new");
  EXPECT_EQ(info.kind, BIN_ITEM_FOLDER);
  // The name is taken by now: an existing folder is not opened in place of a new one.
  EXPECT_EQ(pics->CreateFolder(&made, "new", 2), E_FAIL);
}

TEST_F(NamespaceTest, DeleteAsksByKindAndSendsToTheTrash) {
  write(drive_ / "pics" / "locked.txt", "x");
  // Without the owner's write permission the file counts as read-only, which changes the
  // question's wording.
  fs::permissions(drive_ / "pics" / "locked.txt", fs::perms::owner_write, fs::perm_options::remove);
  struct Case {
    const char* name;
    bool purge;
    const char* question;
    const char* caption;
  };
  const Case cases[] = {
      {"a.jpg", false, "Are you sure you want to send a.jpg to the Recycle Bin?", "Confirm File Delete"},
      {"sub", false, "Are you sure you want to remove the folder sub and move all its contents to the Recycle Bin?",
       "Confirm Folder Delete"},
      {"locked.txt", false, "Are you sure you want to send the read-only file locked.txt to the Recycle Bin?",
       "Confirm File Delete"},
      {"b.png", true, " Are you sure you want to delete this file?", "Confirm File Delete"},
  };
  for (const Case& c : cases) {
    // Set before the folder is opened, so the whole row runs under one setting: the first three
    // send to the trash, and the last deletes outright.
    SetPurge(c.purge);
    const Held<INamespaceFolder> pics = open("D:\\pics");
    const BinChildId id = find(pics.get(), c.name);
    ASSERT_NE(id, BIN_NO_CHILD) << c.name;
    // Declining comes first and must leave the entry in place, so that the same id can then be
    // deleted with a yes.
    AskRecorder no;
    no.answer = 0;
    EXPECT_EQ(pics->DeleteChild(id, &no), S_FALSE) << c.name;
    EXPECT_TRUE(fs::exists(drive_ / "pics" / c.name)) << c.name;
    AskRecorder yes;
    ASSERT_EQ(pics->DeleteChild(id, &yes), S_OK) << c.name;
    ASSERT_EQ(yes.texts.size(), 1u);
    EXPECT_EQ(yes.texts[0], c.question);
    EXPECT_EQ(yes.captions[0], c.caption);
    EXPECT_FALSE(fs::exists(drive_ / "pics" / c.name)) << c.name;
    // With the purge bit set, the file must be gone from the folder and absent from the trash as
    // well.
    EXPECT_EQ(fs::exists(trash_ / "Trash" / "files" / c.name), !c.purge) << c.name;
  }
}

TEST_F(NamespaceTest, ReadOnlyFolderQuestionWithoutTheRecycleBin) {
  SetPurge(true);
  const Held<INamespaceFolder> pics = open("D:\\pics");
  const BinChildId id = find(pics.get(), "sub");
  // The attribute is set after the id was enumerated, so the question must reflect the folder's
  // state at the time of the delete.
  ASSERT_TRUE(SetFileAttributesA("D:\\pics\\sub", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
  AskRecorder yes;
  EXPECT_EQ(pics->DeleteChild(id, &yes), S_OK);
  ASSERT_EQ(yes.texts.size(), 1u);
  EXPECT_EQ(yes.texts[0], " Are you sure you want to delete this read-only folder and all its contents?");
  EXPECT_FALSE(fs::exists(drive_ / "pics" / "sub"));
}

TEST_F(NamespaceTest, DeleteSeveralAsksOnce) {
  const Held<INamespaceFolder> pics = open("D:\\pics");
  const BinChildId ids[] = {find(pics.get(), "a.jpg"), find(pics.get(), "b.png")};
  AskRecorder yes;
  // The list is confirmed as a whole: two ids lead to one question that names their number.
  ASSERT_EQ(pics->DeleteChildren(ids, 2, &yes), S_OK);
  ASSERT_EQ(yes.texts.size(), 1u);
  EXPECT_EQ(yes.texts[0], "Are you sure you want to send these 2 items to the Recycle Bin?");
  EXPECT_TRUE(fs::exists(trash_ / "Trash" / "files" / "a.jpg"));
  EXPECT_TRUE(fs::exists(trash_ / "Trash" / "files" / "b.png"));
  // The folder stays open across this change, so the purge bit has to be looked up for the delete
  // and not just when the folder is opened.
  SetPurge(true);
  write(drive_ / "pics" / "c.txt", "c");
  write(drive_ / "pics" / "d.txt", "d");
  const BinChildId more[] = {find(pics.get(), "c.txt"), find(pics.get(), "d.txt")};
  AskRecorder again;
  ASSERT_EQ(pics->DeleteChildren(more, 2, &again), S_OK);
  EXPECT_EQ(again.texts[0], "Are you sure you want to delete these 2 items?");
  EXPECT_FALSE(fs::exists(drive_ / "pics" / "c.txt"));
}

TEST_F(NamespaceTest, FailedDeleteIsReported) {
  const Held<INamespaceFolder> pics = open("D:\\pics");
  const BinChildId id = find(pics.get(), "a.jpg");
  // Held open without sharing: the shell's delete leaves it alone.
  const HANDLE held = CreateFileA("D:\\pics\\a.jpg", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  AskRecorder yes;
  // A delete that was agreed to but failed returns E_FAIL, unlike the S_FALSE of one that was
  // declined.
  EXPECT_EQ(pics->DeleteChild(id, &yes), E_FAIL);
  CloseHandle(held);
  // The first text is the confirmation, the second the notice of the failure. Only the notice's
  // beginning is compared, which leaves the error code open.
  ASSERT_EQ(yes.texts.size(), 2u);
  EXPECT_EQ(yes.texts[1].rfind("Delete was unable to complete. Error Code[", 0), 0u) << yes.texts[1];
  EXPECT_EQ(yes.kinds[1], BIN_QUESTION_NOTICE);
  EXPECT_TRUE(fs::exists(drive_ / "pics" / "a.jpg"));
}

TEST_F(NamespaceTest, MoveChildRenamesAndMovesKeepingShortcuts) {
  WIN32_FIND_DATAA data{};
  std::snprintf(data.cFileName, sizeof data.cFileName, "%s", "short");
  LinkNode* made = LinkNode::Make("D:\\pics\\", data);
  ASSERT_EQ(made->CreateLink("D:\\pics\\a.jpg"), S_OK);
  made->Release();
  const Held<INamespaceFolder> pics = open("D:\\pics");
  // Both ids are looked up once and used through the renames below, so an id has to follow its
  // entry to the new name.
  const BinChildId a = find(pics.get(), "a.jpg");
  const BinChildId link = find(pics.get(), "short");
  // A rename onto an existing name replaces nothing.
  EXPECT_EQ(pics->MoveChild(a, "b.png"), E_FAIL);
  // The refused rename must also leave the other file's content untouched.
  EXPECT_EQ(norv::test::file_text(drive_ / "pics" / "b.png"), "png");
  ASSERT_EQ(pics->MoveChild(a, "c.jpg"), S_OK);
  EXPECT_TRUE(fs::exists(drive_ / "pics" / "c.jpg"));
  EXPECT_EQ(name_of(pics.get(), a), "c.jpg");
  // The new name comes without an extension; the file on disk keeps .lnk and the shown name leaves
  // it out.
  ASSERT_EQ(pics->MoveChild(link, "longer"), S_OK);
  EXPECT_TRUE(fs::exists(drive_ / "pics" / "longer.lnk"));
  EXPECT_EQ(name_of(pics.get(), link), "longer");
  // A full path to an existing folder moves the file into it under its current name, while a bare
  // name renames it in place.
  ASSERT_EQ(pics->MoveChild(a, "D:\\pics\\sub"), S_OK);
  EXPECT_TRUE(fs::exists(drive_ / "pics" / "sub" / "c.jpg"));
  EXPECT_EQ(pics->MoveChild(a, "D:\\nowhere"), E_FAIL);
}

TEST_F(NamespaceTest, WatchReportsAFileAddedByAnotherThread) {
  const Held<INamespaceFolder> pics = open("D:\\pics");
  const auto watch = query<INamespaceWatch>(pics.get(), IID_INamespaceWatch);
  ASSERT_NE(watch, nullptr);
  ChangeRecorder recorder;
  ASSERT_EQ(watch->SetWatcher(&recorder), S_OK);
  ASSERT_EQ(watch->WatchChanges(), S_OK);
  // S_FALSE says that a watch is already running.
  EXPECT_EQ(watch->WatchChanges(), S_FALSE);
  std::thread writer([&] { write(drive_ / "pics" / "new.jpg", "new"); });
  // An EXPECT, so that a failed wait still reaches the join: destroying a thread that was not
  // joined would end the program.
  EXPECT_EQ(watch->WaitForChange(30000), S_OK);
  writer.join();
  write(drive_ / "pics" / "newer.jpg", "newer");
  // The write is finished before this wait begins, so a change that is already there must satisfy
  // it.
  ASSERT_EQ(watch->WaitForChange(30000), S_OK);
  write(drive_ / "pics" / "newest.jpg", "newest");
  // Polls for up to 3000 turns of 10 ms, about 30 seconds. It stops once the recorder has heard of
  // a change or WatchChanges answers S_OK in place of the S_FALSE of a running watch.
  for (int i = 0; i < 3000 && recorder.changes == 0; ++i) {
    if (watch->WatchChanges() == S_OK) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Three files were written, but the recorder hears of a single folder change.
  EXPECT_EQ(recorder.changes, 1);
}

TEST_F(NamespaceTest, DesktopListsTheShellsEntriesWithIcons) {
  const Held<INamespaceFolder> root = make(CLSID_DeviceTreeRoot);
  const auto tree = query<IDeviceTreeRoot>(root.get(), IID_IDeviceTreeRoot);
  INamespaceFolder* node = nullptr;
  ASSERT_EQ(tree->CreateChildNode(&node, 0), S_OK);
  const Held<INamespaceFolder> desktop(node);
  BinItemInfo own{};
  own.mask = BIN_INFO_NAME;
  ASSERT_EQ(desktop->GetInfo(&own), S_OK);
  EXPECT_STREQ(own.text, "Desktop");
  const std::vector<BinChildId> ids = enumerate(desktop.get());
  // An ASSERT, because the first id is used right after it.
  ASSERT_FALSE(ids.empty());
  INamespaceFolder* first = nullptr;
  ASSERT_EQ(desktop->Locate(&first, ids[0]), S_OK);
  const Held<INamespaceFolder> entry(first);
  BinItemInfo info{};
  info.mask = BIN_INFO_NAME | BIN_INFO_FLAGS;
  ASSERT_EQ(entry->GetInfo(&info), S_OK);
  EXPECT_NE(std::string(info.text), "");
  const auto icon = query<IDesktopIcon>(first, IID_IDesktopIcon);
  ASSERT_NE(icon, nullptr);
  BinImageDescriptor picture{};
  // The bitmap's memory passes to the caller, who frees it with std::free at the end of the test.
  ASSERT_EQ(icon->GetIconBitmap(&picture, 0), S_OK);
  EXPECT_EQ(picture.type, 2);
  LONG width = 0, height = 0;
  ASSERT_EQ(icon->GetIconSize(&width, &height), S_OK);
  EXPECT_EQ(picture.width, width);
  EXPECT_EQ(picture.height, height);
  // Some pixel of an icon is opaque and some of its corners' is not.
  int opaque = 0;
  // A pixel takes four bytes with its opacity in the last, and rows lie stride bytes apart: for x
  // = 2 and y = 1 the byte read is stride + 11. Values above 0x80 count as opaque.
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) opaque += picture.bits[y * picture.stride + x * 4 + 3] > 0x80;
  EXPECT_GT(opaque, 0);
  std::free(picture.bits);
}

}  // namespace
}  // namespace binsrv
