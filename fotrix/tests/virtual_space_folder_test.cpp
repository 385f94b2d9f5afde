// The pad's namespace folder: what the browser reads of it (enumeration, information, picons) and
// what the pad reports through it, also while the browser's picon thread reads and the window
// thread deletes snaps.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "binsrv/binsrv_ids.h"
#include "norv/test_support.h"
#include "pad/snap_entries.h"
#include "pad/virtual_space_folder.h"
#include "win/com.h"

namespace fotrix {
namespace {

// The folder's one answer for whatever it does not offer: refused calls, refused fields and the
// end of the list.
constexpr HRESULT kRefused = VirtualSpaceFolder::kNotOffered;

// A thumbnail whose stored rows (bottom row first) are each filled with their own row number.
std::vector<std::uint8_t> RowNumberedThumbnail(std::uint8_t offset = 0) {
  // Row numbers make the vertical order visible in the bytes. With offset 7 the bottom row, stored
  // first, holds 7 and the top row, stored last, holds 95 + 7 = 102.
  std::vector<std::uint8_t> pixels(kThumbnailBytes);
  for (int row = 0; row < kThumbnailHeight; ++row)
    std::memset(pixels.data() + std::size_t(row) * kThumbnailStride, row + offset,
                kThumbnailStride);
  return pixels;
}

// A folder with one reference, given back at the end.
struct FolderRef {
  // Takes the first reference, so counts in the tests start from 1. The id -1 is the folder
  // itself, and a null pad is a pad that has closed.
  explicit FolderRef(std::shared_ptr<SnapEntries> pad = nullptr) : folder(new VirtualSpaceFolder(-1, std::move(pad))) {
    folder->AddRef();
  }
  ~FolderRef() { folder->Release(); }
  VirtualSpaceFolder* operator->() const { return folder; }
  VirtualSpaceFolder* folder;
};

// The browser's receiver: what it was told, in order.
class RecordingWatcher final : public IBinFolderEvents {
 public:
  // The node is kept only to be compared and holds no reference.
  struct Report {
    std::string kind;
    INamespaceFolder* node;
    std::vector<BinChildId> ids;
    // Lets whole lists of reports be compared at once, including their order.
    bool operator==(const Report&) const = default;
  };
  HRESULT FolderChanged(INamespaceFolder* node) override { return Keep("changed", node, nullptr, 0); }
  HRESULT ItemsAdded(INamespaceFolder* node, const BinChildId* ids, LONG count) override {
    return Keep("added", node, ids, count);
  }
  HRESULT ItemsRemoved(INamespaceFolder* node, const BinChildId* ids, LONG count) override {
    return Keep("removed", node, ids, count);
  }
  HRESULT ItemsUpdated(INamespaceFolder* node, const BinChildId* ids, LONG count) override {
    return Keep("updated", node, ids, count);
  }
  // Returns a copy made under the lock, so the caller can read it while other threads go on
  // reporting.
  std::vector<Report> reports() const {
    std::lock_guard guard(lock_);
    return reports_;
  }

