#include "pictures/halving_sink.h"

#include <memory>
#include <utility>

namespace vireo {

HalvingSink::HalvingSink(Planner planner, FinalRows* finalRows)
    : planner_(std::move(planner)), finalRows_(finalRows) {}

HalvingSink::~HalvingSink() { FreePicture(picture_); }

bool HalvingSink::Begin(int width, int height) {
  width_ = width;
  height_ = height;
  const std::optional<Halving> halving = planner_ ? planner_(width, height) : std::nullopt;
  const bool fits = halving && halving->crop.left >= 0 && halving->crop.left < halving->crop.right &&
                    halving->crop.right <= width && halving->crop.top >= 0 &&
                    halving->crop.top < halving->crop.bottom && halving->crop.bottom <= height &&
                    !halving->passes.empty();
  if (!fits) {
    rowBytes_ = 0;
    return AllocPicture24(picture_, width, height);
  }
  crop_ = halving->crop;
  // The final pass runs here too when it makes no side larger (as a streamed pass must not), so
  // that the halved picture is never made whole.
  std::vector<PictureSize> sizes = halving->passes;
  const PictureSize& halved = sizes.back();
  const std::optional<PictureSize>& final = halving->scaled;
  scaled_ = final && final->width >= 1 && final->width <= halved.width && final->height >= 1 &&
            final->height <= halved.height;
  if (scaled_) sizes.push_back(*final);
  handedOn_ = scaled_ && finalRows_ && finalRows_->Accept(width, height, final->width, final->height);
  // Made from the last pass, into the picture or handed on, back to the first, into the pass after it.
  if (!handedOn_ && !AllocPicture24(picture_, sizes.back().width, sizes.back().height)) return false;
  passes_.resize(sizes.size());
  for (std::size_t i = sizes.size(); i-- > 0;) {
    const PictureSize source = i == 0 ? PictureSize{crop_.width(), crop_.height()} : sizes[i - 1];
    if (i + 1 == sizes.size() && handedOn_)
      passes_[i] = std::make_unique<StreamedBilinearPass>(source.width, source.height, sizes[i].width,
                                                          sizes[i].height, *finalRows_);
    else if (i + 1 == sizes.size())
      passes_[i] = std::make_unique<StreamedBilinearPass>(source.width, source.height, picture_);
    else
      passes_[i] = std::make_unique<StreamedBilinearPass>(source.width, source.height, sizes[i].width,
                                                          sizes[i].height, *passes_[i + 1]);
  }
  rowBytes_ = std::size_t(width) * 3;
  rows_ = std::make_unique_for_overwrite<std::uint8_t[]>(rowBytes_ * std::size_t(kSlots));
  return true;
}

void HalvingSink::Rows(int first, int count, std::uint8_t** rows) {
  for (int i = 0; i < count; ++i)
    rows[i] = halved() ? Slot(RunSlot(i)) : picture_.bits + std::ptrdiff_t(height_ - 1 - first - i) * picture_.stride;
}

void HalvingSink::RowsDone(int first, int count) {
  if (!halved() || count <= 0) return;
  const std::size_t left = std::size_t(crop_.left) * 3;
  for (int i = 0; i < count; ++i) {
    const int row = first + i;
    if (row < crop_.top || row >= crop_.bottom) continue;
    passes_.front()->Feed(Slot(RunSlot(i)) + left, Slot(i == 0 ? previous_ : RunSlot(i - 1)) + left);
  }
  // The last row of the run is the row before the next run, where it lies.
  previous_ = RunSlot(count - 1);
}

Picture24 HalvingSink::Take() { return std::exchange(picture_, Picture24{}); }

}  // namespace vireo
