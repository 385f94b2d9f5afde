// Opening a container: the header, the info block and the storage tree.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <unordered_set>

#include "base/diagnostics.h"
#include "container/container_layout.h"
#include "vireo/rjv_container.h"

namespace vireo {
namespace {

constexpr const char* kModule = "RJVStorage";

struct Info {
  std::uint32_t rootOffset = 0;
  bool hasClassId = false;
  GUID classId{};
};

// Reads the fixed header, then the 12-byte info block at 20. A class identifier, when flag bit 0
// announces one, follows at 20 + 12 = 32; otherwise info.classId stays zero.
HRESULT ReadHeaderAndInfo(RjvSource& source, Info& info) {
  std::array<std::uint8_t, rjv::kHeaderBytes> header{};
  if (!source.ReadAt(0, header)) return Report(kRjvShortHeader, kModule, __LINE__);
  if (rjv::LoadU32(&header[rjv::kHeaderSizeOffset]) == 0) return Report(kRjvHeaderSizeZero, kModule, __LINE__);
  std::array<std::uint8_t, rjv::kInfoBytes> block{};
  if (!source.ReadAt(rjv::kInfoOffset, block)) return Report(kRjvShortInfo, kModule, __LINE__);
  info.hasClassId = (rjv::LoadU32(&block[0]) & rjv::kInfoHasClassId) != 0;
  info.rootOffset = rjv::LoadU32(&block[8]);
  if (info.hasClassId) {
    std::array<std::uint8_t, rjv::kClassIdBytes> id{};
    if (!source.ReadAt(rjv::kInfoOffset + rjv::kInfoBytes, id)) return Report(kRjvShortInfo, kModule, __LINE__);
    std::memcpy(&info.classId, id.data(), id.size());
  }
  return 0;
}

// Reads a length-prefixed name at `offset`; false when it runs past the end of the file.
bool ReadName(RjvSource& source, std::uint64_t offset, std::string& name) {
  // The length is a single byte, so a damaged file can ask for at most 255 characters here.
  std::uint8_t length = 0;
  if (!source.ReadAt(offset, std::span(&length, 1))) return false;
  name.assign(length, '\0');
  return source.ReadAt(offset + 1, std::span(reinterpret_cast<std::uint8_t*>(name.data()), length));
}

// Reads `count` u32 words at `offset`.
bool ReadWords(RjvSource& source, std::uint64_t offset, std::size_t count, std::vector<std::uint32_t>& words) {
  // The whole list is read in one call, so a list that runs past the end of the file leaves
  // `words` untouched. A count of 0 succeeds with an empty list as long as the offset itself lies
  // within the file.
  std::vector<std::uint8_t> bytes(count * 4);
  if (!source.ReadAt(offset, bytes)) return false;
  words.resize(count);
  for (std::size_t i = 0; i < count; ++i) words[i] = rjv::LoadU32(&bytes[i * 4]);
  return true;
}

}  // namespace

// The caller selects fields through requestFlags, and fields not asked for are left as they were.
// The header is validated even when no flag is set.
HRESULT GetRJVinfo(RjvSource& source, RJVFileInfo* info) {
  if (!info) return Report(E_POINTER, kModule, __LINE__);
  Info read;
  if (HRESULT hr = ReadHeaderAndInfo(source, read); hr < 0) return hr;
  if (info->requestFlags & kRjvInfoClassId) {
    // Zeroed first, so a container without a class identifier yields zeros instead of the caller's
    // old bytes.
    std::memset(info->classId, 0, sizeof info->classId);
    if (read.hasClassId) std::memcpy(info->classId, &read.classId, sizeof info->classId);
  }
  if (info->requestFlags & kRjvInfoClearLast) info->cleared = 0;
  return 0;
}

HRESULT GetRJVinfo(const char* path, RJVFileInfo* info) {
  std::unique_ptr<RjvSource> source = path ? OpenRjvFile(path) : nullptr;
  if (!source) return Report(kRjvCannotOpenFile, kModule, __LINE__);
  return GetRJVinfo(*source, info);
}

// The lock lives exactly as long as the container object. Close drops the tree and the source but
// leaves the lock usable.
RjvContainer::RjvContainer(std::unique_ptr<RjvSource> source) : source_(std::move(source)) {
  InitializeCriticalSection(&lock_);
}

RjvContainer::~RjvContainer() { DeleteCriticalSection(&lock_); }

HRESULT RjvContainer::Open(const char* path, DWORD /*mode*/, std::unique_ptr<RjvContainer>& out) {
  out.reset();
  std::unique_ptr<RjvSource> source = path ? OpenRjvFile(path) : nullptr;
  if (!source) return Report(kRjvCannotOpenFile, kModule, __LINE__);
  return Open(std::move(source), out);
}

// Checks the header and the root position, builds the container, then reads the whole tree. Stream
// contents are not read here; LoadData fetches them on first open. `out` stays null until
// everything has succeeded, and a partly read container is destroyed on the way out.
HRESULT RjvContainer::Open(std::unique_ptr<RjvSource> source, std::unique_ptr<RjvContainer>& out) {
  out.reset();
  Info info;
  if (HRESULT hr = ReadHeaderAndInfo(*source, info); hr < 0) return hr;
  // Added in 64 bits so that an offset near the top of the u32 range cannot wrap: 0xFFFFFFF8 + 12
  // gives 0x100000004, not 4, and is refused.
  if (std::uint64_t(info.rootOffset) + rjv::kDirectoryFixedBytes > source->size())
    return Report(kRjvRootUnreachable, kModule, __LINE__);
  // The source moves into the container here, so checks that use the local pointer have to come
  // before this line.
  std::unique_ptr<RjvContainer> container(new (std::nothrow) RjvContainer(std::move(source)));
  if (!container) return Report(kRjvNoMemory, kModule, __LINE__);
  container->hasClassId_ = info.hasClassId;
  container->classId_ = info.classId;
  try {
    if (HRESULT hr = container->ReadTree(info.rootOffset); hr < 0) return hr;
  } catch (const std::bad_alloc&) {
    return Report(kRjvNoMemory, kModule, __LINE__);
  }
  container->current_ = container->root_.get();
  out = std::move(container);
  return 0;
}

// Reads the directories breadth first from a work list rather than by recursion, so a deep tree
// cannot exhaust the stack. A directory reached twice (a cycle, or sub-storages sharing one
// directory, which would describe an exponential tree in a few bytes) is refused, as are counts
// beyond a node's capacity and trees deeper than kRjvMaxDepth.
HRESULT RjvContainer::ReadTree(std::uint32_t rootOffset) {
  // Work item: a node already placed in the tree, the file offset of its directory, and its depth,
  // with the root at 0.
  struct Pending {
    RjvStorage* storage;
    std::uint32_t offset;
    std::size_t depth;
  };
  root_ = std::make_unique<RjvStorage>();
  std::vector<Pending> work{{root_.get(), rootOffset, 0}};
  std::unordered_set<std::uint32_t> visited;
  std::vector<std::uint32_t> words;
  RjvSource& source = *source_;
  while (!work.empty()) {
    // Taking the item from the end means the directory pushed last is read next. Sub-storages are
    // pushed from the highest index down, so sub-storage 0 is handled first.
    const Pending item = work.back();
    work.pop_back();
    if (!visited.insert(item.offset).second) return Report(kRjvBadTree, kModule, __LINE__);
    if (!ReadWords(source, item.offset, 3, words)) return Report(kRjvBadTree, kModule, __LINE__);
    // The counts are copied out because `words` is reused for the offset list below.
    const std::uint32_t storageCount = words[1];
    const std::uint32_t streamCount = words[2];
    // Checked before the counts size any buffer, so a damaged directory cannot request a huge
    // allocation.
    if (streamCount > kRjvMaxStreams || storageCount > kRjvMaxStorages)
      return Report(kRjvBadTree, kModule, __LINE__);
    // A directory at depth kRjvMaxDepth may still hold streams, but no sub-storages.
    if (storageCount > 0 && item.depth + 1 > kRjvMaxDepth) return Report(kRjvBadTree, kModule, __LINE__);
    const std::uint64_t listOffset = std::uint64_t(item.offset) + rjv::kDirectoryFixedBytes;
    // Stream offsets come first, then sub-storage offsets. With 2 streams and 1 sub-storage,
    // words[0] and words[1] are streams, words[2] is the sub-storage, and the name starts 4 * 3 =
    // 12 bytes after the list begins.
    if (!ReadWords(source, listOffset, std::size_t(streamCount) + storageCount, words))
      return Report(kRjvBadTree, kModule, __LINE__);
    if (!ReadName(source, listOffset + 4 * (std::uint64_t(streamCount) + storageCount), item.storage->name))
      return Report(kRjvBadTree, kModule, __LINE__);

    RjvStorage& storage = *item.storage;
    storage.streams.resize(streamCount);
    for (std::uint32_t i = streamCount; i-- > 0;) {
      auto stream = std::make_unique<RjvStream>();
      std::vector<std::uint32_t> fields;
      if (!ReadWords(source, words[i], 3, fields) ||
          !ReadName(source, std::uint64_t(words[i]) + rjv::kStreamHeaderFixedBytes, stream->name))
        return Report(kRjvBadTree, kModule, __LINE__);
      // Size and first block are only recorded here; LoadData checks them against the file when
      // the stream is opened.
      stream->size = fields[1];
      stream->firstBlock = fields[2];
      // A plain back pointer is enough: each node is held by unique_ptr, so its address does not
      // change when the vectors are filled. CountOpen climbs these links.
      stream->parent = &storage;
      stream->index = i;
      storage.streams[i] = std::move(stream);
    }
    storage.storages.resize(storageCount);
    for (std::uint32_t i = storageCount; i-- > 0;) {
      auto child = std::make_unique<RjvStorage>();
      child->parent = &storage;
      child->index = i;
      // The raw pointer is taken before ownership moves into the parent's vector, and it stays
      // valid afterwards because the node itself does not move.
      work.push_back({child.get(), words[streamCount + i], item.depth + 1});
      storage.storages[i] = std::move(child);
    }
  }
  return 0;
}

bool RjvNamesMatch(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Letters only: folding every byte's bit 5 would also pair "@" with "`" and digits with
  // control bytes. The accented capitals of the Windows Latin code page fold the same way.
  auto fold = [](unsigned char c) {
    // 0xD7 is left out because it is the multiplication sign, and setting bit 5 would pair it with
    // the division sign 0xF7. For a real capital the bit gives the small letter: 0x41 becomes 0x61
    // and 0xC4 becomes 0xE4.
    const bool capital = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
    return capital ? char(c | 0x20) : char(c);
  };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace vireo
