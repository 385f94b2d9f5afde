// A picture object's bitmap record seen as a Dib over the same bits. The record's image size is
// the picture library's allocation, rounded up beyond the rows, so the Dib is given a copy of
// the header without it and finds its rows from the width, as the bits are laid out.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/dib.h"
#include "pixvert/image.h"

namespace ctlkit {

class PictureDib {
 public:
  explicit PictureDib(const SNorvBitMap& picture) {
    const BITMAPINFOHEADER* header = picture.header;
    if (header == nullptr || picture.bits == nullptr) return;
    std::size_t colours = 0;
    if (header->biBitCount <= 8) colours = header->biClrUsed != 0 ? header->biClrUsed : std::size_t(1) << header->biBitCount;
    colours = std::min<std::size_t>(colours, 256);
    info_.resize(sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD));
    std::memcpy(info_.data(), header, info_.size());
    reinterpret_cast<BITMAPINFOHEADER*>(info_.data())->biSizeImage = 0;
    dib_.Attach(reinterpret_cast<BITMAPINFO*>(info_.data()), picture.bits);
  }
  PictureDib(const PictureDib&) = delete;
  PictureDib& operator=(const PictureDib&) = delete;

  // Empty when the record has no header or bits.
  Dib& dib() { return dib_; }
  const Dib& dib() const { return dib_; }

 private:
  std::vector<BYTE> info_;
  Dib dib_;
};

}  // namespace ctlkit
