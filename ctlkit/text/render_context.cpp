// The shared render context: the one-bit buffer text is written into at the oversampled size,
// and the reduction of that buffer to an 8-bit coverage mask with a 16 x 16-sample windowed
// sinc filter centred on each target pixel's 8 x 8 cell.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "text/text_shared.h"
#include "win/errors.h"

namespace ctlkit::text {
namespace {

// The buffer's working area starts this many samples in, so every window has its margin.
constexpr LONG kMargin = 4;
constexpr int kWindow = 16;

FilterTables MakeFilter() {
  double weights[kWindow][kWindow];
  double total = 0;
  for (int i = 0; i < kWindow; ++i) {
    for (int j = 0; j < kWindow; ++j) {
      const double dy = (7.5 - i) / 15, dx = (7.5 - j) / 15;
      const double t = 2 * 3.14159 * std::sqrt(dx * dx + dy * dy);
      weights[i][j] = std::sin(t) / t;
      total += weights[i][j];
    }
  }
  const double scale = kFullCoverage / total;
  FilterTables tables{};
  for (int pair = 0; pair < kWindow / 2; ++pair) {
    for (int half = 0; half < 2; ++half) {
      for (int byte = 0; byte < 256; ++byte) {
        double sum = 0;
        for (int bit = 0; bit < 8; ++bit) {
          if ((byte & (0x80 >> bit)) != 0) sum += weights[pair][half * 8 + bit];
        }
        tables[std::size_t(pair)][std::size_t(half)][std::size_t(byte)] = std::int32_t(sum * scale);
      }
    }
  }
  return tables;
}

// The failure of the last system call; a failure the system leaves unexplained is still one.
HRESULT LastFailure() {
  const DWORD error = GetLastError();
  return error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

BYTE* MaskRow(Dib& mask, LONG y) {
  const LONG height = mask.GetHeight();
  const LONG stored = height > 0 ? height - 1 - y : y;
  return mask.GetBits() + std::size_t(stored) * std::size_t(mask.GetStride());
}

// Selects objects into a device context and puts the previous ones back when done.
class Selection {
 public:
  explicit Selection(HDC dc) : dc_(dc) {}
  ~Selection() {
    for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) SelectObject(dc_, *it);
  }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  bool Select(HGDIOBJ object) {
    HGDIOBJ previous = SelectObject(dc_, object);
    if (previous == nullptr) return false;
    previous_.push_back(previous);
    return true;
  }

 private:
  HDC dc_;
  std::vector<HGDIOBJ> previous_;
};

}  // namespace

const FilterTables& Filter() {
  static const FilterTables tables = MakeFilter();
  return tables;
}

namespace {

// Made when the library is loaded, so that it is destroyed only after the library's detach has
// released it; a static first used later would be destroyed before that detach runs.
RenderContext g_context;

}  // namespace

RenderContext& TheRenderContext() { return g_context; }

HRESULT RenderContext::EnsureSection(LONG width, LONG height) {
  if (dc_ == nullptr) dc_ = CreateCompatibleDC(nullptr);
  if (dc_ == nullptr) return LastFailure();
  if (section_ != nullptr && width <= width_ && height <= height_) return S_OK;
  // The buffer only grows: texts of every size take turns in it.
  const LONG newWidth = std::max(width_, width), newHeight = std::max(height_, height);
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = newWidth;
  info.header.biHeight = newHeight;
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  info.header.biClrUsed = 2;
  info.colours[1] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dc_, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section == nullptr || bits == nullptr) return LastFailure();
  if (section_ != nullptr) DeleteObject(section_);
  section_ = section;
  bits_ = static_cast<BYTE*>(bits);
  width_ = newWidth;
  height_ = newHeight;
  row_bytes_ = ((newWidth + 7) / 8 + 3) & ~3;
  return S_OK;
}

HRESULT RenderContext::RenderMask(HFONT font, std::string_view text, int factor, Dib& mask) {
  std::lock_guard guard(lock_);
  const LONG maskWidth = mask.GetWidth(), maskHeight = std::abs(mask.GetHeight());
  // The working area: the text's oversampled cell and a margin all round.
  const LONG width = maskWidth * factor + 2 * kMargin, height = maskHeight * factor + 2 * kMargin;
  SetLastError(0);
  HRESULT hr = EnsureSection(width, height);
  if (FAILED(hr)) return hr;
  Selection selection(dc_);
  if (!selection.Select(section_) || !selection.Select(font)) return LastFailure();
  // Clear the whole working area, the text's cell and the margin each window reaches into: the
  // glyphs then go on a cleared ground, with no background of their own to paint.
  GdiFlush();
  std::memset(bits_ + std::size_t(height_ - height) * std::size_t(row_bytes_), 0,
              std::size_t(height) * std::size_t(row_bytes_));
  SetTextColor(dc_, RGB(0xFF, 0xFF, 0xFF));
  SetBkMode(dc_, TRANSPARENT);
  if (!TextOutA(dc_, kMargin, kMargin, text.data(), int(text.size()))) return LastFailure();
  GdiFlush();

  if (factor == 1) {
    for (LONG y = 0; y < maskHeight; ++y) {
      const BYTE* samples = SampleRow(y + kMargin);
      BYTE* out = MaskRow(mask, y);
      for (LONG x = 0; x < maskWidth; ++x) {
        const LONG sample = x + kMargin;
        out[x] = (samples[sample / 8] & (0x80 >> (sample % 8))) != 0 ? 255 : 0;
      }
    }
    return S_OK;
  }
  const FilterTables& tables = Filter();
  for (LONG y = 0; y < maskHeight; ++y) {
    std::array<const BYTE*, kWindow> rows{};
    for (int i = 0; i < kWindow; ++i) rows[std::size_t(i)] = SampleRow(factor * y + i);
    BYTE* out = MaskRow(mask, y);
    for (LONG x = 0; x < maskWidth; ++x) {
      // The window's first sample is 8x, a byte boundary: two bytes per row cover its 16.
      std::int32_t coverage = 0;
      for (int i = 0; i < kWindow; ++i) {
        const auto& pair = tables[std::size_t(std::min(i, kWindow - 1 - i))];
        coverage += pair[0][rows[std::size_t(i)][x]] + pair[1][rows[std::size_t(i)][x + 1]];
      }
      out[x] = BYTE(std::clamp(coverage, 0, kFullCoverage) >> 16);
    }
  }
  return S_OK;
}

void RenderContext::Release() {
  std::lock_guard guard(lock_);
  if (section_ != nullptr) DeleteObject(section_);
  if (dc_ != nullptr) DeleteDC(dc_);
  section_ = nullptr;
  bits_ = nullptr;
  dc_ = nullptr;
  width_ = height_ = -1;
  row_bytes_ = 0;
}

}  // namespace ctlkit::text
