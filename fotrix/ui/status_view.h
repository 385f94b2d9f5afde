// FotrixStatusView: the small window of the preview page, where label 34 sits. It shows each live
// preview picture 1:1 and, while the camera has no video signal, a grey noise that changes every
// 17 ms.
#pragma once

#include <cstdint>
#include <random>
#include <span>

#include "pixvert/image.h"
#include "ui/ui_control.h"
#include "win/types.h"

namespace fotrix {

class FotrixStatusView {
 public:
  static constexpr UINT_PTR kNoiseTimer = 2;
  static constexpr UINT kNoisePeriod = 17;
  static constexpr int kNoiseWidth = 160;
  static constexpr int kNoiseHeight = 120;
  static constexpr std::size_t kNoisePixels = std::size_t(kNoiseWidth) * kNoiseHeight;
  // Header, 256 grey entries and the pixels.
  static constexpr std::size_t kNoiseBytes = 40 + 256 * 4 + kNoisePixels;

  // Made hidden at `place` in `parent`.
  FotrixStatusView(UiControl& control, HWND parent, const RECT& place);
  ~FotrixStatusView();
  FotrixStatusView(const FotrixStatusView&) = delete;
  FotrixStatusView& operator=(const FotrixStatusView&) = delete;

  HWND window() const { return window_; }
  // Keeps the picture (one reference) and paints it.
  void SetPicture(IPixvertImage* picture);
  void SetNoise(bool on);
  // The noise's random numbers start again from `seed`.
  void SeedNoise(unsigned seed) { random_.seed(seed); }

  IPixvertImage* picture() const { return picture_; }
  bool showing_picture() const { return showing_picture_; }
  // The noise picture's pixels; empty before the noise first ran.
  std::span<const std::uint8_t> noise_pixels() const;

  void Attach(HWND window) { window_ = window; }
  void Detached() { window_ = nullptr; }
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  // 0..32767, as the C library's generator gives.
  int NextRandom() { return int(random_() % 32768u); }
  void Paint();
  LRESULT RealizePalette(bool palette_changed);
  std::uint8_t* NoiseBlock() const;

  UiControl& control_;
  HWND window_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  IPixvertImage* picture_ = nullptr;
  bool showing_picture_ = false;
  HGLOBAL noise_ = nullptr;
  std::minstd_rand random_{1};
};

}  // namespace fotrix
