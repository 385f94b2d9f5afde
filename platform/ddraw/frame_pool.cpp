#include "ddraw/frame_pool.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace norv::ddraw {
namespace {

// As many as can be in use at once: one shown, a few waiting to be written, one being made.
constexpr std::size_t kSpareFrames = 8;

struct Pool {
  std::mutex lock;
  std::vector<std::unique_ptr<desktop::Image>> spare;
};

// Shared with every frame handed out, so that frames outliving the process's statics still
// have a pool to return to.
std::shared_ptr<Pool> the_pool() {
  static const std::shared_ptr<Pool> pool = std::make_shared<Pool>();
  return pool;
}

}  // namespace

std::shared_ptr<desktop::Image> pooled_frame(int width, int height) {
  std::shared_ptr<Pool> pool = the_pool();
  const std::size_t pixels = std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0));
  std::unique_ptr<desktop::Image> image;
  {
    std::lock_guard guard(pool->lock);
    auto same = std::find_if(pool->spare.begin(), pool->spare.end(),
                             [&](const auto& spare) { return spare->pixels.size() == pixels; });
    if (same == pool->spare.end() && !pool->spare.empty()) same = pool->spare.end() - 1;
    if (same != pool->spare.end()) {
      image = std::move(*same);
      pool->spare.erase(same);
    }
  }
  if (!image) image = std::make_unique<desktop::Image>();
  image->width = width;
  image->height = height;
  image->pixels.resize(pixels);
  return std::shared_ptr<desktop::Image>(image.release(), [pool](desktop::Image* used) {
    std::unique_ptr<desktop::Image> returned(used);
    std::lock_guard guard(pool->lock);
    if (pool->spare.size() < kSpareFrames) pool->spare.push_back(std::move(returned));
  });
}

}  // namespace norv::ddraw
