#include "pad/virtual_space_folder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "win/errors.h"

namespace fotrix {

namespace {

// The info fields a request may ask for; others make it fail.
constexpr DWORD kAnswerableFields = BIN_INFO_NAME | BIN_INFO_FLAGS | BIN_INFO_KIND;
// What a request with mask 0 learns the folder can give: the name and the flag word.
constexpr DWORD kGivenFields = BIN_INFO_NAME | BIN_INFO_FLAGS;
// The flag word of a snap.
constexpr DWORD kSnapFlags = 2;
// The id CreateFolder reports as added.
constexpr BinChildId kCreatedFolderId = 23;

// Appends `text` to the caller's buffer of `size` bytes, cut so that the terminator fits; a
// buffer without a terminator within its size is cut to size - 1 first.
void AppendBounded(char* buffer, std::size_t size, const char* text) {
  if (buffer == nullptr || size == 0) return;
  const std::size_t used = std::min(strnlen(buffer, size), size - 1);
  const std::size_t added = std::min(std::strlen(text), size - 1 - used);
  std::memcpy(buffer + used, text, added);
  buffer[used + added] = '\0';
}

// The name asked for with mask bit 1: a pointer to the node's own text when the caller gives no
// buffer, else appended to the buffer.
void GiveName(BinItemInfo* info, const char* text) {
  if (info->name == nullptr) info->text = text;
  else AppendBounded(info->name, info->nameSize, text);
}

// Answers the fields every request shares: false when the request is to be refused, and with
// mask 0 the fields the folder can give.
bool AnswerMask(BinItemInfo* info, HRESULT* result) {
  if (info->mask == 0) {
    info->mask = kGivenFields;
    *result = S_OK;
    return false;
  }
  if ((info->mask & ~kAnswerableFields) != 0) {
    *result = VirtualSpaceFolder::kNotOffered;
    return false;
  }
  return true;
}

}  // namespace

VirtualSpaceFolder::VirtualSpaceFolder(BinChildId id, std::shared_ptr<SnapEntries> pad) : id_(id), pad_(std::move(pad)) {}

void VirtualSpaceFolder::SetPad(std::shared_ptr<SnapEntries> pad) {
  std::lock_guard guard(lock_);
  pad_ = std::move(pad);
  last_ = nullptr;
}

std::shared_ptr<SnapEntries> VirtualSpaceFolder::pad() const {
  std::lock_guard guard(lock_);
  return pad_;
}

IBinFolderEvents* VirtualSpaceFolder::watcher() const {
  std::lock_guard guard(lock_);
  return watcher_;
}

std::shared_ptr<const SnapEntry> VirtualSpaceFolder::LookUp(BinChildId child) {
  const std::shared_ptr<SnapEntries> open = pad();
  std::shared_ptr<const SnapEntry> entry = open != nullptr ? open->Find(child) : nullptr;
  std::lock_guard guard(lock_);
  last_ = entry;
  return entry;
}

void VirtualSpaceFolder::ReportAdded(const BinChildId* ids, LONG count) {
  if (IBinFolderEvents* events = watcher(); events != nullptr) events->ItemsAdded(this, ids, count);
}

HRESULT VirtualSpaceFolder::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_INamespaceFolder) *object = static_cast<INamespaceFolder*>(this);
  else if (iid == IID_IDesktopIcon) *object = static_cast<IDesktopIcon*>(this);
  else if (iid == IID_INamespaceWatch) *object = static_cast<INamespaceWatch*>(this);
  else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG VirtualSpaceFolder::AddRef() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

