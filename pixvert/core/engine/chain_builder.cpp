/*
 * Works out which converter nodes lead from one row layout to another and joins them in a single
 * ConverterNode. It tracks two layouts: what the source side hands on and what the destination
 * side expects. A source node changes the first, a destination node changes the second, and a
 * depth converter closes any remaining gap in bits. For example, a 32-bit RGB source going to 8
 * bits gets a 32 to 24 depth step and then the palette node.
 */
#include "pixvert/core/engine/chain_builder.h"

#include <cstdlib>

#include "pixvert/core/engine/palette_node.h"
#include "pixvert/core/engine/row_converters.h"
#include "pixvert/pixel_format.h"

namespace pixvert {
namespace {

constexpr std::int32_t kRgb = static_cast<std::int32_t>(ColourModel::Rgb);
constexpr std::int32_t kYCbCr = static_cast<std::int32_t>(ColourModel::YCbCr);

// What a step hands on: its bits and colour model.
struct Layout {
  int bits;
  std::int32_t model;
};

}  // namespace

HRESULT build_chain(const ChainEnds& ends, std::unique_ptr<ConverterNode>* chain) {
  chain->reset();
  const VideoFormatInfo& src = ends.source;
  const VideoFormatInfo& dst = ends.destination;
  const std::int32_t width = src.width;
  const std::int32_t height = std::abs(static_cast<std::int32_t>(src.height));
  Layout current{src.bits, src.modelClass};
  Layout target{dst.bits, dst.modelClass};

  // Source side: palette indices to colours, or Y'CbCr to RGB.
  std::unique_ptr<PictureConverter> sourceNode;
  // Indices are expanded only for a destination of more than 256 colours; otherwise they stay
  // indices.
  if (ends.sourcePalette && dst.colours > 256) {
    auto expander = std::make_unique<PaletteExpander>();
    std::unique_ptr<PaletteInfo> palette = PaletteInfo::FromHeader(ends.sourceHeader);
    if (palette == nullptr) return E_FAIL;
    if (HRESULT hr = expander->Configure(std::move(palette), nullptr, width, src.kind == 1, 1,
                                         ends.sourcePackedNibbles);
        FAILED(hr))
      return hr;
    // From here on the rows count as 24-bit RGB, whatever the width of the indices was.
    current = {24, kRgb};
    sourceNode = std::move(expander);
  } else if (src.modelClass == kYCbCr && dst.modelClass == kRgb) {
    auto yuv = std::make_unique<YuvConverter>();
    const bool destinationKey = dst.components == 4;
    if (HRESULT hr = yuv->Configure(width, height, YuvConverter::kToRgb, src.components == 4,
                                    destinationKey, ends.fieldOrder);
        FAILED(hr))
      return hr;
    // The key is carried along only if the destination has four components, so no depth step is
    // needed to drop it later.
    current = {destinationKey ? 32 : 24, kRgb};
    sourceNode = std::move(yuv);
  }

  // Destination side: reduction to a palette, or RGB to Y'CbCr.
  std::unique_ptr<PictureConverter> destinationNode;
  PaletteNode* paletteNode = nullptr;
  if (dst.bits <= 8 && dst.modelClass == kRgb && src.grey == 0 && !ends.sourcePalette) {
    auto node = std::make_unique<PaletteNode>();
    // Indices narrower than half a byte come one to a byte; the row writer packs them.
    const float indexBytes = dst.bytesPerPixel < 0.5f ? 1.0f : dst.bytesPerPixel;
    if (HRESULT hr = node->Configure(nullptr, width, height, true, dst.kind == 1, dst.colours,
                                     indexBytes);
        FAILED(hr))
      return hr;
    // The palette node takes 24-bit RGB, so this is the layout the earlier steps must reach.
    target = {24, kRgb};
    // A plain pointer is kept because ownership moves on the next line; the finished chain needs
    // it to find the palette node.
    paletteNode = node.get();
    // Tests the current model and not the source's, so expanded palette rows also qualify for the
    // step to Y'CbCr.
    destinationNode = std::move(node);
  } else if (current.model == kRgb && dst.modelClass == kYCbCr) {
    auto yuv = std::make_unique<YuvConverter>();
    const bool sourceKey = src.components == 4;
    if (HRESULT hr = yuv->Configure(width, height, YuvConverter::kToYCbCr, sourceKey,
                                    dst.components == 4, ends.fieldOrder);
        FAILED(hr))
      return hr;
    target = {sourceKey ? 32 : 24, kRgb};
    destinationNode = std::move(yuv);
  }

  // Between them: a change of depth within one colour model.
  std::unique_ptr<PictureConverter> head;
  if (current.bits != target.bits && current.model == target.model) {
    auto depth = std::make_unique<DepthConverter>(current.bits, target.bits);
    const int kind = sourceNode != nullptr ? DepthConverter::kKindRgb
                                           : (current.model == kYCbCr ? DepthConverter::kKindYCbCr
                                                                      : DepthConverter::kKindRgb);
    // The depth converter takes over the source node, so the two become one head. When a
    // destination node follows, the output row flag is true instead of following the destination's
    // kind.
    if (HRESULT hr = depth->Configure(std::move(sourceNode), width, src.kind == 1,
                                      destinationNode != nullptr ? true : dst.kind == 1, kind);
        FAILED(hr))
      return hr;
    head = std::move(depth);
  } else {
    head = std::move(sourceNode);
  }

  auto node = std::make_unique<ConverterNode>();
  const HRESULT hr = node->Configure(std::move(head), std::move(destinationNode), width,
                                     src.kind == 1, dst.kind == 1);
  // S_FALSE is a success code but comes without a chain, so the test is against S_OK; callers have
  // to do the same.
  if (hr != S_OK) return hr;
  node->set_palette_node(paletteNode);
  *chain = std::move(node);
  return S_OK;
}

}  // namespace pixvert
