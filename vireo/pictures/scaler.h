#pragma once
// Cropping and scaling of 24-bit pictures: a bilinear pass in 16.16 fixed point with 8-bit
// fractions, preceded by halving passes so that no pass shrinks by more than half.

#include <cstdint>
#include <vector>

#include "pictures/picture_memory.h"
#include "pictures/placement.h"

namespace vireo {

// One bilinear pass. The first and last destination pixels of a line fall exactly on the first
// and last source pixels; rows are taken in memory order.
void BilinearScale24(const std::uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride,
                     std::uint8_t* destination, int destinationWidth, int destinationHeight,
                     int destinationStride);

struct PictureSize {
  int width = 0;
  int height = 0;
};

// Where each destination pixel of a row reads the vertically blended source row: its column's
// first element, the next column's, and the column fraction. The same for every row of a pass,
// so found once.
struct BilinearColumn {
  std::uint32_t left;
  std::uint32_t right;
  int fx;
};

// The horizontal half of a pass, for every row alike: its columns, each column's fraction once
// for each of its pixel's three channels, and room for the elements each row gathers from them.
struct BilinearRow {
  BilinearRow(int sourceWidth, int destinationWidth);
  std::vector<BilinearColumn> columns;
  std::vector<std::uint16_t> fractions;
  std::vector<std::uint16_t> left, right;
};

// Takes the rows of a last pass where no picture is made of them.
class ScaledRowTarget {
 public:
  // Row `row` of the pass's destination counted as its memory runs (from the bottom), width x 3
  // bytes, valid during the call; rows come from the top one down.
  virtual void Row(int row, const std::uint8_t* pixels) = 0;

 protected:
  ~ScaledRowTarget() = default;
};

// One bilinear pass that does not enlarge, fed with its source rows from the top of the picture
// down as a decoder gives them: each destination row is made as soon as the source rows it reads
// have come, so the source never has to be whole. Its rows go into a picture, to a target, or on
// to a following pass as they are made (so a chain of passes holds two rows of each). The bytes are
// BilinearScale24's.
class StreamedBilinearPass {
 public:
  // Into `destination`, whose size is the pass's; no larger than the source on either side.
  StreamedBilinearPass(int sourceWidth, int sourceHeight, Picture24& destination);
  // To `target`, which outlives this pass.
  StreamedBilinearPass(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                       ScaledRowTarget& target);
  // Into `following`, which outlives this pass and takes these rows as its source.
  StreamedBilinearPass(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                       StreamedBilinearPass& following);
  // The next source row from the top, sourceWidth x 3 bytes; `previous` is the row fed before
  // it (unused for the first).
  void Feed(const std::uint8_t* row, const std::uint8_t* previous);

 private:
  // The sizes and the one destination the public constructors give, with room for `keptRows`
  // made rows (those a following pass or the target reads from).
  StreamedBilinearPass(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                       Picture24* picture, ScaledRowTarget* target, StreamedBilinearPass* following, int keptRows);

  int sourceWidth_, sourceHeight_, destinationWidth_, destinationHeight_;
  Picture24* picture_ = nullptr;
  ScaledRowTarget* target_ = nullptr;
  StreamedBilinearPass* following_ = nullptr;
  BilinearRow row_;
  std::int64_t stepY_;
  int next_;  // the next destination row to make, in memory order (made from the last down)
  int fed_ = 0;  // source rows fed so far
  std::vector<std::uint16_t> blended_;
  std::vector<std::uint8_t> rows_;  // the last two rows made for the following pass, or the target's row
};

// The sizes of the halving passes that scaling width x height to the destination size starts
// with (ScaleImage24's), in order; none when it starts with the final pass.
std::vector<PictureSize> HalvingPasses(int width, int height, int destinationWidth, int destinationHeight);

// Halving passes while the destination is less than half the source on either side, then the
// final bilinear pass into the destination. False when a temporary cannot be allocated.
bool ScaleImage24(const std::uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride,
                  std::uint8_t* destination, int destinationWidth, int destinationHeight,
                  int destinationStride);

// Crops the picture to `rectangle` (rows counted from the top; none: no crop) and scales it by
// the factors. Within 0.0001 of 1 on both axes the cropped view is used in place. A picture that
// owns its memory (any kind but none) is given up either way, so the halving passes are made in
// that memory wherever they fit: only the scaled picture takes a new block. On failure the
// picture is freed and false returned.
bool CropAndScale24(Picture24& picture, const IntRect* rectangle, double scaleX, double scaleY);

// The scaling of CropAndScale24 once the new size is known: the picture becomes a new block of
// width x height, the halving passes made in its own memory where they fit; it is given up
// either way (freed and false on failure).
bool ScalePicture24(Picture24& picture, int width, int height);

}  // namespace vireo
