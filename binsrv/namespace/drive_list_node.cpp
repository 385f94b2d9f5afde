/*
 * Lists the drive letters in use as folder nodes and turns a path into the node it names.
 * EnumChildren works from a fresh drive mask on each call and keeps no position between calls.
 * OpenChild makes the path absolute, starts at the drive's node and lets FolderNode::OpenChild
 * take it down one level at a time.
 */
#include "namespace/drive_list_node.h"

#include <new>
#include <string>

#include "namespace/folder_node.h"
#include "win/file.h"

namespace binsrv {

namespace {

constexpr DWORD kSupported = BIN_INFO_NAME | BIN_INFO_FLAGS | BIN_INFO_KIND;
constexpr char kName[] = "Logical Devices";

}  // namespace

INamespaceFolder* DriveListNode::Make() { return new (std::nothrow) DriveListNode(); }

HRESULT DriveListNode::GetInfo(BinItemInfo* info) {
  HRESULT result = S_OK;
  if (answer_supported(info, kSupported, &result)) return result;
  put_name(info, kName);
  if ((info->mask & BIN_INFO_FLAGS) != 0) info->flags = BIN_FLAG_FOLDER;
  if ((info->mask & BIN_INFO_KIND) != 0) info->kind = BIN_ITEM_DEVICE_FOLDER;
  return S_OK;
}

HRESULT DriveListNode::EnumChildren(BinChildId* ids, LONG start, LONG* count) {
  if (ids == nullptr || count == nullptr) return E_POINTER;
  const LONG wanted = *count;
  *count = 0;
  if (start < 0) return BIN_E_NO_START;
  const DWORD drives = GetLogicalDrives();
  LONG index = 0, made = 0;
  for (int letter = 0; letter < 26 && made < wanted; ++letter) {
    if ((drives & (1u << letter)) == 0) continue;
    // Positions count the drives present, not the letters: with A, C and D in use, start 1 skips A
    // and begins at C.
    if (index++ < start) continue;
    const BinChildId id = children_.Add(FolderNode::MakeDrive(char('A' + letter)));
    if (id != BIN_NO_CHILD) ids[made++] = id;
  }
  *count = made;
  if (made > 0 || wanted <= 0) return S_OK;
  // All letters have been looked at here, so index is the number of drives. With three drives,
  // start 3 is the plain end and start 4 is out of range.
  return start <= index ? BIN_S_ENUM_END : BIN_E_NO_START;
}

HRESULT DriveListNode::OpenChild(INamespaceFolder** node, const char* path) {
  if (node == nullptr) return E_POINTER;
  *node = nullptr;
  if (path == nullptr || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return E_FAIL;
  char full[MAX_PATH] = {};
  const DWORD length = GetFullPathNameA(path, MAX_PATH, full, nullptr);
  // A result that does not fit returns the needed size, hence the upper bound. The colon test
  // turns away network paths, which begin with two backslashes.
  if (length == 0 || length >= MAX_PATH || full[1] != ':') return E_FAIL;
  // Clearing bit 0x20 makes the letter upper case: 'c' (0x63) becomes 'C' (0x43).
  INamespaceFolder* current = FolderNode::MakeDrive(char(full[0] & ~0x20));
  std::string rest(full + 2);
  std::size_t at = 0;
  while (current != nullptr) {
    while (at < rest.size() && rest[at] == '\\') ++at;
    if (at >= rest.size()) break;
    const std::size_t end = rest.find('\\', at);
    // For "C:\a\b" the parts are "a" and then "b"; for "C:\" there are none and the drive's node
    // is the result.
    const std::string part = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? rest.size() : end;
    INamespaceFolder* below = nullptr;
    const HRESULT opened = current->OpenChild(&below, part.c_str());
    current->Release();
    current = opened == S_OK ? below : nullptr;
  }
  *node = current;
  return current != nullptr ? S_OK : E_FAIL;
}

}  // namespace binsrv
