/*
 * Implements the book object: it opens a file, reads the book's records, loads pages on demand and
 * decodes them into the caller's picture. Open must succeed first, then SelectPage loads a page's
 * record into the index, ReadPage decodes the loaded record without touching the file, and
 * FreePage drops it. The index remembers record offsets as they become known, and next_ names the
 * page whose record the file pointer stands at, so pages selected in order need no seek. reset()
 * returns all of this to the closed state and is shared by Open, Close and the destructor.
 */
#include "zxr_image_book.h"

#include <cstring>
#include <new>

#include "book_file.h"
#include "page_decode.h"
#include "win/crt.h"
#include "zxr/server_frame.h"

namespace zxr {

namespace {

// Deletes through the concrete type, so File must be the type the object was made with; owned_
// stores this function beside the pointer.
template <class File>
void delete_file(IImageBookFile* f) {
  delete static_cast<File*>(f);
}

constexpr DWORD kAllFlags = PAGE_IMAGE_WIDTH | PAGE_IMAGE_HEIGHT | PAGE_IMAGE_FORMAT | PAGE_IMAGE_PIXELS;

}  // namespace

HRESULT ZxrImageBook::Create(REFIID iid, void** out) {
  *out = nullptr;
  auto* book = new (std::nothrow) ZxrImageBook();
  if (book == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = book->QueryInterface(iid, out);
  // The count starts at 0 and only a successful QueryInterface raises it, so after a failure no
  // reference exists and the object is deleted directly.
  if (hr != S_OK) delete book;
  return hr;
}

ZxrImageBook::ZxrImageBook() { ++ServerObjectCount; }

ZxrImageBook::~ZxrImageBook() {
  reset();
  --ServerObjectCount;
}

HRESULT ZxrImageBook::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IImageBook) {
    *ppv = static_cast<IImageBook*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG ZxrImageBook::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG ZxrImageBook::Release() {
  // The count is copied because no member may be read after delete this.
  const LONG left = --refs_;
  if (left == 0) {
    if (file_ != nullptr) Close();
    delete this;
  }
  return static_cast<ULONG>(left);
}

void ZxrImageBook::reset() {
  index_.clear();
  loaded_ = 0;
  last_ = -1;
  lastPage_ = nullptr;
  next_ = -1;
  codec_ = 0;
  // file_ may point at the object in owned_, so it is closed before that is freed. Routines given
  // by the caller are closed too, but not deleted.
  if (file_ != nullptr) file_->Close();
  owned_.reset();
  file_ = nullptr;
  mode_ = Mode::closed;
  book_ = {};
  info_ = {};
}

// The pointer is borrowed and must stay valid until the book is reset. Open starts with a reset
// and makes its own routines, so those set here serve Check.
HRESULT ZxrImageBook::SetFileIO(IImageBookFile* file) {
  if (file_ != nullptr) return IMGBOOK_FAILED;
  file_ = file;
  return 0;
}

HRESULT ZxrImageBook::read_header() {
  char header[book::kHeaderSize] = {};
  if (file_->Read(header, sizeof header) != static_cast<LONG>(sizeof header)) return IMGBOOK_E_SHORT_HEADER;
  if (std::memcmp(header, book::kSignature, sizeof book::kSignature) != 0) return IMGBOOK_E_SIGNATURE;
  return 0;
}

HRESULT ZxrImageBook::Open(const char* path) {
  reset();
  auto* crt = new (std::nothrow) ImageBookCrtFile();
  if (crt == nullptr) return IMGBOOK_FAILED;
  file_ = crt;
  owned_ = {crt, &delete_file<ImageBookCrtFile>};
  if (path == nullptr || file_->Open(path, _O_BINARY | _O_SEQUENTIAL) == -1) return IMGBOOK_FAILED;
  // The lambda gathers every failure after the file is open into one result, so that a single
  // reset below undoes a half-read book.
  const HRESULT hr = [&]() -> HRESULT {
    if (const HRESULT header = read_header(); header != 0) return header;
    std::uint32_t bookOffset = 0;
    if (file_->Read(&bookOffset, 4) != 4) return IMGBOOK_E_BOOK_OFFSET;
    if (file_->Seek(static_cast<LONG>(bookOffset), 0) < 0) return IMGBOOK_E_SEEK;
    book::Transfer in(*file_, book::Transfer::Direction::read);
    if (!transfer(in, book_)) return IMGBOOK_FAILED;
    if (book_.flags & 0x02) {
      if (file_->Seek(static_cast<LONG>(book_.info), 0) < 0) return IMGBOOK_E_SEEK;
      if (!transfer(in, info_)) return IMGBOOK_FAILED;
    }
    return 0;
  }();
  if (hr != 0) {
    reset();
    return hr;
  }
  mode_ = Mode::reading;
  // The file now stands after the book's records, not at a page, so the first SelectPage has to
  // seek.
  next_ = -1;
  return 0;
}

// Leaves mode_ as it was and keeps the file open, so a check alone does not allow pages to be
// selected, and the file is held until the next reset.
HRESULT ZxrImageBook::Check(const char* path) {
  if (file_ == nullptr) {
    auto* disk = new (std::nothrow) ImageBookDiskFile();
    if (disk == nullptr) return IMGBOOK_FAILED;
    file_ = disk;
    owned_ = {disk, &delete_file<ImageBookDiskFile>};
  }
  if (path == nullptr || file_->Open(path, _O_BINARY) == -1) return IMGBOOK_E_CANNOT_OPEN;
  return read_header();
}

HRESULT ZxrImageBook::Close() {
  // No operation of the interface starts a written book, so there is never one to finish.
  reset();
  return 0;
}

HRESULT ZxrImageBook::GetInfo(ImageBookInfo* info) {
  if (info == nullptr) return E_POINTER;
  *info = {15, info_.width, info_.height, info_.format, info_.pageCount};
  return 0;
}

HRESULT ZxrImageBook::AddPage(const PageImage*, LONG, LONG) {
  // Books are written only by the fixture writer of the tests; the object never writes.
  return IMGBOOK_E_NOT_WRITING;
}

// On success the file stands at the page's record and the page's own entry holds its offset, which
// SelectPage needs to work out where the next record starts.
HRESULT ZxrImageBook::locate(LONG page, book::PageIndex::Entry& entry) {
  if (entry.offset != 0) return file_->Seek(static_cast<LONG>(entry.offset), 0) < 0 ? IMGBOOK_FAILED : 0;
  // Walk back to the nearest page whose record is known to start somewhere, then skip forward
  // record by record, noting where each following one starts.
  LONG from = page - 1;
  std::uint32_t offset = 0;
  for (; from > 0; --from) {
    const auto* known = index_.entry(from, false);
    if (known != nullptr && known->offset != 0) break;
  }
  if (from <= 0) {
    from = 0;
    index_.entry(0, true)->offset = book_.firstPage;
  }
  offset = index_.entry(from, false)->offset;
  if (file_->Seek(static_cast<LONG>(offset), 0) < 0) return IMGBOOK_FAILED;
  // Each transfer must leave the file at the next record, as nothing seeks in between. If page 2
  // is known at 1000 and records 2 to 4 take 300, 200 and 400 bytes, pages 3 to 5 start at 1300,
  // 1500 and 1900.
  for (LONG p = from; p < page; ++p) {
    book::PageRecord headers;
    book::Transfer in(*file_, book::Transfer::Direction::read);
    if (!transfer(in, headers, true)) return IMGBOOK_FAILED;
    offset += static_cast<std::uint32_t>(in.bytes());
    auto* following = index_.entry(p + 1, true);
    if (following == nullptr) return IMGBOOK_FAILED;
    following->offset = offset;
  }
  return 0;
}

HRESULT ZxrImageBook::SelectPage(LONG page) {
  if (mode_ != Mode::reading) return IMGBOOK_E_NOT_READING;
  if (!page_in_book(page)) return IMGBOOK_FAILED;
  book::PageIndex::Entry* entry = nullptr;
  try {
    entry = index_.entry(page, true);
    if (page == 0 && entry->offset == 0) entry->offset = book_.firstPage;
    // A loaded page needs no reading (and the file stays where the sequence left it).
    if (entry->page) return 0;
    if (page != next_) {
      // Cleared before moving the file, so a failure in locate cannot leave a stale claim about
      // where the file stands.
      next_ = -1;
      if (const HRESULT hr = locate(page, *entry); hr != 0) return hr;
    }
    auto record = std::make_unique<book::PageRecord>();
    book::Transfer in(*file_, book::Transfer::Direction::read);
    if (!transfer(in, *record)) {
      // The file may have stopped inside the record, so the next selection must seek.
      next_ = -1;
      return IMGBOOK_FAILED;
    }
    // Noting the following offset lets that page be found later without a walk; past the index's
    // last page there is no entry to fill.
    if (auto* following = index_.entry(page + 1, true); following != nullptr) {
      following->offset = entry->offset + static_cast<std::uint32_t>(in.bytes());
    }
    // The record is stored only once it has been read completely, so an entry with a page can be
    // decoded.
    entry->page = std::move(record);
  } catch (const std::bad_alloc&) {
    next_ = -1;
    return IMGBOOK_FAILED;
  }
  ++loaded_;
  last_ = page;
  lastPage_ = entry->page.get();
  next_ = page + 1;
  return 0;
}

HRESULT ZxrImageBook::ReadPage(LONG page, PageImage* image, LONG direction) {
  if (mode_ != Mode::reading || !page_in_book(page) || image == nullptr) return IMGBOOK_FAILED;
  const book::PageRecord* record = nullptr;
  // The page loaded last is the likely one to be read, and this skips the table lookup; any other
  // page must still be in the index.
  if (page == last_) {
    record = lastPage_;
  } else if (const auto* entry = index_.entry(page, false); entry != nullptr) {
    record = entry->page.get();
  }
  if (record == nullptr || (image->flags & kAllFlags) != kAllFlags) return IMGBOOK_FAILED;
  codec_ = record->codec;
  const bool done = record->codec == 8   ? book::decode_block_page(*record, *image)
                    : record->codec == 9 ? book::apply_delta_page(*record, *image, direction)
                                         : false;
  return done ? 0 : IMGBOOK_FAILED;
}

HRESULT ZxrImageBook::FreePage(LONG page) {
  auto* entry = index_.entry(page, false);
  if (entry == nullptr) return IMGBOOK_FAILED;
  if (!entry->page) return 0;
  // The entry keeps its offset, so selecting the page again seeks straight to its record.
  entry->page.reset();
  --loaded_;
  // lastPage_ points into the record just freed and must not outlive it.
  if (last_ == page) {
    last_ = -1;
    lastPage_ = nullptr;
  }
  return 0;
}

}  // namespace zxr
