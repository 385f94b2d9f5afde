#pragma once
// The reader of the suite's own container files (".rjv"): one file holding a tree of named
// storages and named byte streams. These files travel by mail, so every count, offset, name and
// block chain taken from one is bounded before it is used.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vireo/container_codes.h"
#include "win/errors.h"
#include "win/guid.h"
#include "win/sync.h"
#include "win/types.h"

namespace vireo {

// Where a container's bytes come from: a file, or memory (tests, fuzzing).
class RjvSource {
 public:
  virtual ~RjvSource() = default;
  virtual std::uint64_t size() const = 0;
  // Reads exactly `buffer.size()` bytes at `offset`; false when they are not all there.
  virtual bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) = 0;
};
// Null when the file cannot be opened for reading.
std::unique_ptr<RjvSource> OpenRjvFile(const char* path);
// Reads from `bytes`, which must outlive the source.
std::unique_ptr<RjvSource> RjvMemorySource(std::span<const std::uint8_t> bytes);

// What GetRJVinfo fills: the first word says what is asked for.
struct RJVFileInfo {
  std::uint32_t requestFlags;  // kRjvInfoClassId, kRjvInfoClearLast
  std::uint8_t classId[16];
  std::uint32_t cleared;
};
static_assert(sizeof(RJVFileInfo) == 24);
inline constexpr std::uint32_t kRjvInfoClassId = 1;
inline constexpr std::uint32_t kRjvInfoClearLast = 2;

// Reads the header and the root class identifier of a container file without reading its tree.
HRESULT GetRJVinfo(const char* path, RJVFileInfo* info);
HRESULT GetRJVinfo(RjvSource& source, RJVFileInfo* info);

inline constexpr std::size_t kRjvMaxStreams = 128;
inline constexpr std::size_t kRjvMaxStorages = 64;
inline constexpr std::size_t kRjvMaxDepth = 64;

struct RjvStorage;

struct RjvStream {
  std::string name;
  RjvStorage* parent = nullptr;
  std::uint32_t index = 0;
  std::uint32_t firstBlock = 0;
  std::uint32_t size = 0;
  int openCount = 0;
  std::vector<std::uint8_t> data;  // loaded on first open, dropped at the last close
  bool loaded = false;
};

struct RjvStorage {
  std::string name;
  RjvStorage* parent = nullptr;
  std::uint32_t index = 0;
  int openCount = 0;
  std::vector<std::unique_ptr<RjvStream>> streams;
  std::vector<std::unique_ptr<RjvStorage>> storages;
};

// One open stream: the stream, the read position and the access it was opened with.
struct RjvStreamHandle {
  RjvStream* stream = nullptr;
  std::uint32_t position = 0;
  DWORD access = 0;
};
inline constexpr DWORD kRjvAccessRead = 1;

class RjvContainer {
 public:
  // Opens a container file and reads its storage tree.
  static HRESULT Open(const char* path, DWORD mode, std::unique_ptr<RjvContainer>& out);
  static HRESULT Open(std::unique_ptr<RjvSource> source, std::unique_ptr<RjvContainer>& out);
  ~RjvContainer();
  RjvContainer(const RjvContainer&) = delete;
  RjvContainer& operator=(const RjvContainer&) = delete;

  // Opens the stream `name` of the current storage; letters match in either case and a later
  // entry of the same name wins. The handle stays the container's until CloseStream.
  HRESULT OpenStream(DWORD access, std::string_view name, RjvStreamHandle** out);
  // Copies up to *count bytes from the read position and puts the copied count in *count.
  HRESULT Read(RjvStreamHandle* handle, void* buffer, DWORD* count);
  // origin 0 start, 1 current, 2 end; the new position is clamped to the stream and returned.
  HRESULT Seek(RjvStreamHandle* handle, int origin, LONG* offset);
  HRESULT CloseStream(RjvStreamHandle* handle);
  // Refused while streams are open; the container may then be destroyed.
  HRESULT Close();

  const RjvStorage& root() const { return *root_; }
  bool hasClassId() const { return hasClassId_; }
  const GUID& classId() const { return classId_; }

 private:
  explicit RjvContainer(std::unique_ptr<RjvSource> source);
  HRESULT ReadTree(std::uint32_t rootOffset);
  HRESULT LoadData(RjvStream& stream);

  std::unique_ptr<RjvSource> source_;
  std::unique_ptr<RjvStorage> root_;
  RjvStorage* current_ = nullptr;
  RjvStream* lastOpened_ = nullptr;
  bool hasClassId_ = false;
  GUID classId_{};
  std::vector<std::unique_ptr<RjvStreamHandle>> handles_;
  CRITICAL_SECTION lock_{};
};

// Compares two names with ASCII letters folded to one case; other bytes must be equal.
bool RjvNamesMatch(std::string_view a, std::string_view b);

}  // namespace vireo