 private:
  HRESULT Keep(const char* kind, INamespaceFolder* node, const BinChildId* ids, LONG count) {
    std::lock_guard guard(lock_);
    // The ids are copied because the caller's array need not outlive the call; some reports pass
    // the address of a local variable. A null array gives an empty list.
    reports_.push_back({kind, node, ids != nullptr ? std::vector<BinChildId>(ids, ids + count) : std::vector<BinChildId>{}});
    return S_OK;
  }
  mutable std::mutex lock_;
  std::vector<Report> reports_;
};

// Ids follow the order of the captions, starting at 0.
std::shared_ptr<SnapEntries> PadOf(std::initializer_list<const char*> captions) {
  auto pad = std::make_shared<SnapEntries>();
  for (const char* caption : captions) pad->Append(std::string("S0000") + caption + ".spd", caption, RowNumberedThumbnail());
  return pad;
}

TEST(VirtualSpaceFolder, EnumeratesListedIdsOneAtATimeAndAnswersMinusOneAtTheEnd) {
  struct Case {
    const char* name;
    int snaps, deleted;
    // The count is used both ways: it goes in as the number asked for and comes back as the number
    // given.
    LONG start, asked;
    HRESULT result;
    std::vector<BinChildId> ids;
  };
  // An id is a place in the list and a deleted snap keeps its place, so with snap 1 deleted,
  // places 1 and 2 still answer. Asking for 5 from place 1 of three gives ids 1 and 2 and a count
  // of 2.
  const Case cases[] = {
      {"empty pad", 0, -1, 0, 1, kRefused, {}},
      {"first of three", 3, -1, 0, 1, S_OK, {0}},
      {"last of three", 3, -1, 2, 1, S_OK, {2}},
      {"past the end", 3, -1, 3, 1, kRefused, {}},
      {"a deleted snap keeps its place", 3, 1, 1, 1, S_OK, {1}},
      {"a deleted snap does not shorten the list", 3, 1, 2, 1, S_OK, {2}},
      {"more asked than remain", 3, -1, 1, 5, S_OK, {1, 2}},
      {"negative start", 3, -1, -1, 1, kRefused, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pad = std::make_shared<SnapEntries>();
    // Only the ids matter here, so the snaps get no thumbnail.
    for (int at = 0; at < c.snaps; ++at) pad->Append("S.spd", std::to_string(at), {});
    if (c.deleted >= 0) {
      ASSERT_TRUE(pad->Remove(c.deleted));
    }
    FolderRef folder(pad);
    // Filled with -7, which is no id, so a place that the folder failed to write is not taken for
    // an answer.
    std::vector<BinChildId> ids(8, -7);
    LONG count = c.asked;
    EXPECT_EQ(folder->EnumChildren(ids.data(), c.start, &count), c.result);
    EXPECT_EQ(count, LONG(c.ids.size()));
    ids.resize(c.ids.size());
    EXPECT_EQ(ids, c.ids);
  }
  // A folder without a pad refuses as an empty one does, and must still set the count to 0.
  FolderRef closed;
  LONG count = 1;
  BinChildId id = -7;
  EXPECT_EQ(closed->EnumChildren(&id, 0, &count), kRefused);
  EXPECT_EQ(count, 0);
}

TEST(VirtualSpaceFolder, AnswersItsOwnAndItsChildrensInformationByMask) {
  // Marks the rows that ask the folder through GetInfo; the others go to GetChildInfo with the
  // row's id.
  constexpr BinChildId kOwn = -1;
  constexpr BinChildId kDeleted = 2;
  struct Case {
    const char* name;
    BinChildId id;  // kOwn asks the folder about itself
    DWORD mask;
    const char* buffer;  // null: no name buffer
    DWORD size;
    HRESULT result;
    DWORD mask_after;
    DWORD flags;
    const char* name_after;  // the text handed out, or the buffer's content
  };
  // A mask of 0 asks which fields there are and gets 9, the name (1) and the flags (8). A name is
  // appended to what the buffer holds and cut to its size: "ab" in 10 bytes takes seven more
  // letters and the terminator, "abMy virt". Text already too long is cut as well, so size 4
  // leaves "abc".
  const Case cases[] = {
      {"own fields", kOwn, 0, nullptr, 0, S_OK, 9, 0, nullptr},
      {"own view refused", kOwn, 0x80, nullptr, 0, kRefused, 0x80, 0, nullptr},
      {"own flags", kOwn, 8, nullptr, 0, S_OK, 8, 8, nullptr},
      {"own name by pointer", kOwn, 1, nullptr, 0, S_OK, 1, 0, "My virtual Space"},
      {"own name into a buffer", kOwn, 0x49, "", 40, S_OK, 0x49, 8, "My virtual Space"},
      {"own name appended and cut", kOwn, 1, "ab", 10, S_OK, 1, 0, "abMy virt"},
      {"own name into a full buffer", kOwn, 1, "abcdefghij", 4, S_OK, 1, 0, "abc"},
      {"child fields", 1, 0, nullptr, 0, S_OK, 9, 0, nullptr},
      {"child size refused", 1, 0x20, nullptr, 0, kRefused, 0x20, 0, nullptr},
      {"child caption by pointer", 1, 1, nullptr, 0, S_OK, 1, 0, "0.1"},
      {"child caption and flags", 1, 9, "", 40, S_OK, 9, 2, "0.1"},
      {"child caption cut", 1, 1, "x", 3, S_OK, 1, 0, "x0"},
      {"deleted child keeps the buffer", kDeleted, 1, "keep", 40, S_OK, 1, 0, "keep"},
      {"deleted child gives no pointer", kDeleted, 1, nullptr, 0, S_OK, 1, 0, nullptr},
  };
  auto pad = PadOf({"0", "0.1", "1"});
  ASSERT_TRUE(pad->Remove(kDeleted));
  FolderRef folder(pad);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[48];
    // A known filling, so that a byte written beyond the expected end can be found afterwards.
    std::memset(buffer, '#', sizeof buffer);
    if (c.buffer != nullptr) std::memcpy(buffer, c.buffer, std::strlen(c.buffer) + 1);
    BinItemInfo info{};
    info.mask = c.mask;
    info.name = c.buffer != nullptr ? buffer : nullptr;
    info.nameSize = c.size;
    const HRESULT result = c.id == kOwn ? folder->GetInfo(&info) : folder->GetChildInfo(c.id, &info);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(info.mask, c.mask_after);
    EXPECT_EQ(info.flags, c.flags);
    // Without a buffer the name comes back as a pointer in text; with one, text must stay null and
    // the name stands in the buffer.
    if (c.buffer == nullptr) {
      EXPECT_STREQ(info.text, c.name_after);
      continue;
    }
    EXPECT_EQ(info.text, nullptr);
    EXPECT_STREQ(buffer, c.name_after);
    // Nothing is written past the caller's buffer.
    const std::size_t written = std::max<std::size_t>(c.size, std::strlen(c.buffer) + 1);
    // Checking starts at the larger of the given size and the text put in at the start. For
    // "abcdefghij" with size 4 that is byte 11, since the test itself wrote the first eleven.
    for (std::size_t at = written; at < sizeof buffer; ++at) ASSERT_EQ(buffer[at], '#') << at;
  }
}

TEST(VirtualSpaceFolder, GivesItsThreeTablesAndLocatesChildrenWithOneReference) {
  FolderRef folder(PadOf({"7"}));
  INamespaceFolder* node = folder.folder;
  struct Case {
    const char* name;
    IID iid;
    void* expected;
  };
  // The casts matter: each interface of the object has its own address, so the expected pointers
  // differ although the object is the same.
  const Case cases[] = {
      {"IUnknown", IID_IUnknown, static_cast<INamespaceFolder*>(folder.folder)},
      {"folder", IID_INamespaceFolder, static_cast<INamespaceFolder*>(folder.folder)},
      {"desktop icon", IID_IDesktopIcon, static_cast<IDesktopIcon*>(folder.folder)},
      {"change watch", IID_INamespaceWatch, static_cast<INamespaceWatch*>(folder.folder)},
      {"storage", IID_INamespaceStorage, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as something other than null, so the null expected for an unsupported interface must
    // have been written by the call.
    void* answer = &folder;
    EXPECT_EQ(node->QueryInterface(c.iid, &answer), c.expected != nullptr ? S_OK : E_NOINTERFACE);
    EXPECT_EQ(answer, c.expected);
    if (answer == nullptr) continue;
    // Each table answers for the others from its own place, and each answer holds a reference.
    auto* unknown = static_cast<IUnknown*>(answer);
    void* back = nullptr;
    EXPECT_EQ(unknown->QueryInterface(IID_INamespaceFolder, &back), S_OK);
    EXPECT_EQ(back, node);
    // Three references are held at this point: the test's own, the answer and the way back. The
    // two releases must therefore leave 2 and then 1, also when the second goes through another
    // interface.
    EXPECT_EQ(node->Release(), 2u);
    EXPECT_EQ(unknown->Release(), 1u);
  }

  INamespaceFolder* child = nullptr;
  ASSERT_EQ(node->Locate(&child, 0), S_OK);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(static_cast<VirtualSpaceFolder*>(child)->id(), 0);
  // The child carries the pad's snap: its picon is the snap's thumbnail.
  void* icon = nullptr;
  ASSERT_EQ(child->QueryInterface(IID_IDesktopIcon, &icon), S_OK);
  BinImageDescriptor picture{0, 128, 96, nullptr, 0};
  EXPECT_EQ(static_cast<IDesktopIcon*>(icon)->GetIconBitmap(&picture, 0), S_OK);
  // This pad has no drawing surface, so the buffer is plain heap memory that the caller frees.
  std::free(picture.bits);
  static_cast<IDesktopIcon*>(icon)->Release();
  // The child is an object apart from its parent, with only the reference Locate gave, so it ends
  // here. The icon's reference had to go first.
  EXPECT_EQ(child->Release(), 0u);

  // The numbers only choose a call, with 15 falling through to CreateChild. Each of the six must
  // refuse.
  for (LONG slot : {4, 8, 10, 12, 13, 15}) {
    SCOPED_TRACE(slot);
    INamespaceFolder* made = folder.folder;
    BinChildId ids[1] = {0};
    LONG count = 1;
    const HRESULT result = slot == 4    ? node->OpenChild(&made, "7")
                           : slot == 8  ? node->EnumParents(ids, 0, &count)
                           : slot == 10 ? node->DeleteChildren(ids, 1, nullptr)
                           : slot == 12 ? node->MoveChild(0, "x")
                           : slot == 13 ? node->Reserved13()
                                        : node->CreateChild(&made, 0);
    EXPECT_EQ(result, kRefused);
  }
}

TEST(VirtualSpaceFolder, ReportsAddedAndDeletedSnapsToItsWatcherOnly) {
  auto pad = PadOf({"0", "1"});
  FolderRef folder(pad);
  RecordingWatcher watcher;
  // Without a watcher nothing is reported and nothing fails.
  EXPECT_EQ(folder->DeleteChild(0, nullptr), S_OK);
  ASSERT_EQ(folder->SetWatcher(&watcher), S_OK);
  EXPECT_EQ(folder->DeleteChild(1, nullptr), S_OK);
  const BinChildId added[] = {2, 3};
  folder->ReportAdded(added, 2);
  INamespaceFolder* created = folder.folder;
  // Answers S_OK but makes no folder: the pointer is set to null, and the watcher still hears of
  // an added child 23.
  EXPECT_EQ(folder->CreateFolder(&created, "new", 0), S_OK);
  EXPECT_EQ(created, nullptr);
  EXPECT_EQ(folder->WatchChanges(), S_OK);
  // Taken off before the watcher goes out of scope, since it is a local destroyed before the
  // folder. The deletion after this must not appear in the reports.
  ASSERT_EQ(folder->SetWatcher(nullptr), S_OK);
  EXPECT_EQ(folder->DeleteChild(0, nullptr), S_OK);

  INamespaceFolder* self = folder.folder;
  const std::vector<RecordingWatcher::Report> expected = {
      {"removed", self, {1}}, {"added", self, {2, 3}}, {"added", self, {23}}};
  EXPECT_EQ(watcher.reports(), expected);
  // Reporting a deletion deletes nothing: the pad deletes its snaps itself.
  EXPECT_NE(pad->Find(1), nullptr);
}

TEST(VirtualSpaceFolder, CopiesThumbnailsIntoPiconsTopRowFirst) {
  auto pad = std::make_shared<SnapEntries>();
  pad->Append("S00000000.spd", "0", RowNumberedThumbnail());
  pad->Append("S00000001.spd", "0.1", RowNumberedThumbnail(100));
  ASSERT_TRUE(pad->Remove(1));
  struct Case {
    const char* name;
    BinChildId id;
    SHORT width, height;
    HRESULT result;
    int rows_copied;  // of the snap's thumbnail, top row first; -1: none
  };
  // A picon of another size is not scaled but filled from the top left corner. At 40 by 30 it gets
  // 40 columns of the top 30 rows, so its last row holds 95 - 29 = 66. A deleted snap still gives
  // a buffer, and a width of 0 is refused.
  const Case cases[] = {
      {"picon size", 0, 128, 96, S_OK, 96},
      {"smaller picon", 0, 40, 30, S_OK, 30},
      {"larger picon gets the thumbnail only", 0, 200, 150, S_OK, 96},
      {"deleted snap", 1, 128, 96, S_OK, -1},
      {"empty picon", 0, 0, 96, E_INVALIDARG, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FolderRef child(pad);
    INamespaceFolder* located = nullptr;
    ASSERT_EQ(child->Locate(&located, c.id), S_OK);
    // Goes through the class because the two interfaces are unrelated bases, and a static_cast
    // cannot lead from one straight to the other.
    auto* icon = static_cast<IDesktopIcon*>(static_cast<VirtualSpaceFolder*>(located));
    BinImageDescriptor picture{0, c.width, c.height, nullptr, 0};
    EXPECT_EQ(icon->GetIconBitmap(&picture, 0), c.result);
    // Released before the pixels are read: the buffer belongs to the caller and does not depend on
    // the child.
    located->Release();
    if (c.result != S_OK) continue;
    ASSERT_NE(picture.bits, nullptr);
    EXPECT_EQ(picture.type, 1);
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    // Three bytes for each pixel and no padding between rows, so a width of 40 gives 120.
    EXPECT_EQ(picture.stride, 3 * c.width);
    const int columns = std::min<int>(c.width, kThumbnailWidth) * 3;
    for (int y = 0; y < c.rows_copied; ++y) {
      const std::uint8_t* row = picture.bits + std::size_t(y) * std::size_t(picture.stride);
      const std::vector<std::uint8_t> expected(std::size_t(columns), std::uint8_t(95 - y));
      ASSERT_EQ(std::vector<std::uint8_t>(row, row + columns), expected) << "row " << y;
    }
    std::free(picture.bits);
  }
  LONG width = 5, height = 5;
  FolderRef folder(pad);
  // Succeeds with a size of 0 by 0, and the 5s show that both values were written.
  EXPECT_EQ(folder->GetIconSize(&width, &height), S_OK);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  // Once the pad has closed there is nothing to draw from.
  folder->SetPad(nullptr);
  BinImageDescriptor picture{0, 128, 96, nullptr, 0};
  EXPECT_EQ(folder->GetIconBitmap(&picture, 0), E_FAIL);
  EXPECT_EQ(picture.bits, nullptr);
}

// With the pad's drawing surface the picon's buffer is the surface's, which the browser gives
// back with FreeBuffer.
TEST(VirtualSpaceFolder, TakesPiconBuffersFromThePadsDrawingSurface) {
  // Registers the server that provides the drawing surface; without that the class could not be
  // created below.
  ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s",
                                  (norv::test::bin_dir() / "binsrv2.so").string()}),
            0);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  IDrawSurface* surface = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DrawSurface, nullptr, CLSCTX_INPROC_SERVER, IID_IDrawSurface,
                             reinterpret_cast<void**>(&surface)),
            S_OK);
  {
    // The inner block makes the pad and the folder end before the surface's last reference is
    // given back, so that release can be expected to reach 0.
    auto pad = std::make_shared<SnapEntries>(surface);
    pad->Append("S00000000.spd", "0", RowNumberedThumbnail(7));
    FolderRef folder(pad);
    INamespaceFolder* child = nullptr;
    ASSERT_EQ(folder->Locate(&child, 0), S_OK);
    BinImageDescriptor picture{0, 128, 96, nullptr, 0};
    EXPECT_EQ(static_cast<VirtualSpaceFolder*>(child)->GetIconBitmap(&picture, 0), S_OK);
    child->Release();
    ASSERT_NE(picture.bits, nullptr);
    EXPECT_EQ(picture.stride, 384);
    // The first byte belongs to the top row, 95 plus the offset 7. The last one, byte 383 of row
    // 95, belongs to the bottom row, 0 plus 7.
    EXPECT_EQ(picture.bits[0], 7 + 95);
    EXPECT_EQ(picture.bits[95 * 384 + 383], 7);
    EXPECT_EQ(surface->FreeBuffer(picture.bits), S_OK);
  }
  // The pad's list held its own reference, given back with it.
  EXPECT_EQ(surface->Release(), 0u);
  CoUninitialize();
}

