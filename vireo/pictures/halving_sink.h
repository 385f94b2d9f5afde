#pragma once
// A JPEG decode that makes the halving passes of the part of the picture a frame shows while the
// rows come, and the final pass to the frame's size after them where that pass does not enlarge,
// so that a large picture loaded onto a small frame never lies whole in memory: only a few rows of
// it and of each pass do, and the picture the last pass makes, unless its rows are handed on.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "pictures/jpeg_decoder.h"
#include "pictures/picture_memory.h"
#include "pictures/placement.h"
#include "pictures/scaler.h"

namespace vireo {

class HalvingSink final : public JpegRowSink {
 public:
  // The part of the picture shown (rows counted from the top), the sizes of the halving passes
  // its scaling starts with, and the size the scaling ends at (none: the halved picture is taken).
  struct Halving {
    IntRect crop;
    std::vector<PictureSize> passes;
    std::optional<PictureSize> scaled;
  };
  // Told the picture's size, answers the halving to make, or none to have the picture whole.
  using Planner = std::function<std::optional<Halving>(int width, int height)>;
  // Where the final pass may put its rows instead of into a picture.
  class FinalRows : public ScaledRowTarget {
   public:
    // Told the size of the picture in the file and the size the final pass makes, before any
    // row; false: the rows go into a picture after all.
    virtual bool Accept(int fileWidth, int fileHeight, int width, int height) = 0;

   protected:
    ~FinalRows() = default;
  };

  // `finalRows`, when given, outlives the sink.
  explicit HalvingSink(Planner planner, FinalRows* finalRows = nullptr);
  ~HalvingSink() override;
  HalvingSink(const HalvingSink&) = delete;
  HalvingSink& operator=(const HalvingSink&) = delete;

  bool Begin(int width, int height) override;
  void Rows(int first, int count, std::uint8_t** rows) override;
  void RowsDone(int first, int count) override;

  // The picture decoded (whole, or its crop after the halving passes when halved(), scaled to
  // the size asked for as well when scaled()); the caller owns it then.
  Picture24 Take();
  bool halved() const { return !passes_.empty(); }
  bool scaled() const { return scaled_; }
  // The final pass's rows went to the FinalRows, and no picture was made.
  bool handedOn() const { return handedOn_; }
  // The size of the picture in the file.
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  static constexpr int kSlots = kJpegRowsAtOnce + 1;
  std::uint8_t* Slot(int index) { return rows_.get() + std::size_t(index) * rowBytes_; }
  // The slot of a run's row: the slots after the one holding the row before the run, in turn.
  int RunSlot(int row) const { return (previous_ + 1 + row) % kSlots; }

  Planner planner_;
  FinalRows* finalRows_;
  int width_ = 0, height_ = 0;
  Picture24 picture_;
  IntRect crop_;
  std::vector<std::unique_ptr<StreamedBilinearPass>> passes_;  // the first takes the decoded rows
  bool scaled_ = false;
  bool handedOn_ = false;
  std::size_t rowBytes_ = 0;
  // One slot holds the row before the current run, the next ones the run itself, so no row is
  // copied. Every slot is written whole before it is read, and a decoder that gives fewer rows at
  // once never touches the rest.
  std::unique_ptr<std::uint8_t[]> rows_;
  int previous_ = 0;
};

}  // namespace vireo
