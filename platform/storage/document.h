// One open compound file: its tree, the image it was read from, the open mode and the host file.
// Every element object of the file shares the document and holds its mutex while it works.
//
// Saving rewrites the whole file: a complete new image goes to a temporary file beside it,
// which then replaces the old one by rename, so a failure part-way leaves the previous file as
// it was. Large streams are written into that new image as they change (pending_image.h), so a
// save mostly adds the tables. In direct mode that happens on the root's Commit and when the last element of the
// file goes away; in transacted mode only on Commit, and Revert goes back to the last image.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "storage/file_lock_bytes.h"
#include "storage/pending_image.h"
#include "storage/storage_node.h"

namespace norv::platform::storage {

class Document {
 public:
  // Largest stream a version 3 file can describe.
  static constexpr std::uint64_t kMaxStreamSize = 0xFFFFFFFFull;

  // A new file (an empty root) at `path`; with STGM_CREATE an existing file is replaced.
  static HRESULT create(const std::filesystem::path& path, std::u16string display_name, DWORD mode,
                        std::shared_ptr<Document>* out);
  static HRESULT open(const std::filesystem::path& path, std::u16string display_name, DWORD mode,
                      std::shared_ptr<Document>* out);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  std::mutex& mutex() { return mutex_; }
  const std::shared_ptr<Node>& root() const { return root_; }
  DWORD mode() const { return mode_; }
  const std::u16string& display_name() const { return display_name_; }
  // Bumped by Revert: elements opened before it are no longer valid.
  std::uint64_t generation() const { return generation_; }

  // Stream bytes (the caller holds the mutex).
  HRESULT read(const Node& stream, std::uint64_t offset, std::span<std::uint8_t> out, std::size_t* done);
  HRESULT write(Node& stream, std::uint64_t offset, std::span<const std::uint8_t> in);
  HRESULT set_size(Node& stream, std::uint64_t size);
  // Something in `storage` changed: the file needs saving and the storage's time moves on.
  void changed(Node* storage);

  HRESULT commit();
  HRESULT revert();
  // The host file's times, for the root's Stat.
  void file_times(FILETIME* mtime, FILETIME* atime) const;

 private:
  Document(std::filesystem::path path, std::u16string display_name, DWORD mode);
  HRESULT load_tree();
  // Moves a stream's bytes out of the image the file was read from, so they can change.
  HRESULT materialise(Node& stream);
  // Moves a stream's bytes from memory into the next image.
  HRESULT spill(Node& stream);
  HRESULT pending_image();
  HRESULT save();
  HRESULT rebind(CompoundImage& image);

  std::mutex mutex_;
  std::filesystem::path path_;
  std::u16string display_name_;
  DWORD mode_;
  ComRef<FileLockBytes> file_;
  std::unique_ptr<CompoundImage> image_;
  std::unique_ptr<PendingImage> pending_;
  std::shared_ptr<Node> root_;
  bool dirty_ = false;
  std::uint64_t generation_ = 0;
};

}  // namespace norv::platform::storage
