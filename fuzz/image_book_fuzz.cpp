// Fuzz target for the image book reader: opens the input as a book, then selects and reads
// every page it names (up to a bound) into pictures of each output format, in order and out
// of order, in both directions.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "zxr/image_book.h"
#include "book/zxr_image_book.h"

namespace {

std::string scratch_folder;

void remove_scratch() { std::filesystem::remove_all(scratch_folder); }

std::string scratch_file() {
  if (scratch_folder.empty()) {
    char folder[] = "/tmp/norv-fuzz-book-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    scratch_folder = folder;
    std::atexit(remove_scratch);
  }
  return scratch_folder + "/input.nib";
}

void read_pages(IImageBook* book, LONG pages) {
  const LONG formats[] = {PAGE_FORMAT_RGB24, PAGE_FORMAT_ARGB32, PAGE_FORMAT_RGB565, PAGE_FORMAT_INDEX8,
                          PAGE_FORMAT_UYVY};
  const int bytes[] = {3, 4, 2, 1, 2};
  std::vector<std::uint8_t> pixels(64 * 64 * 4);
  for (LONG step = 0; step < 2; ++step) {
    for (LONG i = 0; i < pages; ++i) {
      const LONG page = step == 0 ? i : pages - 1 - i;
      if (book->SelectPage(page) != 0) continue;
      for (int f = 0; f < 5; ++f) {
        PageImage image{0x1B, 64, 64, 0, 0, formats[f], pixels.data(), 0, 64 * bytes[f]};
        book->ReadPage(page, &image, step == 0 ? 1 : -1);
      }
      if (page % 2 == 1) book->FreePage(page);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = scratch_file();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  const std::string windows = "C:" + path;
  void* object = nullptr;
  if (zxr::ZxrImageBook::Create(IID_IImageBook, &object) != S_OK) return 0;
  auto* book = static_cast<IImageBook*>(object);
  if (book->Open(windows.c_str()) == 0) {
    ImageBookInfo info{};
    book->GetInfo(&info);
    read_pages(book, static_cast<LONG>(std::min<DWORD>(info.pageCount, 8)));
  }
  book->Close();
  book->Check(windows.c_str());
  book->Release();
  return 0;
}
