/*
 * Builds an image book in memory and saves it. Pages are serialized one after another behind a
 * zeroed header area, while the page count and the latest page size are kept beside the bytes.
 * finish() works on a copy, appends the info record and then the book record that points to it,
 * and fills in the header last, so the writer can take more pages afterwards and be finished
 * again.
 */
#include "book_writer.h"

#include <cstring>
#include <fstream>

#include "norv/host_temporary_file.h"
#include "zxr/book_records.h"

namespace imgbook_fixture {

namespace {

// File routines over a byte vector, so the book's own record code writes the records.
class MemoryFile final : public IImageBookFile {
 public:
  explicit MemoryFile(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  LONG_PTR Open(const char*, int) override { return 1; }
  void Close() override {}
  LONG Seek(LONG offset, int origin) override {
    // Origin 0 counts from the start, 1 from the current position, and other values from the end.
    // The new position is not checked against the size.
    position_ = origin == 0 ? offset : origin == 1 ? position_ + offset : static_cast<LONG>(bytes_.size()) + offset;
    return position_;
  }
  LONG Read(void*, LONG) override { return 0; }
  LONG Write(const void* buffer, LONG count) override {
    // Grows only when the write passes the end, so overwriting earlier bytes keeps what follows
    // them. A gap left by a seek past the end is filled with zeros.
    if (bytes_.size() < static_cast<std::size_t>(position_ + count)) bytes_.resize(std::size_t(position_ + count));
    std::memcpy(bytes_.data() + position_, buffer, std::size_t(count));
    position_ += count;
    return count;
  }

 private:
  std::vector<std::uint8_t>& bytes_;
  LONG position_ = 0;
};

void append(std::vector<std::uint8_t>& bytes, auto&& write_records) {
  MemoryFile file(bytes);
  // A new MemoryFile starts at position 0, so without this seek each record would overwrite the
  // start of the book.
  file.Seek(0, 2);
  zxr::book::Transfer out(file, zxr::book::Transfer::Direction::write);
  write_records(out);
}

}  // namespace

BookWriter::BookWriter() : bytes_(zxr::book::kFirstPageOffset, 0) {}

void BookWriter::add_block_page(const Picture& picture) {
  const BlockCode code = encode_blocks(picture);
  zxr::book::PageRecord page;
  page.flags = 0x1B;
  page.width = static_cast<std::uint16_t>(picture.width);
  page.height = static_cast<std::uint16_t>(picture.height);
  page.codec = 8;
  // The page keeps the picture's own size while the blocks carry the padded one: a 20 x 12 picture
  // gives blocks of 24 x 16.
  page.blocks = {0x3E, static_cast<std::uint16_t>(code.width), static_cast<std::uint16_t>(code.height),
                 code.classes, code.chroma, code.luma};
  add_page(std::move(page));
}

void BookWriter::add_page(zxr::book::PageRecord page) {
  append(bytes_, [&](zxr::book::Transfer& t) { transfer(t, page); });
  ++pages_;
  // The info record takes its size from these fields, so with pages of different sizes the last
  // one added decides.
  width_ = page.width;
  height_ = page.height;
}

void BookWriter::add_delta_page(int width, int height, const std::vector<std::int8_t>& deltas) {
  zxr::book::PageRecord page;
  page.flags = 0x1B;
  page.width = static_cast<std::uint16_t>(width);
  page.height = static_cast<std::uint16_t>(height);
  page.codec = 9;
  page.deltas.flags = 0x1E;
  page.deltas.width = page.width;
  page.deltas.height = page.height;
  const std::size_t maskRow = (std::size_t(width) + 7) / 8;
  page.deltas.mask.assign(maskRow * std::size_t(height), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::int8_t* d = deltas.data() + (std::size_t(y) * width + x) * 3;
      // A skipped pixel leaves its mask bit clear and adds no triple, so the nth stored triple
      // belongs to the nth set bit in row order.
      if (d[0] == 0 && d[1] == 0 && d[2] == 0) continue;
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1 of the row.
      page.deltas.mask[std::size_t(y) * maskRow + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      for (int c = 0; c < 3; ++c) page.deltas.deltas.push_back(static_cast<std::uint8_t>(d[c]));
    }
  }
  add_page(std::move(page));
}

std::vector<std::uint8_t> BookWriter::finish() {
  std::vector<std::uint8_t> out = bytes_;
  const auto pageBytes = static_cast<std::uint32_t>(out.size() - zxr::book::kFirstPageOffset);
  // The size before an append is the offset at which that record starts, so each offset must be
  // taken before its own append.
  const auto infoOffset = static_cast<std::uint32_t>(out.size());
  zxr::book::BookInfoRecord info{0x0D, pages_, 0, width_, height_};
  append(out, [&](zxr::book::Transfer& t) { transfer(t, info); });
  const auto bookOffset = static_cast<std::uint32_t>(out.size());
  zxr::book::BookRecord book{0x03, zxr::book::kFirstPageOffset, infoOffset, 0};
  append(out, [&](zxr::book::Transfer& t) { transfer(t, book); });
  std::memcpy(out.data(), zxr::book::kSignature, 16);
  std::memcpy(out.data() + 16, &pageBytes, 4);
  std::memcpy(out.data() + 20, &bookOffset, 4);
  return out;
}

bool save(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  norv::HostTemporaryFile temporary(path);
  if (temporary.path().empty()) return false;
  {
    std::ofstream file(temporary.path(), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) return false;
  }
  // The inner block has closed the stream by now; bytes still in its buffer would otherwise be
  // missing from the renamed file.
  return temporary.replace(path);
}

}  // namespace imgbook_fixture
