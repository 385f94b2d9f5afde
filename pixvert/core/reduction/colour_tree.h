// The colour quantiser: an octree that counts a picture's colours, reduces them to a palette
// of the wanted size and maps pixels to that palette, with or without Floyd-Steinberg error
// diffusion. One tree serves one conversion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "pixvert/core/reduction/dither_settings.h"
#include "pixvert/core/reduction/palette_info.h"
#include "win/errors.h"

namespace pixvert {

// Rows of 3-byte pixels (blue, green, red), `stride` bytes apart.
struct RowLayout {
  std::uint32_t width = 0;
  std::size_t stride = 0;
};

// A picture's rows kept for the mapping pass. They are handed out once, from the first row
// on; dithering corrects them in place.
struct BufferedRows {
  std::uint8_t* first = nullptr;
  RowLayout layout;
  std::uint32_t rows = 0;
  std::uint32_t handedOut = 0;
};

class ColourTree {
 public:
  struct Node {
    std::uint8_t indexInParent = 0;
    Node* parent = nullptr;
    std::array<Node*, 8> child{};
    std::uint8_t childMask = 0;
    std::uint16_t level = 0;
    // Pixels that passed through; the palette index once the palette is built.
    std::uint32_t pixelCount = 0;
    std::uint32_t pixels = 0;  // leaves only
    std::uint64_t redSum = 0, greenSum = 0, blueSum = 0;
    std::uint8_t centre[3] = {128, 128, 128};  // red, green, blue
    std::uint8_t colour[3] = {};               // the palette colour of a leaf: red, green, blue
  };
  static constexpr std::uint32_t kMostNodes = 49'999;

  // `paletteSize` colours at most, written to `palette` (the caller's, 4-byte entries or 3)
  // in blue, green, red order.
  ColourTree(std::uint16_t paletteSize, PaletteInfo* palette);
  ~ColourTree();
  ColourTree(const ColourTree&) = delete;
  ColourTree& operator=(const ColourTree&) = delete;

  // Counts every pixel of `rowCount` rows. E_FAIL without rows; E_OUTOFMEMORY when a node
  // cannot be made (the counting stops there).
  HRESULT AddRows(const std::uint8_t* rows, std::uint32_t& rowCount, const RowLayout& layout);
  // Counts one colour under `node` (the root for whole pictures, or to enter a palette's
  // colours). E_FAIL for a null node.
  HRESULT AddColour(Node* node, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  // Merges the least-populated leaves until at most `wanted` remain, then builds the palette.
  HRESULT Reduce(std::uint32_t wanted);
  // Builds the palette from the leaves as they are (or from the fixed palette when that is
  // switched on and the tree has 256 colours); Reduce ends with this.
  HRESULT BuildPalette();
  // Maps the next buffered rows to palette indices: `rowCount` rows at most (set to the rows
  // done). Indices take 1 or 2 bytes, or half a byte (two to a byte, high nibble first).
  // E_FAIL when no rows are left; E_INVALIDARG when a destination row is too short.
  HRESULT Scan(BufferedRows& source, std::uint8_t* destination, std::uint32_t& rowCount,
               float bytesPerIndex, std::size_t destinationRowBytes,
               std::size_t destinationStride, LONG ditherSwitch);

  Node* root() { return root_; }
  int depth() const { return depth_; }
  std::uint32_t leaf_count() const { return leafCount_; }
  std::uint32_t node_count() const { return nodeCount_; }
  // Colours written to the palette by the last BuildPalette.
  std::uint32_t colours_built() const { return static_cast<std::uint32_t>(colours_.size()); }
  // The palette colour of an index: red, green, blue.
  const std::array<std::uint8_t, 3>& colour(std::uint32_t index) const { return colours_[index]; }

 private:
  friend class PaletteMapper;

  Node* new_node(Node* parent, int index);
  void free_node(Node* node);
  void free_subtree(Node* node);
  void fold_deepest_level();
  void collect_leaves(Node* node, std::list<Node*>& leaves);
  void number_leaves(Node* node);
  std::uint8_t* scratch_row(std::size_t bytes);

  std::uint16_t paletteSize_;
  PaletteInfo* palette_;
  Node* root_ = nullptr;
  int depth_;
  std::uint32_t leafCount_ = 0;
  std::uint32_t nodeCount_ = 0;
  std::vector<std::unique_ptr<Node[]>> blocks_;
  std::size_t usedInLastBlock_ = 0;
  Node* freeNodes_ = nullptr;
  std::vector<std::uint8_t> scratch_;
  std::vector<std::array<std::uint8_t, 3>> colours_;
  // How the palette was built: from the fixed palette (and whether that was a custom one).
  bool fixed_ = false;
  FixedPalettes fixedPalettes_;
};

// Maps one pixel to the index of its palette colour.
class PaletteMapper {
 public:
  // Dithered mapping with the fixed-palette switch set searches a missing colour from the
  // node where the walk stopped; otherwise from its parent.
  PaletteMapper(const ColourTree& tree, bool dithered)
      : tree_(tree), searchFromNode_(dithered && dither_settings::GetDitherMode() == 1) {}
  // `bgr` points at blue, green, red.
  std::uint32_t Map(const std::uint8_t* bgr);

 private:
  std::uint32_t nearest_leaf(const ColourTree::Node* start, int red, int green, int blue) const;
  std::uint32_t nearest_fixed(int red, int green, int blue);

  const ColourTree& tree_;
  bool searchFromNode_;
  std::uint32_t cachedPixel_ = 0xFFFFFFFFu;
  std::uint32_t cachedIndex_ = 0;
};

}  // namespace pixvert
