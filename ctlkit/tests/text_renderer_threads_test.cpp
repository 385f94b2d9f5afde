// Renderers on many threads share the font cache and the render context: every thread's masks
// must come out as they do alone. Run under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ctlkit/text_renderer.h"
#include "norv/test_support.h"

using ctlkit::NorvTextRenderer;

namespace {

struct Caption {
  const char* face;
  long size;
  long style;
  const char* text;
};

constexpr Caption kCaptions[] = {
    {"Arial", 14, 0, "Next picture"},
    {"Arial", 14, ctlkit::kTextBold, "Stop"},
    {"Times New Roman", 11, ctlkit::kTextItalic, "Fade to black"},
    {"Courier New", 20, ctlkit::kTextHardEdges, "Loop"},
};

// The mask of one caption made by a fresh renderer, with its size first.
std::vector<BYTE> MaskOf(const Caption& caption) {
  HRESULT hr = S_OK;
  auto* renderer = static_cast<NorvTextRenderer*>(NorvTextRenderer::CreateObject(nullptr, &hr));
  renderer->NonDelegatingAddRef();
  renderer->SetFont(caption.face, caption.size, caption.style);
  renderer->SetText(caption.text);
  std::vector<BYTE> values;
  if (renderer->Render() == S_OK) {
    const Dib* mask = renderer->mask();
    values = {BYTE(mask->GetWidth()), BYTE(mask->GetHeight())};
    const BYTE* bits = mask->GetBits();
    for (LONG y = 0; y < mask->GetHeight(); ++y) {
      const BYTE* row = bits + std::size_t(y) * std::size_t(mask->GetStride());
      values.insert(values.end(), row, row + mask->GetWidth());
    }
  }
  renderer->NonDelegatingRelease();
  return values;
}

TEST(TextRendererThreads, SharedCacheAndContextGiveEveryThreadItsOwnMasks) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  constexpr std::size_t kCaptionCount = std::size(kCaptions);
  std::vector<std::vector<BYTE>> alone;
  for (const Caption& caption : kCaptions) {
    alone.push_back(MaskOf(caption));
    ASSERT_FALSE(alone.back().empty()) << caption.text;
  }

  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 12; ++round) {
        const std::size_t which = std::size_t(t + round) % kCaptionCount;
        if (MaskOf(kCaptions[which]) != alone[which]) ++mismatches;
      }
    });
  }
  // One renderer shared by two threads, each changing its text and drawing.
  HRESULT hr = S_OK;
  auto* shared = static_cast<NorvTextRenderer*>(NorvTextRenderer::CreateObject(nullptr, &hr));
  shared->NonDelegatingAddRef();
  shared->SetFont("Arial", 12, 0);
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      Dib target(120, 20, 24);
      for (int round = 0; round < 20; ++round) {
        shared->SetText(t == 0 ? "left" : "right");
        SIZE size{};
        shared->GetSize(&size);
        if (shared->DrawToDib(target.GetInfo(), target.GetBits(), 1, 1) != S_OK) ++mismatches;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  shared->NonDelegatingRelease();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