ULONG VirtualSpaceFolder::Release() {
  const ULONG left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

HRESULT VirtualSpaceFolder::Locate(INamespaceFolder** node, BinChildId child) {
  if (node == nullptr) return E_POINTER;
  auto* located = new (std::nothrow) VirtualSpaceFolder(child, pad());
  *node = located;
  if (located == nullptr) return E_OUTOFMEMORY;
  located->AddRef();
  return S_OK;
}

HRESULT VirtualSpaceFolder::OpenChild(INamespaceFolder**, const char*) { return kNotOffered; }

HRESULT VirtualSpaceFolder::CreateFolder(INamespaceFolder** node, const char*, LONG) {
  const BinChildId created = kCreatedFolderId;
  if (IBinFolderEvents* events = watcher(); events != nullptr) events->ItemsAdded(this, &created, 1);
  if (node != nullptr) *node = nullptr;
  return S_OK;
}

HRESULT VirtualSpaceFolder::GetInfo(BinItemInfo* info) {
  if (info == nullptr) return E_POINTER;
  HRESULT result = S_OK;
  if (!AnswerMask(info, &result)) return result;
  if ((info->mask & BIN_INFO_FLAGS) != 0) info->flags = BIN_FLAG_FOLDER;
  if ((info->mask & BIN_INFO_NAME) != 0) GiveName(info, kName);
  return S_OK;
}

HRESULT VirtualSpaceFolder::EnumChildren(BinChildId* ids, LONG start, LONG* count) {
  if (count == nullptr) return E_POINTER;
  const std::shared_ptr<SnapEntries> open = pad();
  const LONG listed = open != nullptr ? open->Listed() : 0;
  if (start < 0 || start >= listed) {
    *count = 0;
    return kNotOffered;
  }
  // Only ids that were listed are handed out, however many are asked for.
  const LONG given = std::clamp(*count, LONG{0}, listed - start);
  if (ids == nullptr && given > 0) return E_POINTER;
  for (LONG at = 0; at < given; ++at) ids[at] = start + at;
  *count = given;
  return S_OK;
}

HRESULT VirtualSpaceFolder::EnumParents(BinChildId*, LONG, LONG*) { return kNotOffered; }
HRESULT VirtualSpaceFolder::FreeEnumerated(const BinChildId*, LONG) { return S_OK; }
HRESULT VirtualSpaceFolder::DeleteChildren(const BinChildId*, LONG, IBinAskHost*) { return kNotOffered; }

HRESULT VirtualSpaceFolder::DeleteChild(BinChildId child, IBinAskHost*) {
  // The pad deletes the snap's files itself; the browser only learns that the child is gone.
  if (IBinFolderEvents* events = watcher(); events != nullptr) events->ItemsRemoved(this, &child, 1);
  return S_OK;
}

HRESULT VirtualSpaceFolder::MoveChild(BinChildId, const char*) { return kNotOffered; }
HRESULT VirtualSpaceFolder::Reserved13() { return kNotOffered; }

HRESULT VirtualSpaceFolder::GetChildInfo(BinChildId child, BinItemInfo* info) {
  if (info == nullptr) return E_POINTER;
  HRESULT result = S_OK;
  if (!AnswerMask(info, &result)) return result;
  if ((info->mask & BIN_INFO_FLAGS) != 0) info->flags = kSnapFlags;
  if ((info->mask & BIN_INFO_NAME) != 0) {
    if (const auto entry = LookUp(child); entry != nullptr) GiveName(info, entry->caption);
  }
  return S_OK;
}

HRESULT VirtualSpaceFolder::CreateChild(INamespaceFolder**, BinChildId) { return kNotOffered; }

HRESULT VirtualSpaceFolder::GetIconBitmap(BinImageDescriptor* picture, LONG) {
  if (picture == nullptr) return E_POINTER;
  const std::shared_ptr<SnapEntries> open = pad();
  if (open == nullptr) return E_FAIL;
  const LONG width = picture->width, height = picture->height;
  if (width <= 0 || height <= 0) return E_INVALIDARG;
  const std::size_t row = std::size_t(width) * 3;
  BYTE* bits = open->CreatePiconBuffer(width, height);
  // Without the pad's surface the buffer comes from the heap the surface's FreeBuffer gives
  // back to, so the browser frees either kind alike.
  if (bits == nullptr) bits = static_cast<BYTE*>(std::malloc(row * std::size_t(height)));
  if (bits == nullptr) return E_OUTOFMEMORY;
  if (const auto entry = LookUp(id_); entry != nullptr) {
    const int rows = std::min<int>(height, kThumbnailHeight);
    const std::size_t copied = std::min<std::size_t>(row, kThumbnailStride);
    for (int y = 0; y < rows; ++y) {
      const std::size_t stored = std::size_t(kThumbnailHeight - 1 - y) * kThumbnailStride;
      std::memcpy(bits + std::size_t(y) * row, entry->thumbnail.data() + stored, copied);
    }
  }
  picture->type = 1;
  picture->bits = bits;
  picture->stride = LONG(row);
  return S_OK;
}

HRESULT VirtualSpaceFolder::GetIconSize(LONG* width, LONG* height) {
  if (width == nullptr || height == nullptr) return E_POINTER;
  *width = 0;
  *height = 0;
  return S_OK;
}

HRESULT VirtualSpaceFolder::SetWatcher(IBinFolderEvents* watcher) {
  std::lock_guard guard(lock_);
  watcher_ = watcher;
  return S_OK;
}

HRESULT VirtualSpaceFolder::WatchChanges() { return S_OK; }
HRESULT VirtualSpaceFolder::WaitForChange(DWORD) { return S_FALSE; }

}  // namespace fotrix
