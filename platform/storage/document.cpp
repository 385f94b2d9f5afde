/*
 * Keeps an open compound file as a tree of nodes and tracks, for each stream, whether its bytes
 * lie in the image last read, in memory, or in the next image being built. Reads go to wherever
 * the node points; a write or resize first takes the stream out of the old image, and moves it to
 * the next one once it reaches kSpillSize. Saving completes that next image, puts it in place of
 * the file, reopens it and points the nodes at it. No method here takes the mutex, so locking is
 * left to the callers.
 */
#include "storage/document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "storage/compound_writer.h"
#include "storage/share_locks.h"

namespace norv::platform::storage {

namespace {

// The access mode sits in the low two bits, where STGM_READ is zero, so write-only and read-write
// both count as writing.
bool wants_write(DWORD mode) { return (mode & 3) != STGM_READ; }
bool transacted(DWORD mode) { return (mode & STGM_TRANSACTED) != 0; }

// Streams from this size up are kept in the sectors of the next image rather than in memory;
// below it they end up in the mini stream anyway.
constexpr std::uint64_t kSpillSize = cfb::kMiniStreamCutoff;

// The file a path names, following symbolic links, so a save replaces the file and not the link.
std::filesystem::path resolve(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::is_symlink(path, error)) {
    // If the target can't be worked out, the path is used as given and the later open reports the
    // error.
    auto target = std::filesystem::weakly_canonical(path, error);
    if (!error) return target;
  }
  return path;
}

// FILETIME counts 100 ns ticks from 1601, so one second and 500 ns after the Unix epoch gives the
// constant plus 10000000 plus 5. Times before 1970 become 0, which keeps the unsigned arithmetic
// from wrapping.
std::uint64_t to_filetime(const struct timespec& t) {
  constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;
  if (t.tv_sec < 0) return 0;
  return kUnixEpoch + std::uint64_t(t.tv_sec) * 10000000u + std::uint64_t(t.tv_nsec) / 100;
}

FILETIME split(std::uint64_t ticks) {
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

Document::Document(std::filesystem::path path, std::u16string display_name, DWORD mode)
    : path_(std::move(path)), display_name_(std::move(display_name)), mode_(mode) {}

// In transacted mode, changes that were never committed are dropped here.
Document::~Document() {
  // Direct mode keeps what was written without a commit; nobody is left to hear of a failure.
  if (dirty_ && wants_write(mode_) && !transacted(mode_)) save();
}

HRESULT Document::open(const std::filesystem::path& path, std::u16string display_name, DWORD mode,
                       std::shared_ptr<Document>* out) {
  std::shared_ptr<Document> doc(new Document(resolve(path), std::move(display_name), mode));
  int fd = ::open(doc->path_.c_str(), (wants_write(mode) ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return hresult_from_errno(errno, STG_E_FILENOTFOUND);
  // From here on file_ holds the descriptor, so the early returns below don't close it themselves.
  doc->file_ = FileLockBytes::adopt_fd(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return STG_E_ACCESSDENIED;
  // A read-only file opens for reading only, as the layer's files do, whoever the process runs as.
  if (wants_write(mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return STG_E_ACCESSDENIED;
  // The lock comes before the first read of the contents, and the tree last, since load_tree walks
  // the entries of image_.
  HRESULT hr = lock_for_sharing(fd, mode);
  if (SUCCEEDED(hr)) hr = CompoundImage::open(ComRef<ILockBytes>::share(doc->file_.get()), &doc->image_);
  if (SUCCEEDED(hr)) hr = doc->load_tree();
  if (FAILED(hr)) return hr;
  *out = std::move(doc);
  return S_OK;
}

HRESULT Document::create(const std::filesystem::path& path, std::u16string display_name, DWORD mode,
                         std::shared_ptr<Document>* out) {
  std::shared_ptr<Document> doc(new Document(resolve(path), std::move(display_name), mode));
  // There is no O_TRUNC: an existing file keeps its contents until the lock is held and save()
  // renames a complete image over it. Without STGM_CREATE, O_EXCL makes an existing file fail with
  // EEXIST.
  int flags = O_RDWR | O_CREAT | O_CLOEXEC | ((mode & STGM_CREATE) ? 0 : O_EXCL);
  bool existed = ::access(doc->path_.c_str(), F_OK) == 0;
  struct stat before {};
  if (existed && ::stat(doc->path_.c_str(), &before) == 0 && (before.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    return STG_E_ACCESSDENIED;
  int fd = ::open(doc->path_.c_str(), flags, 0666);
  if (fd < 0) return errno == EEXIST ? STG_E_FILEALREADYEXISTS : hresult_from_errno(errno, STG_E_ACCESSDENIED);
  doc->file_ = FileLockBytes::adopt_fd(fd);
  HRESULT hr = lock_for_sharing(fd, mode);
  if (SUCCEEDED(hr)) {
    doc->root_ = std::make_shared<Node>();
    doc->root_->is_storage = true;
    doc->root_->modified = filetime_now();
    // An empty root is saved at once, so the file is a valid compound file from the start and
    // image_ is set for a later revert.
    doc->dirty_ = true;
    hr = doc->save();
  }
  if (FAILED(hr)) {
    // Only a file that wasn't there before is removed again. Clearing dirty_ then stops the
    // destructor from attempting the save a second time.
    if (!existed) ::unlink(doc->path_.c_str());
    doc->dirty_ = false;
    return hr;
  }
  *out = std::move(doc);
  return S_OK;
}

// Builds the tree from the entries of image_. Entry 0 is the root, and a parent must come before
// its children, because its node is looked up in the part of the vector already filled. root_ is
// assigned last, so a failure leaves the old tree in place, which revert() relies on.
HRESULT Document::load_tree() {
  try {
    const auto& entries = image_->entries();
    std::vector<std::shared_ptr<Node>> nodes(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const ImageEntry& entry = entries[i];
      auto node = std::make_shared<Node>();
      node->name = entry.name;
      node->is_storage = entry.type != cfb::EntryType::kStream;
      node->clsid = entry.clsid;
      node->state_bits = entry.state_bits;
      node->created = entry.created;
      node->modified = entry.modified;
      node->size = entry.size;
      // Streams start out pointing into the image; no bytes are loaded until something asks for
      // them.
      node->where = node->is_storage ? Node::Where::kMemory : Node::Where::kImage;
      node->extent = entry.extent;
      if (i > 0) {
        Node* parent = nodes[entry.parent].get();
        node->parent = parent;
        // Two elements of one storage whose names differ only in case.
        if (!parent->children.emplace(node->name, node).second) return STG_E_DOCFILECORRUPT;
      }
      nodes[i] = std::move(node);
    }
    root_ = nodes.front();
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  return S_OK;
}

// Creates the next image on first need and reuses it until a save or revert drops it. It takes
// over the permission bits of the current file, for example 0100644 & 07777 = 0644, because it
// will replace that file.
HRESULT Document::pending_image() {
  if (pending_) return S_OK;
  struct stat info {};
  mode_t permissions = ::fstat(file_->fd(), &info) == 0 ? info.st_mode & 07777 : 0666;
  return PendingImage::create_beside(path_, mode_, permissions, &pending_);
}

// Small streams go to memory, larger ones straight to the next image. The node is changed only
// after all bytes are copied, so on failure it still points at the old image.
HRESULT Document::materialise(Node& stream) {
  if (stream.where != Node::Where::kImage) return S_OK;
  std::vector<std::uint8_t> bytes;
  try {
    // For a large stream this is a copy buffer of at most 1 MiB: a stream of 2.5 MiB takes three
    // passes, the last with half a MiB.
    bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(stream.size, 1 << 20)));
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  if (stream.size < kSpillSize) {
    std::size_t done = 0;
    HRESULT hr = image_->read(stream.extent, stream.size, 0, bytes, &done);
    if (FAILED(hr)) return hr;
    stream.bytes = std::move(bytes);
  } else {
    HRESULT hr = pending_image();
    std::vector<std::uint32_t> chain;
    if (SUCCEEDED(hr)) hr = pending_->grow(chain, stream.size);
    for (std::uint64_t at = 0; SUCCEEDED(hr) && at < stream.size;) {
      std::size_t done = 0;
      auto want = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), stream.size - at));
      hr = image_->read(stream.extent, stream.size, at, std::span(bytes.data(), want), &done);
      // A short read would leave the rest of the buffer with bytes of the previous pass, so it
      // counts as a failure.
      if (SUCCEEDED(hr) && done != want) hr = STG_E_READFAULT;
      if (SUCCEEDED(hr)) hr = pending_->write(chain, at, std::span(bytes.data(), want));
      at += want;
    }
    if (FAILED(hr)) return hr;
    stream.pending = std::move(chain);
  }
  stream.where = stream.size < kSpillSize ? Node::Where::kMemory : Node::Where::kPending;
  stream.extent = Extent{};
  return S_OK;
}

// Does nothing for a stream that isn't in memory, so callers run materialise() first. The memory
// copy is given up only once the sectors are written.
HRESULT Document::spill(Node& stream) {
  if (stream.where != Node::Where::kMemory) return S_OK;
  HRESULT hr = pending_image();
  std::vector<std::uint32_t> chain;
  if (SUCCEEDED(hr)) hr = pending_->grow(chain, stream.size);
  if (SUCCEEDED(hr)) hr = pending_->write(chain, 0, std::span(stream.bytes.data(), static_cast<std::size_t>(stream.size)));
  if (FAILED(hr)) return hr;
  stream.pending = std::move(chain);
  // Swapping with an empty vector releases the storage, which clear() would not do.
  std::vector<std::uint8_t>().swap(stream.bytes);
  stream.where = Node::Where::kPending;
  return S_OK;
}

HRESULT Document::read(const Node& stream, std::uint64_t offset, std::span<std::uint8_t> out, std::size_t* done) {
  *done = 0;
  switch (stream.where) {
    case Node::Where::kImage: return image_->read(stream.extent, stream.size, offset, out, done);
    case Node::Where::kPending: return pending_->read(stream.pending, stream.size, offset, out, done);
    case Node::Where::kMemory: break;
  }
  // Reading at or past the end succeeds with zero bytes. Near the end the count is cut: with size
  // 10, offset 8 and room for 5, two bytes are copied.
  if (offset >= stream.size) return S_OK;
  *done = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), stream.size - offset));
  std::memcpy(out.data(), stream.bytes.data() + offset, *done);
  return S_OK;
}

// After materialise() the stream is in memory or in the next image, and the two halves below
// handle these cases. A stream already in the next image stays there, even when it is small.
HRESULT Document::write(Node& stream, std::uint64_t offset, std::span<const std::uint8_t> in) {
  if (in.empty()) return S_OK;
  // Subtracting from the limit, rather than adding offset and length, keeps a huge offset from
  // wrapping past the check.
  if (offset > kMaxStreamSize || in.size() > kMaxStreamSize - offset) return STG_E_MEDIUMFULL;
  HRESULT hr = materialise(stream);
  const std::uint64_t end = offset + in.size();
  if (SUCCEEDED(hr) && end >= kSpillSize) hr = spill(stream);
  if (FAILED(hr)) return hr;
  dirty_ = true;
  if (stream.where == Node::Where::kPending) {
    // A gap in front of the new bytes reads as zeros, also where the stream was cut short before.
    const std::uint64_t held = std::uint64_t(stream.pending.size()) * PendingImage::kSectorSize;
    // Only the unused tail of the sectors already held is cleared here. With 512-byte sectors, a
    // stream of 5000 bytes holds ten of them, or 5120 bytes; a write at 6000 clears 5000 to 5120
    // before the chain grows.
    if (offset > stream.size) hr = pending_->zero(stream.pending, stream.size, std::min(offset, held));
    if (SUCCEEDED(hr)) hr = pending_->grow(stream.pending, end);
    if (SUCCEEDED(hr)) hr = pending_->write(stream.pending, offset, in);
    if (FAILED(hr)) return hr;
    // The size moves only after the write succeeded, and a write inside the stream must not
    // shorten it.
    stream.size = std::max(stream.size, end);
    return S_OK;
  }
  // Bytes past the end are appended rather than zeroed first and then overwritten.
  std::size_t overlap = offset < stream.size ? static_cast<std::size_t>(std::min<std::uint64_t>(in.size(), stream.size - offset)) : 0;
  // With 10 bytes held, writing 5 at offset 8 overwrites two in place and appends three, for a new
  // size of 13.
  if (overlap > 0) std::memcpy(stream.bytes.data() + offset, in.data(), overlap);
  if (overlap < in.size()) {
    try {
      if (offset > stream.size) stream.bytes.resize(static_cast<std::size_t>(offset));
      stream.bytes.insert(stream.bytes.end(), in.begin() + static_cast<std::ptrdiff_t>(overlap), in.end());
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    stream.size = stream.bytes.size();
  }
  return S_OK;
}

// Shares the steps of write(): out of the old image first, then to the next image if the new size
// calls for it. Setting the current size again doesn't mark the document dirty.
HRESULT Document::set_size(Node& stream, std::uint64_t size) {
  if (size > kMaxStreamSize) return STG_E_MEDIUMFULL;
  if (size == stream.size) return S_OK;
  HRESULT hr = materialise(stream);
  if (SUCCEEDED(hr) && size >= kSpillSize) hr = spill(stream);
  if (FAILED(hr)) return hr;
  dirty_ = true;
  if (stream.where == Node::Where::kPending) {
    const std::uint64_t held = std::uint64_t(stream.pending.size()) * PendingImage::kSectorSize;
    if (size > stream.size) {
      hr = pending_->zero(stream.pending, stream.size, std::min(size, held));
      if (SUCCEEDED(hr)) hr = pending_->grow(stream.pending, size);
      if (FAILED(hr)) return hr;
    } else {
      // Rounds up to whole sectors: 1025 bytes keep three sectors of 512, and 0 keeps none. The
      // last sector still holds the bytes that were cut off, which is why growing clears that
      // tail.
      stream.pending.resize(static_cast<std::size_t>((size + PendingImage::kSectorSize - 1) / PendingImage::kSectorSize));
    }
    stream.size = size;
    return S_OK;
  }
  try {
    stream.bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  stream.size = size;
  return S_OK;
}

void Document::changed(Node* storage) {
  dirty_ = true;
  if (storage != nullptr) storage->modified = filetime_now();
}

HRESULT Document::commit() {
  if (!dirty_ || !wants_write(mode_)) return S_OK;
  return save();
}

// Succeeds without doing anything in direct mode or when nothing changed. Otherwise the tree is
// rebuilt from image_, the last saved state.
HRESULT Document::revert() {
  if (!transacted(mode_) || !dirty_) return S_OK;
  std::shared_ptr<Node> previous = root_;
  HRESULT hr = load_tree();
  if (FAILED(hr)) {
    root_ = previous;
    return hr;
  }
  // The new tree refers only to image_, so the sectors of the next image can go.
  pending_.reset();
  // Objects opened before the revert keep their nodes alive but see them as gone.
  std::vector<Node*> pending{previous.get()};
  // An explicit stack visits the whole old tree without recursion, however deep the storages are
  // nested.
  while (!pending.empty()) {
    Node* node = pending.back();
    pending.pop_back();
    node->removed = true;
    for (auto& [name, child] : node->children) pending.push_back(child.get());
  }
  ++generation_;
  dirty_ = false;
  return S_OK;
}

void Document::file_times(FILETIME* mtime, FILETIME* atime) const {
  struct stat info {};
  // On failure both outputs keep what the caller put in them.
  if (::fstat(file_->fd(), &info) != 0) return;
  *mtime = split(to_filetime(info.st_mtim));
  *atime = split(to_filetime(info.st_atim));
}

HRESULT Document::save() {
  HRESULT hr = pending_image();
  if (FAILED(hr)) return hr;
  auto read_stream = [this](const Node& stream, std::uint64_t offset, std::span<std::uint8_t> out, std::size_t* done) {
    return read(stream, offset, out, done);
  };
  // Streams not yet in the next image are fetched through read(), so image_ must remain the old
  // one until the write is done.
  hr = write_compound_file(*root_, *pending_, read_stream);
  if (SUCCEEDED(hr)) hr = pending_->replace(path_);
  if (FAILED(hr)) {
    // The streams written so far stay in the next image for another try.
    pending_->trim();
    return hr;
  }
  // The new file is in place; from now on it is the one we hold (and lock).
  file_ = pending_->bytes();
  pending_.reset();
  dirty_ = false;
  std::unique_ptr<CompoundImage> image;
  hr = CompoundImage::open(ComRef<ILockBytes>::share(file_.get()), &image);
  // The nodes are rebound before image_ is replaced, because their new extents only make sense in
  // the new image.
  if (SUCCEEDED(hr)) hr = rebind(*image);
  if (FAILED(hr)) return hr;
  image_ = std::move(image);
  return S_OK;
}

// Points every stream of the tree at its bytes in the image just written, freeing the copies
// held in memory.
HRESULT Document::rebind(CompoundImage& image) {
  const auto& entries = image.entries();
  std::vector<Node*> nodes(entries.size(), nullptr);
  nodes[0] = root_.get();
  // All entries are matched to nodes before any node is touched, so a missing name returns with
  // the tree unchanged. As in load_tree, parents must come before their children.
  for (std::size_t i = 1; i < entries.size(); ++i) {
    Node* parent = nodes[entries[i].parent];
    auto it = parent->children.find(entries[i].name);
    if (it == parent->children.end()) return STG_E_DOCFILECORRUPT;
    nodes[i] = it->second.get();
  }
  for (std::size_t i = 1; i < entries.size(); ++i) {
    Node& node = *nodes[i];
    if (node.is_storage) continue;
    node.where = Node::Where::kImage;
    node.extent = entries[i].extent;
    std::vector<std::uint8_t>().swap(node.bytes);
    std::vector<std::uint32_t>().swap(node.pending);
  }
  return S_OK;
}

}  // namespace norv::platform::storage
