/*
 * Counts colours in an octree, merges its leaves down to a palette and turns buffered pixels into
 * palette indices. The order of calls matters: rows or single colours are added first, then Reduce
 * or BuildPalette makes the palette, and only then can Scan map pixels. While counting, depth_ is
 * the level of the leaves; Reduce then uses it as the level it is merging. A node's pixelCount
 * likewise changes from a count to a palette index when leaves are numbered, so counting cannot go
 * on after that.
 */
#include "pixvert/core/reduction/colour_tree.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>

#include "foundation/nearest_colour.h"

namespace pixvert {
namespace {

constexpr std::size_t kNodesPerBlock = 1000;
constexpr int kDeepest = 8;

// Red sets bit 0, green bit 1 and blue bit 2: at the root, whose centre is 128 in each, (200, 100,
// 128) gives 1 + 0 + 4 = 5.
int child_index(const ColourTree::Node& node, int red, int green, int blue) {
  return (red >= node.centre[0] ? 1 : 0) | (green >= node.centre[1] ? 2 : 0) |
         (blue >= node.centre[2] ? 4 : 0);
}

// The bit length of the palette size minus one: 256 gives 8, 16 gives 4; 2 colours get two
// levels all the same. Kept to 1..8 so that every walk ends.
int depth_for(std::uint16_t paletteSize) {
  if (paletteSize == 2) return 2;
  // Sizes between powers of two round down, so 200 gives 7. Size 0 would give -1 and 65535 would
  // give 15 without the limits.
  return std::clamp(static_cast<int>(std::bit_width(paletteSize)) - 1, 1, kDeepest);
}

// pixelCount is left out on purpose: AddColour has already counted the pixel in each node on its
// path, so adding it here would count it twice.
void add_sums(ColourTree::Node& to, const ColourTree::Node& from) {
  to.pixels += from.pixels;
  to.redSum += from.redSum;
  to.greenSum += from.greenSum;
  to.blueSum += from.blueSum;
}

std::uint8_t saturate(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

ColourTree::ColourTree(std::uint16_t paletteSize, PaletteInfo* palette)
    : paletteSize_(paletteSize), palette_(palette), depth_(depth_for(paletteSize)) {
  // The root stays null when memory runs out; the constructor cannot report that, so the public
  // steps test for it.
  root_ = new_node(nullptr, 0);
}

ColourTree::~ColourTree() = default;

// Takes a freed node if there is one, else the next of the last block. Blocks are never resized,
// so node pointers stay valid while the tree grows. On failure it returns null before the parent
// is changed.
ColourTree::Node* ColourTree::new_node(Node* parent, int index) {
  Node* node = nullptr;
  if (freeNodes_ != nullptr) {
    node = freeNodes_;
    freeNodes_ = node->parent;
  } else {
    if (blocks_.empty() || usedInLastBlock_ == kNodesPerBlock) {
      auto block = std::unique_ptr<Node[]>(new (std::nothrow) Node[kNodesPerBlock]);
      if (block == nullptr) return nullptr;
      try {
        blocks_.push_back(std::move(block));
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
      usedInLastBlock_ = 0;
    }
    node = &blocks_.back()[usedInLastBlock_++];
  }
  *node = Node{};
  ++nodeCount_;
  if (parent == nullptr) return node;
  // Each level halves the box: the child's centre moves by a quarter of the parent's box.
  const int step = 256 >> (parent->level + 2);
  node->indexInParent = static_cast<std::uint8_t>(index);
  node->parent = parent;
  node->level = static_cast<std::uint16_t>(parent->level + 1);
  for (int c = 0; c < 3; ++c) {
    const int offset = (index >> c) & 1 ? step : -step;
    node->centre[c] = static_cast<std::uint8_t>(parent->centre[c] + offset);
  }
  parent->child[static_cast<std::size_t>(index)] = node;
  // The mask must agree with the child array, since a mask of 0 is what marks a leaf in the later
  // passes.
  parent->childMask = static_cast<std::uint8_t>(parent->childMask | (1u << index));
  return node;
}

// Unlinks the node and keeps its memory for new_node. It neither frees children nor adjusts
// leafCount_, so callers pass nodes without children and correct the count themselves.
void ColourTree::free_node(Node* node) {
  if (Node* parent = node->parent) {
    parent->child[node->indexInParent] = nullptr;
    parent->childMask = static_cast<std::uint8_t>(parent->childMask & ~(1u << node->indexInParent));
  }
  --nodeCount_;
  // Freed nodes are chained through their parent field.
  node->parent = freeNodes_;
  freeNodes_ = node;
}

HRESULT ColourTree::AddColour(Node* node, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  if (node == nullptr) return E_FAIL;
  for (;;) {
    ++node->pixelCount;
    const int i = child_index(*node, red, green, blue);
    Node* child = node->child[static_cast<std::size_t>(i)];
    // Uses the current depth_, so after a fold new colours stop one level higher, at the nodes
    // that took over the sums.
    const bool childIsLeaf = node->level + 1 >= depth_;
    if (child == nullptr) {
      child = new_node(node, i);
      if (child == nullptr) return E_OUTOFMEMORY;
      if (childIsLeaf) ++leafCount_;
    }
    if (childIsLeaf) {
      ++child->pixelCount;
      ++child->pixels;
      child->redSum += red;
      child->greenSum += green;
      child->blueSum += blue;
      return S_OK;
    }
    node = child;
  }
}

void ColourTree::fold_deepest_level() {
  // At least one level stays below the root, because AddColour always puts its sums in a child.
  if (depth_ <= 1) return;
  std::vector<Node*> pending{root_};
  while (!pending.empty()) {
    Node* node = pending.back();
    pending.pop_back();
    if (node->level + 1 == depth_) {
      bool hadChildren = false;
      for (Node* child : node->child) {
        if (child == nullptr) continue;
        add_sums(*node, *child);
        free_node(child);
        --leafCount_;
        hadChildren = true;
      }
      // Five children merged into their parent change the leaf count by -5 + 1 = -4.
      if (hadChildren) ++leafCount_;
      continue;
    }
    for (Node* child : node->child)
      if (child != nullptr) pending.push_back(child);
  }
  // Lowered only after the walk, which compares levels with the old depth.
  --depth_;
}

HRESULT ColourTree::AddRows(const std::uint8_t* rows, std::uint32_t& rowCount,
                            const RowLayout& layout) {
  if (rows == nullptr || rowCount == 0 || root_ == nullptr) return E_FAIL;
  for (std::uint32_t y = 0; y < rowCount; ++y) {
    const std::uint8_t* pixel = rows + y * layout.stride;
    for (std::uint32_t x = 0; x < layout.width; ++x, pixel += 3) {
      const HRESULT hr = AddColour(root_, pixel[2], pixel[1], pixel[0]);
      if (FAILED(hr)) return hr;
      // Tested after each pixel, so one pixel's new nodes can briefly take the count past the
      // limit.
      if (nodeCount_ > kMostNodes) fold_deepest_level();
    }
  }
  return S_OK;
}

void ColourTree::collect_leaves(Node* node, std::list<Node*>& leaves) {
  // A tree without colours yields its root as the only leaf.
  if (node->childMask == 0) {
    leaves.push_back(node);
    return;
  }
  for (Node* child : node->child)
    if (child != nullptr) collect_leaves(child, leaves);
}

HRESULT ColourTree::Reduce(std::uint32_t wanted) {
  if (root_ == nullptr) return E_FAIL;
  // The root cannot be merged away, so one leaf is the least that can be reached.
  wanted = std::max<std::uint32_t>(wanted, 1);
  std::uint32_t threshold = 1;
  std::list<Node*> reducible;
  try {
    collect_leaves(root_, reducible);
    --depth_;
    // Both counts are needed: a parent that becomes a leaf is put at the front of the list, behind
    // the iterator, and is missing from leafCount_ until the next pass. The test comes between
    // passes, so a pass can go below the wanted number: eight one-pixel siblings with 4 wanted all
    // merge into one leaf.
    while (leafCount_ > wanted || reducible.size() > wanted) {
      const int depthAtStart = depth_;
      leafCount_ = 0;
      if (reducible.empty()) {
        collect_leaves(root_, reducible);
        --depth_;
        threshold = 1;
      }
      // Collects the smallest count among the leaves kept at this depth. If a pass with threshold
      // 1 keeps leaves of 4, 9 and 30 pixels, the next one uses 4 and merges the first of them.
      std::uint32_t nextThreshold = root_->pixelCount;
      bool anyAtDepth = false;
      for (auto it = reducible.begin(); it != reducible.end();) {
        Node* node = *it;
        ++leafCount_;
        // Leaves higher up are counted but wait until depth_ has come up to their level.
        if (node->level < depth_) {
          ++it;
          continue;
        }
        anyAtDepth = true;
        // Read before free_node, which reuses the parent field for its chain.
        Node* parent = node->parent;
        if (node->pixelCount > threshold || parent == nullptr) {
          nextThreshold = std::min(nextThreshold, node->pixelCount);
          ++it;
          continue;
        }
        add_sums(*parent, *node);
        it = reducible.erase(it);
        free_node(node);
        --leafCount_;
        // A parent left without children is a leaf now; a later pass looks at it.
        if (parent->childMask == 0) reducible.push_front(parent);
      }
      if (!anyAtDepth) --depth_;
      // A new level starts again with its rarest colours.
      if (depth_ != depthAtStart) nextThreshold = 1;
      threshold = nextThreshold;
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return BuildPalette();
}

void ColourTree::number_leaves(Node* node) {
  if (node->childMask != 0) {
    for (Node* child : node->child)
      if (child != nullptr) number_leaves(child);
    return;
  }
  // The lower limit of 1 avoids dividing by zero for an empty tree, whose single colour is then
  // black. Averages drop the fraction: a sum of 500 over 3 pixels gives 166.
  const std::uint32_t count = std::max<std::uint32_t>(node->pixels, 1);
  node->colour[0] = static_cast<std::uint8_t>(node->redSum / count);
  node->colour[1] = static_cast<std::uint8_t>(node->greenSum / count);
  node->colour[2] = static_cast<std::uint8_t>(node->blueSum / count);
  // From here on this is the leaf's palette index. The average uses the separate pixels field, so
  // the palette can be built again.
  node->pixelCount = static_cast<std::uint32_t>(colours_.size());
  colours_.push_back({node->colour[0], node->colour[1], node->colour[2]});
}

HRESULT ColourTree::BuildPalette() {
  if (root_ == nullptr) return E_FAIL;
  colours_.clear();
  fixed_ = dither_settings::GetDitherMode() == 1 && paletteSize_ == 256;
  try {
    // The leaves are not numbered in this case, so Map has to test fixed_ before it walks the
    // tree.
    if (fixed_) {
      fixedPalettes_ = dither_settings::Palettes();
      for (std::size_t i = 0; i < fixedPalettes_.size && i < fixedPalettes_.entries.size(); ++i) {
        const PixvertPaletteEntry& e = fixedPalettes_.entries[i];
        colours_.push_back({e.red, e.green, e.blue});
      }
    } else {
      // Only a hint for the allocation: after Reduce the count may lack parents that became leaves
      // in the last pass.
      colours_.reserve(leafCount_);
      number_leaves(root_);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Without a caller's palette the colours are still kept for Scan.
  if (palette_ == nullptr) return S_OK;
  const std::size_t limit = std::min<std::size_t>(colours_.size(), palette_->GetCount());
  for (std::size_t i = 0; i < limit; ++i) {
    const std::uint8_t bgr[3] = {colours_[i][2], colours_[i][1], colours_[i][0]};
    palette_->SetEntry(static_cast<std::uint32_t>(i), bgr);
  }
  return S_OK;
}

std::uint8_t* ColourTree::scratch_row(std::size_t bytes) {
  // The row only grows; a later, larger request may move it and invalidate earlier pointers.
  if (scratch_.size() < bytes) scratch_.resize(bytes);
  return scratch_.data();
}

HRESULT ColourTree::Scan(BufferedRows& source, std::uint8_t* destination,
                         std::uint32_t& rowCount, float bytesPerIndex,
                         std::size_t destinationRowBytes, std::size_t destinationStride,
                         LONG ditherSwitch) {
  if (source.first == nullptr || source.handedOut >= source.rows) {
    rowCount = 0;
    return E_FAIL;
  }
  if (colours_.empty() || destination == nullptr) return E_FAIL;
  const std::uint32_t width = source.layout.width;
  const bool packed = bytesPerIndex < 1.0f;
  const std::size_t indexBytes = bytesPerIndex >= 2.0f ? 2 : 1;
  // For a width of 5, packed indices need 3 bytes and two-byte indices need 10.
  const std::size_t needed = packed ? (std::size_t{width} + 1) / 2 : width * indexBytes;
  if (destinationRowBytes < needed) return E_INVALIDARG;
  const std::uint32_t n = std::min(rowCount, source.rows - source.handedOut);
  rowCount = n;
  const bool dither = ditherSwitch == 1;
  PaletteMapper mapper(*this, dither);
  std::uint8_t* indices = nullptr;
  try {
    indices = scratch_row(width);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }

  for (std::uint32_t r = 0; r < n; ++r, destination += destinationStride) {
    // Advancing the shared counter lets the next Scan call go on with the following row.
    const std::uint32_t rowIndex = source.handedOut++;
    std::uint8_t* row = source.first + rowIndex * source.layout.stride;
    const std::uint32_t rowsLeft = source.rows - rowIndex;  // this one included
    // This row may belong to a later call; its error is stored in the buffer, so dithering
    // continues across calls.
    std::uint8_t* below = rowsLeft > 1 ? row + source.layout.stride : nullptr;
    // Serpentine: the rows alternate direction so the error does not drift to one side; the
    // last row always runs left to right.
    const bool forward = !dither || (rowsLeft % 2) == 1;
    const int step = forward ? 1 : -1;
    for (std::uint32_t i = 0; i < width; ++i) {
      const std::int64_t x = forward ? i : width - 1 - i;
      std::uint8_t* pixel = row + 3 * x;
      const std::uint32_t index = mapper.Map(pixel);
      // Keeps the low byte only; two-byte indices are written straight to the destination, low
      // byte first.
      indices[x] = static_cast<std::uint8_t>(index);
      if (indexBytes == 2) {
        destination[2 * x] = static_cast<std::uint8_t>(index);
        destination[2 * x + 1] = static_cast<std::uint8_t>(index >> 8);
      }
      if (!dither) continue;
      const auto& rgb = colours_[index];
      const bool hasAhead = i + 1 < width;
      const bool hasBehind = i > 0;
      for (int c = 0; c < 3; ++c) {
        // Pixel bytes are blue, green, red; the palette colour is red, green, blue.
        const int error = pixel[c] - rgb[2 - c];
        if (error == 0) continue;
        // An error of 20 spreads as 8, 3, 6 and 1; each share is cut towards zero, so 2 are lost
        // here.
        auto spread = [&](std::uint8_t* target, int weight) {
          *target = saturate(*target + weight * error / 16);
        };
        // Ahead and behind follow the direction of travel, so the same tests guard both row ends
        // when step is -1.
        if (hasAhead) spread(pixel + 3 * step + c, 7);
        if (below == nullptr) continue;
        std::uint8_t* under = below + 3 * x + c;
        if (hasBehind) spread(under - 3 * step, 3);
        spread(under, 5);
        if (hasAhead) spread(under + 3 * step, 1);
      }
    }
    if (packed) {
      for (std::uint32_t x = 0; x < width; x += 2) {
        const std::uint8_t low = x + 1 < width ? indices[x + 1] & 0x0F : 0;
        // Indices 3 and 10 become 0x3A; with an odd width the last low nibble is 0.
        destination[x / 2] = static_cast<std::uint8_t>((indices[x] & 0x0F) << 4 | low);
      }
    } else if (indexBytes == 1) {
      std::copy_n(indices, width, destination);
    }
  }
  return S_OK;
}

namespace {

// Depth first with children in index order; only a strictly smaller distance wins.
void search_leaves(const ColourTree::Node& node, int red, int green, int blue, int& best,
                   std::uint32_t& bestIndex) {
  if (node.childMask == 0) {
    const int dr = red - node.colour[0], dg = green - node.colour[1], db = blue - node.colour[2];
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best) {
      best = distance;
      bestIndex = node.pixelCount;
    }
    return;
  }
  for (const ColourTree::Node* child : node.child)
    if (child != nullptr) search_leaves(*child, red, green, blue, best, bestIndex);
}

}  // namespace

std::uint32_t PaletteMapper::nearest_leaf(const ColourTree::Node* start, int red, int green,
                                          int blue) const {
  std::uint32_t bestIndex = 0;
  // The largest possible distance is 3 * 255 * 255 = 195075, so the first leaf met always replaces
  // this.
  int best = std::numeric_limits<int>::max();
  search_leaves(*start, red, green, blue, best, bestIndex);
  return bestIndex;
}

std::uint32_t PaletteMapper::nearest_fixed(int red, int green, int blue) {
  const std::uint32_t key = std::uint32_t(red) << 16 | std::uint32_t(green) << 8 | std::uint32_t(blue);
  // Runs of one colour skip the search. Keys have 24 bits, so the initial 0xFFFFFFFF cannot match
  // a pixel.
  if (key == cachedPixel_) return cachedIndex_;
  std::uint32_t bestIndex = 0;
  int best = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < tree_.colours_.size(); ++i) {
    const auto& c = tree_.colours_[i];
    const int dr = red - c[0], dg = green - c[1], db = blue - c[2];
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best) {
      best = distance;
      bestIndex = static_cast<std::uint32_t>(i);
    }
  }
  cachedPixel_ = key;
  cachedIndex_ = bestIndex;
  return bestIndex;
}

std::uint32_t PaletteMapper::Map(const std::uint8_t* bgr) {
  const int red = bgr[2], green = bgr[1], blue = bgr[0];
  if (tree_.fixed_) {
    if (tree_.fixedPalettes_.custom) return nearest_fixed(red, green, blue);
    const std::uint32_t index = MatchPaletteColour(bgr) & 0xFF;
    // An index beyond the colours copied falls back to 0, which keeps Scan's lookup within the
    // palette when it has colours.
    return index < tree_.colours_.size() ? index : 0;
  }
  const ColourTree::Node* node = tree_.root_;
  // Follows the same comparisons as the counting. A child can be missing where leaves were merged
  // or dithering has changed the pixel, and then the nearest leaf nearby is searched for.
  while (node->childMask != 0) {
    const ColourTree::Node* child =
        node->child[static_cast<std::size_t>(child_index(*node, red, green, blue))];
    if (child != nullptr) {
      node = child;
      continue;
    }
    const ColourTree::Node* start = searchFromNode_ || node->parent == nullptr ? node : node->parent;
    return nearest_leaf(start, red, green, blue);
  }
  // The walk ended on a leaf, whose pixelCount now holds its palette index.
  return node->pixelCount;
}

}  // namespace pixvert
