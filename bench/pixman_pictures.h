// 24-bit pictures for the pixman side of a benchmark: rows padded to whole words, as pixman
// needs, filled with a pattern, and a pixman image over them.
#pragma once

#include <pixman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace norv::bench {

inline std::vector<std::uint8_t> padded_picture(int width, int height, int seed) {
  std::vector<std::uint8_t> bits(std::size_t(((width * 3 + 3) / 4) * 4) * std::size_t(height));
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<std::uint8_t>(i * 7 + std::size_t(seed));
  return bits;
}

inline pixman_image_t* rgb24_image(std::vector<std::uint8_t>& bits, int width, int height) {
  return pixman_image_create_bits(PIXMAN_r8g8b8, width, height, reinterpret_cast<uint32_t*>(bits.data()),
                                  ((width * 3 + 3) / 4) * 4);
}

}  // namespace norv::bench

namespace norv::bench {

// A picture view's zoom steps done by pixman: a source picture shown `scale` times its size
// (bilinear, each step's scale `factor` times the last) about the middle of a frame, each step
// composed into the frame and the frame copied onto a second surface, as a view presents it.
class PixmanZoom {
 public:
  PixmanZoom(int width, int height, int frame_width, int frame_height)
      : width_(width), height_(height), frame_width_(frame_width), frame_height_(frame_height),
        pixels_(std::size_t(width) * std::size_t(height)) {
    for (std::size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = std::uint32_t(i * 2654435761u);
    source_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, pixels_.data(), width * 4);
    pixman_image_set_filter(source_, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    frame_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, frame_width, frame_height, nullptr, frame_width * 4);
    screen_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, frame_width, frame_height, nullptr, frame_width * 4);
  }
  ~PixmanZoom() {
    pixman_image_unref(screen_);
    pixman_image_unref(frame_);
    pixman_image_unref(source_);
  }
  PixmanZoom(const PixmanZoom&) = delete;
  PixmanZoom& operator=(const PixmanZoom&) = delete;

  // One step at `scale`: the frame's middle shows the picture's middle.
  void Step(double scale) {
    pixman_transform_t transform;
    pixman_transform_init_identity(&transform);
    transform.matrix[0][0] = pixman_double_to_fixed(1 / scale);
    transform.matrix[0][2] = pixman_double_to_fixed(width_ / 2.0 - frame_width_ / 2.0 / scale);
    transform.matrix[1][1] = pixman_double_to_fixed(1 / scale);
    transform.matrix[1][2] = pixman_double_to_fixed(height_ / 2.0 - frame_height_ / 2.0 / scale);
    pixman_image_set_transform(source_, &transform);
    pixman_image_composite32(PIXMAN_OP_SRC, source_, nullptr, frame_, 0, 0, 0, 0, 0, 0, frame_width_, frame_height_);
    pixman_image_composite32(PIXMAN_OP_SRC, frame_, nullptr, screen_, 0, 0, 0, 0, 0, 0, frame_width_, frame_height_);
  }

 private:
  int width_, height_, frame_width_, frame_height_;
  std::vector<std::uint32_t> pixels_;
  pixman_image_t* source_ = nullptr;
  pixman_image_t* frame_ = nullptr;
  pixman_image_t* screen_ = nullptr;
};

}  // namespace norv::bench
