// ZxrImageBook: reads image books page by page into a caller's picture, through file routines
// of its own (the C runtime's for Open, the unbuffered reader for Check) or the caller's.
// One thread uses a book at a time.
#pragma once

#include <atomic>
#include <memory>

#include "zxr/book_records.h"
#include "page_index.h"
#include "zxr/image_book.h"

namespace zxr {

class ZxrImageBook final : public IImageBook {
 public:
  static HRESULT Create(REFIID iid, void** out);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT SetFileIO(IImageBookFile* file) override;
  HRESULT Open(const char* path) override;
  HRESULT Check(const char* path) override;
  HRESULT Close() override;
  HRESULT GetInfo(ImageBookInfo* info) override;
  HRESULT AddPage(const PageImage* image, LONG codec, LONG page) override;
  HRESULT SelectPage(LONG page) override;
  HRESULT ReadPage(LONG page, PageImage* image, LONG direction) override;
  HRESULT FreePage(LONG page) override;

 private:
  enum class Mode { closed = 0, reading = 1, writing = 2 };

  ZxrImageBook();
  ~ZxrImageBook();
  // Closes the file, frees the pages and the owned routines, and forgets the book.
  void reset();
  // Reads the 20-byte header and checks the signature.
  HRESULT read_header();
  // Finds where page n's record starts (known, or by walking from the nearest known page).
  HRESULT locate(LONG page, book::PageIndex::Entry& entry);
  bool page_in_book(LONG page) const { return page >= 0 && page < static_cast<std::int64_t>(info_.pageCount) && page < book::PageIndex::kPages; }

  std::atomic<LONG> refs_{0};
  Mode mode_ = Mode::closed;
  IImageBookFile* file_ = nullptr;
  std::unique_ptr<IImageBookFile, void (*)(IImageBookFile*)> owned_{nullptr, nullptr};
  book::BookRecord book_;
  book::BookInfoRecord info_;
  book::PageIndex index_;
  LONG loaded_ = 0;
  LONG next_ = -1;
  LONG last_ = -1;
  book::PageRecord* lastPage_ = nullptr;
  std::uint32_t codec_ = 0;
};

}  // namespace zxr
