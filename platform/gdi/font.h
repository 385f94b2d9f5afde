// Logical fonts and their realisation: a LOGFONTA becomes a FreeType face at a pixel size,
// found through fontconfig with fixed aliases for the Windows core faces, so that a given set
// of font files always renders the same pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gdi/gdi_object.h"

namespace norv::gdi {

class Font final : public GdiObject {
 public:
  DWORD object_type() const override { return OBJ_FONT; }
  LOGFONTA logfont{};
};

std::shared_ptr<Font> make_stock_font(int index);

// One rendered glyph: coverage rows (0 or 255 when monochrome, else 0-255), its black box
// relative to the pen on the baseline (top is upwards), and its advance in pixels.
struct Glyph {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int advance = 0;
  std::vector<std::uint8_t> coverage;
};

class FontInstance {
 public:
  // The instance of a logical font at a height in device pixels (lfHeight's sign rules).
  static std::shared_ptr<FontInstance> realise(const LOGFONTA& logfont, LONG device_height,
                                               LONG device_width);
  ~FontInstance();

  const TEXTMETRICA& metrics() const { return metrics_; }
  const std::string& family() const { return family_; }
  std::string_view file() const { return file_; }
  // Glyph of a Unicode code point, rendered monochrome or anti-aliased (cached).
  const Glyph& glyph(char32_t code, bool antialiased);
  int advance(char32_t code) { return glyph(code, false).advance; }
  int underline_position() const { return underline_position_; }  // pixels below the baseline
  int underline_thickness() const { return underline_thickness_; }

 private:
  FontInstance() = default;
  // Opens the font's file for a request that realise has not kept (its cache lock held).
  static std::shared_ptr<FontInstance> open(const LOGFONTA& logfont, LONG device_height, LONG device_width);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  TEXTMETRICA metrics_{};
  std::string family_;
  std::string file_;
  int underline_position_ = 1;
  int underline_thickness_ = 1;
  std::mutex lock_;
  std::unordered_map<std::uint64_t, Glyph> glyphs_;
};

// Where the files of the Liberation families are read from (Debian's fonts-liberation2).
inline constexpr const char* kPinnedFontFolder = "/usr/share/fonts/truetype/liberation2";

// fontconfig's configuration must not change while it is read: every call into it holds this
// lock, and fontconfig_ready (which loads the configuration once) is asked under it.
std::mutex& fontconfig_lock();
bool fontconfig_ready();

// The font file a face name and style resolve to ("Arial" -> Liberation Sans, ...).
std::string resolve_font_file(const LOGFONTA& logfont, std::string* family);

// Text bytes of the "A" functions as code points: valid UTF-8 is decoded, any other byte is
// read in the Windows Latin 1 code page.
std::u32string decode_text(std::string_view bytes, std::vector<std::size_t>* offsets = nullptr);
// A single character code of GetGlyphOutlineA / GetCharWidthA (a byte in that code page).
char32_t decode_char(UINT code);

}  // namespace norv::gdi
