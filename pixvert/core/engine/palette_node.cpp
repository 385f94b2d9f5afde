/*
 * Moves through a state from 0 to 3 that splits the work between the passes. In the first pass
 * convert hands rows to keep_rows and yields no output; End closes that pass, and the next convert
 * call builds the palette once, then maps the stored rows. kept_ points into the memory of
 * picture_, so that vector must not be resized after Configure.
 */
#include "pixvert/core/engine/palette_node.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "pixvert/core/reduction/dither_settings.h"

namespace pixvert {

HRESULT PaletteNode::Configure(std::unique_ptr<PictureConverter> input, std::int32_t width,
                               std::int32_t height, bool inputDib, bool outputDib,
                               std::uint32_t colours, float outputBytesPerPixel) {
  if (width < 0 || height < 0 || colours == 0 || colours > 256) return E_INVALIDARG;
  width_ = width;
  height_ = height;
  colours_ = colours;
  // Comes before make_input_buffer, which reads in_.rowsPerStep to size the buffer.
  in_.set(3.0f, width, inputDib, 1);
  out_.set(outputBytesPerPixel, width, outputDib, static_cast<std::uint32_t>(height));
  if (input != nullptr) {
    input_ = std::move(input);
    if (HRESULT hr = make_input_buffer(); FAILED(hr)) return hr;
  }
  try {
    picture_.assign(static_cast<std::size_t>(height) * in_.paddedRowBytes, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  kept_ = BufferedRows{picture_.data(), RowLayout{static_cast<std::uint32_t>(width), in_.paddedRowBytes},
                       0, 0};
  return palette_.Init(1, 3, static_cast<std::uint16_t>(colours), 8, 4);
}

HRESULT PaletteNode::End() {
  PictureConverter::End();
  // Only a collecting node moves on: ending a later pass leaves state 3 as it is, and ending
  // before any convert call leaves 0.
  if (state_ == 1) state_ = 2;
  return S_OK;
}

HRESULT PaletteNode::keep_rows(const std::uint8_t* input, std::uint32_t& inputRows) {
  // Rows past the configured height are refused, not written beyond picture_: with height 10 and 8
  // rows kept, an offer of 5 takes 2 and reports 2.
  const std::uint32_t room = static_cast<std::uint32_t>(height_) - kept_.rows;
  const std::uint32_t rows = std::min(inputRows, room);
  inputRows = rows;
  if (rows == 0) return S_OK;
  std::uint8_t* to = picture_.data() + static_cast<std::size_t>(kept_.rows) * in_.paddedRowBytes;
  std::memcpy(to, input, static_cast<std::size_t>(rows) * in_.paddedRowBytes);
  // Mode 0 feeds the tree from the picture as rows arrive; mode 1 skips this because build_palette
  // adds fixed colours instead.
  if (dither_settings::GetDitherMode() == 0) {
    std::uint32_t counted = rows;
    if (HRESULT hr = tree_->AddRows(to, counted, kept_.layout); FAILED(hr)) return hr;
  }
  kept_.rows += rows;
  return S_OK;
}

HRESULT PaletteNode::build_palette() {
  if (dither_settings::GetDitherMode() == 1) {
    const FixedPalettes fixed = dither_settings::Palettes();
    if (!fixed.loaded) return E_FAIL;
    ColourTree::Node* root = tree_->root();
    if (colours_ == 2) {
      tree_->AddColour(root, 0, 0, 0);
      tree_->AddColour(root, 255, 255, 255);
    } else if (colours_ == 16) {
      for (const PixvertPaletteEntry& e : fixed.small) tree_->AddColour(root, e.red, e.green, e.blue);
    } else {
      // The smaller of the stated size and the array length bounds the loop, so a larger size
      // cannot read past the entries.
      for (std::size_t i = 0; i < std::min<std::size_t>(fixed.size, fixed.entries.size()); ++i)
        tree_->AddColour(root, fixed.entries[i].red, fixed.entries[i].green, fixed.entries[i].blue);
    }
    return tree_->BuildPalette();
  }
  return tree_->Reduce(colours_);
}

HRESULT PaletteNode::convert(const std::uint8_t* input, std::uint32_t& inputRows,
                             std::uint8_t* output, std::uint32_t& outputRows) {
  if (state_ == 0) {
    tree_.reset(new (std::nothrow) ColourTree(static_cast<std::uint16_t>(colours_), &palette_));
    if (tree_ == nullptr) return E_OUTOFMEMORY;
    state_ = 1;
  }
  if (state_ == 1) {
    outputRows = 0;
    return input != nullptr ? keep_rows(input, inputRows) : (inputRows = 0, S_OK);
  }
  inputRows = 0;
  // A failed build leaves state 2, so a later call tries again. On success control falls through,
  // and the call that builds the palette can also hand out rows.
  if (state_ == 2) {
    if (HRESULT hr = build_palette(); FAILED(hr)) return hr;
    const std::span<const std::uint8_t> built = palette_.Entries();
    std::memcpy(entries_.data(), built.data(), std::min(built.size(), sizeof entries_));
    state_ = 3;
  }
  if (outputRows == 0 || kept_.handedOut >= kept_.rows) {
    outputRows = 0;
    return S_OK;
  }
  std::uint32_t rows = outputRows;
  const HRESULT hr = tree_->Scan(kept_, output, rows, out_.bytesPerPixel, out_.rowBytes,
                                 out_.paddedRowBytes, dither_settings::GetPaletteMode());
  outputRows = SUCCEEDED(hr) ? rows : 0;
  return hr;
}

}  // namespace pixvert
