// Converter nodes: each converts rows of one layout into rows of another, and a node can pull
// its rows from an input node through a row buffer. A chain (ConverterNode) holds a head and a
// tail with a buffer between them. A conversion runs the whole picture through the tree once
// per pass: one pass, or two when a palette is built from the picture.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "pixvert/core/engine/row_buffer.h"
#include "pixvert/core/engine/video_format.h"
#include "win/bitmap.h"
#include "win/errors.h"

namespace pixvert {

// One side of a node: the layout of the rows it takes or gives.
struct ConverterSide {
  float bytesPerPixel = 0;
  std::uint32_t rowBytes = 0;
  std::uint32_t paddedRowBytes = 0;
  bool dib = false;
  std::uint32_t rowsPerStep = 1;

  void set(float bpp, std::int32_t width, bool dibRows, std::uint32_t rows) {
    bytesPerPixel = bpp;
    rowBytes = row_bytes_for(bpp, width);
    paddedRowBytes = padded_row_bytes(rowBytes, dibRows);
    dib = dibRows;
    rowsPerStep = rows;
  }
};

class PictureConverter {
 public:
  PictureConverter() = default;
  PictureConverter(const PictureConverter&) = delete;
  PictureConverter& operator=(const PictureConverter&) = delete;
  // Destroys the input node, the buffer and the second node with this one.
  virtual ~PictureConverter() = default;

  virtual bool IsReady() const { return true; }
  // Takes the input node's input side and output side as this node's own.
  void PrepareFromInput();
  // Input side from the input node, output side from the second node, a buffer between them
  // of the larger of their step sizes. E_OUTOFMEMORY when the buffer cannot be had.
  HRESULT PrepareBetween(std::int32_t width);
  virtual HRESULT Begin();
  // Ends a pass: every node of the tree moves on to its next pass.
  virtual HRESULT End();
  // Converts up to `inputRows` rows at `input` (input stride apart) into up to `outputRows`
  // rows at `output`; both counts come back as the rows consumed and produced. S_FALSE when
  // rows are still on their way through a buffer.
  virtual HRESULT Run(const std::uint8_t* input, std::uint32_t& inputRows, std::uint8_t* output,
                      std::uint32_t& outputRows);

  void GetInputInfo(VideoFormatInfo* info) const { fill_info(in_, info); }
  void GetOutputInfo(VideoFormatInfo* info) const { fill_info(out_, info); }
  const ConverterSide& input_side() const { return in_; }
  const ConverterSide& output_side() const { return out_; }

  // The most passes any node of this subtree needs, and the furthest pass it has reached.
  int GetPassCount() const;
  int GetCurrentPass() const;

 protected:
  using Consumer = std::function<HRESULT(const std::uint8_t*, std::uint32_t&, std::uint8_t*,
                                         std::uint32_t&)>;
  // Runs the input node into the buffer, then `consume` from the buffer into `output`.
  // `consumerNode` is the node whose passes decide whether the consumer still works.
  HRESULT pull(const std::uint8_t* input, std::uint32_t& inputRows, std::uint8_t* output,
               std::uint32_t& outputRows, const PictureConverter& consumerNode,
               const Consumer& consume);
  // Makes the buffer after the input node, for its output rows.
  HRESULT make_input_buffer();
  // Runs this node's own conversion on rows in hand.
  virtual HRESULT convert(const std::uint8_t* input, std::uint32_t& inputRows,
                          std::uint8_t* output, std::uint32_t& outputRows);
  int own_passes() const { return passesNeeded_; }

  std::uint16_t passesNeeded_ = 1;
  std::uint16_t currentPass_ = 1;
  std::unique_ptr<PictureConverter> input_;
  ConverterSide in_;
  std::unique_ptr<RowBuffer> buffer_;
  std::uint32_t bufferRows_ = 0;
  std::int32_t width_ = 0;
  std::unique_ptr<PictureConverter> second_;
  ConverterSide out_;

 private:
  static void fill_info(const ConverterSide& side, VideoFormatInfo* info);
};

class PaletteNode;

// A chain: a head, a tail and the buffer between them.
class ConverterNode final : public PictureConverter {
 public:
  // 1 (S_FALSE) with neither head nor tail: nothing to convert.
  HRESULT Configure(std::unique_ptr<PictureConverter> head, std::unique_ptr<PictureConverter> tail,
                    std::int32_t width, bool inputDib, bool outputDib);
  HRESULT Run(const std::uint8_t* input, std::uint32_t& inputRows, std::uint8_t* output,
              std::uint32_t& outputRows) override;
  // The palette built by the chain's palette node, or null.
  RGBQUAD* GetResult() const;
  void set_palette_node(PaletteNode* node) { paletteNode_ = node; }

 private:
  PaletteNode* paletteNode_ = nullptr;
};

}  // namespace pixvert