// The browser's picon thread asks for captions and picons while the window thread deletes snaps
// and reports them, and adds new ones.
TEST(VirtualSpaceFolderThreads, PiconRequestsRunWhileSnapsAreDeleted) {
  constexpr int kSnaps = 64;
  auto pad = std::make_shared<SnapEntries>();
  // Each caption is the snap's own id, which lets the loader check any name it gets without
  // knowing what has been deleted.
  for (int at = 0; at < kSnaps; ++at) pad->Append("S.spd", std::to_string(at), RowNumberedThumbnail());
  FolderRef folder(pad);
  RecordingWatcher watcher;
  folder->SetWatcher(&watcher);

  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  // Written only by the loader and read only after it has been joined, so it needs no lock.
  std::vector<std::string> mismatches;
  std::thread loader([&] {
    while (!stop.load()) {
      // Walks the list one id at a time until the folder refuses, which is how the end is found
      // while the list is still growing.
      for (LONG start = 0;; ++start) {
        BinChildId id = -1;
        LONG count = 1;
        if (folder->EnumChildren(&id, start, &count) != S_OK) break;
        BinItemInfo info{};
        info.mask = BIN_INFO_NAME;
        folder->GetChildInfo(id, &info);
        // A snap that is already deleted gives no text, and that is allowed; a text that belongs
        // to another id is not.
        if (info.text != nullptr && std::string(info.text) != std::to_string(id))
          mismatches.push_back(std::to_string(id) + " named " + info.text);
        INamespaceFolder* child = nullptr;
        if (folder->Locate(&child, id) != S_OK) continue;
        BinImageDescriptor picture{0, 128, 96, nullptr, 0};
        if (static_cast<VirtualSpaceFolder*>(child)->GetIconBitmap(&picture, 0) == S_OK) {
          if (picture.type != 1 || picture.bits == nullptr) mismatches.push_back("picon of " + std::to_string(id));
          std::free(picture.bits);
        }
        child->Release();
      }
      rounds.fetch_add(1);
    }
  });
  // Deletes every other snap while the loader runs, waiting for it to make rounds in between.
  for (BinChildId id = 0; id < kSnaps; id += 2) {
    // Waits until at least one more round has ended before each deletion, so the deletions are
    // spread over the loader's reading and do not all happen before it starts.
    const int seen = rounds.load();
    while (rounds.load() == seen) std::this_thread::yield();
    ASSERT_TRUE(pad->Remove(id));
    folder->DeleteChild(id, nullptr);
    // The number of listed snaps before the append is the id the new one will get, 64 for the
    // first, so the rule that the caption equals the id still holds.
    const BinChildId added = pad->Append("S.spd", std::to_string(pad->Listed()), RowNumberedThumbnail());
    folder->ReportAdded(&added, 1);
  }
  stop = true;
  // The loader uses this test's local variables by reference, so it must have ended before the
  // results are read.
  loader.join();
  EXPECT_EQ(mismatches, std::vector<std::string>{});
  // 32 snaps were deleted and 32 added, so 64 remain. The list keeps the deleted places and so has
  // 64 + 32 = 96, and the watcher has 32 removals and 32 additions, 64 reports.
  EXPECT_EQ(pad->Count(), std::size_t(kSnaps));
  EXPECT_EQ(pad->Listed(), kSnaps + kSnaps / 2);
  EXPECT_EQ(watcher.reports().size(), std::size_t(kSnaps));
}

}  // namespace
}  // namespace fotrix
