// The layer's modules (the desktop's display and sound, movies, printing) are opened the first
// time one of their services is used, and serve as if they were part of the layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "audio/audio_device.h"
#include "norv/desktop_test.h"
#include "norv/movie_decode.h"
#include "norv/test_support.h"
#include "win/commdlg.h"
#include "win/file.h"
#include "win/gdi.h"
#include "win/gdi_print.h"

namespace {

std::string mapped_files() {
  std::ifstream maps("/proc/self/maps");
  return {std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
}

bool mapped(const std::string& library) { return mapped_files().find(library) != std::string::npos; }

TEST(LayerModules, AProcessThatUsesNoneMapsNoneOfTheirLibraries) {
  // A little of everything a tool does: files, settings, text.
  const auto folder = norv::test::fresh_dir("modules_unused");
  norv::test::write_file(folder / "a.txt", "a");
  EXPECT_NE(GetFileAttributesA((folder / "a.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  for (const char* library :
       {"libnorv_platform_", "libSDL2", "libavcodec", "libavformat", "libcairo", "libX11.so", "libpng", "libdeflate"})
    EXPECT_FALSE(mapped(library)) << library;
}

// Each service, used once: the module is absent before and present after, and the service works.
TEST(LayerModules, EachOpensOnItsFirstUse) {
  const auto folder = norv::test::fresh_dir("modules_used");
  if (!norv::test::have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const auto movie = folder / "clip.avi";
  ASSERT_EQ(norv::test::run_tool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=5:duration=1",
                                  "-c:v", "mjpeg", movie.string()}),
            0);
  struct Use {
    const char* module;
    std::function<bool()> serve;
  };
  const Use uses[] = {
      {"libnorv_platform_movie.so",
       [&] {
         auto decoder = norv::MovieDecoder::open(movie.string());
         return decoder != nullptr && decoder->stream_count() == 1;
       }},
      {"libnorv_platform_sdl.so",
       [] {
         // SDL's file driver stands in for a sound card.
         setenv("SDL_AUDIODRIVER", "disk", 1);
         setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
         return norv::audio::create_sdl_audio("", 22050) != nullptr;
       }},
      {"libnorv_platform_print.so",
       [&] {
         const auto pdf = folder / "page.pdf";
         setenv("NORV_PRINTER", ("pdf:" + pdf.string()).c_str(), 1);
         PRINTDLGA dialog{};
         dialog.lStructSize = sizeof dialog;
         dialog.Flags = PD_RETURNDC;
         if (!PrintDlgA(&dialog)) return false;
         DOCINFOA document{sizeof document, "Modules", nullptr, nullptr, 0};
         const bool printed = StartDocA(dialog.hDC, &document) > 0 && StartPage(dialog.hDC) > 0 &&
                              EndPage(dialog.hDC) > 0 && EndDoc(dialog.hDC) > 0;
         DeleteDC(dialog.hDC);
         return printed && norv::test::file_text(pdf).rfind("%PDF", 0) == 0;
       }},
  };
  for (const Use& use : uses) {
    EXPECT_FALSE(mapped(use.module)) << use.module << " before its first use";
    EXPECT_TRUE(use.serve()) << use.module;
    EXPECT_TRUE(mapped(use.module)) << use.module << " after its first use";
  }
}

// FreeType and fontconfig come with the first text that needs them, not with the layer.
TEST(LayerModules, FontLibrariesLoadWithTheFirstText) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 64, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP surface = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(surface, nullptr);
  HGDIOBJ old_bitmap = SelectObject(dc, surface);
  EXPECT_TRUE(PatBlt(dc, 0, 0, 64, 16, WHITENESS));
  EXPECT_FALSE(mapped("libfreetype.so")) << "before any text";
  EXPECT_FALSE(mapped("libfontconfig.so")) << "before any text";

  auto draw = [&](const char* face) {
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
    HGDIOBJ old_font = SelectObject(dc, font);
    const bool drawn = TextOutA(dc, 0, 0, "Ag", 2) != FALSE;
    SelectObject(dc, old_font);
    DeleteObject(font);
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    return drawn && std::any_of(pixels, pixels + 64 * 16, [](std::uint32_t p) { return (p & 0xFFFFFF) != 0xFFFFFF; });
  };
  // The pinned families are read from their files: FreeType alone.
  EXPECT_TRUE(draw("Arial"));
  EXPECT_TRUE(mapped("libfreetype.so"));
  // A family looked up by name asks fontconfig (and falls back to a pinned one here).
  EXPECT_TRUE(PatBlt(dc, 0, 0, 64, 16, WHITENESS));
  EXPECT_TRUE(draw("No Such Face At All"));
  EXPECT_TRUE(mapped("libfontconfig.so"));

  SelectObject(dc, old_bitmap);
  DeleteObject(surface);
  DeleteDC(dc);
}

// libdeflate comes with the first picture written as PNG, libpng with the first one read.
TEST(LayerModules, PngLibrariesLoadWithTheFirstPicture) {
  EXPECT_FALSE(mapped("libdeflate.so")) << "before any picture";
  EXPECT_FALSE(mapped("libpng")) << "before any picture";
  const auto folder = norv::test::fresh_dir("modules_png");
  norv::desktop::Image written;
  written.width = 3;
  written.height = 2;
  written.pixels = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0xFFFFFF};
  ASSERT_TRUE(norv::desktop::save_png(written, folder / "p.png"));
  EXPECT_TRUE(mapped("libdeflate.so"));
  EXPECT_FALSE(mapped("libpng")) << "nothing read yet";
  norv::desktop::Image read;
  ASSERT_TRUE(norv::desktop::load_png(folder / "p.png", &read));
  EXPECT_TRUE(mapped("libpng"));
  EXPECT_EQ(read.width, written.width);
  EXPECT_EQ(read.height, written.height);
  EXPECT_EQ(read.pixels, written.pixels);
}

}  // namespace
