/*
 * Turns a LOGFONTA into an open FreeType face with its metrics, and renders that face's glyphs on
 * demand. A request passes through realise, which looks among the instances used last, then
 * through open, which resolves a file by alias, pinned path or fontconfig, opens it and derives
 * the metrics from its tables. Glyphs are rendered at their first use and stay in the instance.
 * FreeType is called under one process-wide lock and fontconfig under another, while each instance
 * guards its own glyph map. An instance's last reference must not be dropped while the FreeType
 * lock is held, because the destructor takes it.
 */
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <map>
#include <tuple>

#include "gdi/font.h"
#include "gdi/font_library.h"

namespace norv::gdi {
namespace {

// FreeType's library and faces are not thread-safe; every call into it holds this lock.
std::mutex& freetype_lock() {
  static std::mutex lock;
  return lock;
}

// Call with the FreeType lock held and only after freetype_calls() has proved non-null, as it is
// dereferenced here unchecked. The library handle is made once and kept for the life of the
// process.
FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    freetype_calls()->Init_FreeType(&l);
    return l;
  }();
  return lib;
}

// Compares without regard to case. The casts matter because tolower is undefined for negative
// values, which a plain char above 127 may have.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The faces the Parts name, pinned to the metric-compatible Liberation families.
std::string alias_of(std::string_view face, BYTE pitch_and_family) {
  struct Alias { const char* name; const char* family; };
  static constexpr Alias kAliases[] = {
      {"Arial", "Liberation Sans"},        {"MS Sans Serif", "Liberation Sans"},
      {"Helvetica", "Liberation Sans"},    {"System", "Liberation Sans"},
      {"MS Shell Dlg", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"},
      {"Times", "Liberation Serif"},       {"MS Serif", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},  {"Courier", "Liberation Mono"},
      {"Fixedsys", "Liberation Mono"},     {"Terminal", "Liberation Mono"},
      {"Verdana", "Liberation Sans"},
  };
  // The table is searched before anything else, so "arial" in any case gives Liberation Sans
  // whatever the pitch and family bits say.
  for (const Alias& a : kAliases) {
    if (same_name(face, a.name)) return a.family;
  }
  // A name outside the table goes on unchanged, for find_file to look up. Only an empty name is
  // decided by the bits below.
  if (!face.empty()) return std::string(face);
  // No face: choose by family and pitch.
  if ((pitch_and_family & 0x03) == FIXED_PITCH || (pitch_and_family & 0xF0) == FF_MODERN) return "Liberation Mono";
  // Fixed pitch has been tested already, so a font asking for both FIXED_PITCH and FF_ROMAN ends
  // as Liberation Mono, not as Serif.
  if ((pitch_and_family & 0xF0) == FF_ROMAN) return "Liberation Serif";
  return "Liberation Sans";
}

// The empty name equals no alias, which leads alias_of straight to its choice by pitch and family.
std::string fallback_family(BYTE pitch_and_family) { return alias_of("", pitch_and_family); }

// fontconfig's answer for a family, or empty when it would substitute another family.
std::string match_file(const std::string& family, int weight, bool italic, std::string* matched_family) {
  // Held to the end of the function, since fontconfig_ready and every call on the patterns need
  // it.
  std::lock_guard guard(fontconfig_lock());
  if (!fontconfig_ready()) return {};
  const FontconfigCalls& fc = *fontconfig_calls();
  FcPattern* pattern = fc.PatternCreate();
  fc.PatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  fc.PatternAddInteger(pattern, FC_WEIGHT, fc.WeightFromOpenType(weight));
  fc.PatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  fc.PatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions have to be applied to the pattern before FontMatch, which expects a
  // completed one. The null configuration means the current one.
  fc.ConfigSubstitute(nullptr, pattern, FcMatchPattern);
  fc.DefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = fc.FontMatch(nullptr, pattern, &result);
  std::string file;
  if (match) {
    FcChar8* name = nullptr;
    FcChar8* path = nullptr;
    if (fc.PatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch &&
        fc.PatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
        same_name(reinterpret_cast<const char*>(name), family)) {
      // Both strings belong to the match and are copied here, before PatternDestroy frees them.
      file = reinterpret_cast<const char*>(path);
      if (matched_family) *matched_family = reinterpret_cast<const char*>(name);
    }
    fc.PatternDestroy(match);
  }
  fc.PatternDestroy(pattern);
  return file;
}

// The three Liberation families are read from the files of Debian's fonts-liberation2, named
// here, so that text looks the same on every machine whatever fontconfig prefers; a machine
// without that package falls back to fontconfig's answer.
std::string pinned_file(const std::string& family, int weight, bool italic) {
  static constexpr const char* kFamilies[][2] = {
      {"Liberation Sans", "LiberationSans"}, {"Liberation Serif", "LiberationSerif"}, {"Liberation Mono", "LiberationMono"}};
  for (const auto& [name, stem] : kFamilies) {
    if (!same_name(family, name)) continue;
    // FW_SEMIBOLD is 600, so weight 600 takes the bold file and 599 the regular one. Weight 700
    // with italic for "Liberation Sans" gives LiberationSans-BoldItalic.ttf.
    const bool bold = weight >= FW_SEMIBOLD;
    const char* style = bold ? (italic ? "BoldItalic" : "Bold") : (italic ? "Italic" : "Regular");
    std::string file = std::string(kPinnedFontFolder) + "/" + stem + "-" + style + ".ttf";
    // An unreadable file is not an error: the loop runs out and the empty result sends find_file
    // to fontconfig.
    if (access(file.c_str(), R_OK) == 0) return file;
  }
  return {};
}

std::string find_file(const std::string& family, int weight, bool italic, std::string* matched_family) {
  std::string file = pinned_file(family, weight, italic);
  if (file.empty()) return match_file(family, weight, italic, matched_family);
  if (matched_family) *matched_family = family;
  return file;
}

}  // namespace

std::mutex& fontconfig_lock() {
  static std::mutex lock;
  return lock;
}

// The outcome is settled by the first call, so a failed load is not tried again in this process.
bool fontconfig_ready() {
  static const bool ready = fontconfig_calls() != nullptr && fontconfig_calls()->Init();
  return ready;
}

// Tries the requested face first, then the family chosen by pitch alone. An unknown name with
// FF_ROMAN thus ends as Liberation Serif. The result is empty when both fail, which open reports
// as null.
std::string resolve_font_file(const LOGFONTA& lf, std::string* family) {
  // A face name may fill the whole array without a closing NUL, hence the bounded length.
  std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  int weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 1, 1000);
  std::string wanted = alias_of(face, lf.lfPitchAndFamily);
  std::string file = find_file(wanted, weight, lf.lfItalic != 0, family);
  if (file.empty()) file = find_file(fallback_family(lf.lfPitchAndFamily), weight, lf.lfItalic != 0, family);
  return file;
}

// The face stays null until open succeeds, and the destructor relies on that. The flag asks glyph
// to thicken outlines when bold is wanted but the face itself is not bold.
struct FontInstance::Impl {
  FT_Face face = nullptr;
  bool embolden = false;
};

FontInstance::~FontInstance() {
  if (impl_ && impl_->face) {
    std::lock_guard guard(freetype_lock());
    freetype_calls()->Done_Face(impl_->face);
  }
}

std::shared_ptr<FontInstance> FontInstance::realise(const LOGFONTA& lf, LONG device_height,
                                                    LONG device_width) {
  // Realising a font finds its file and opens it, and an instance renders each glyph once: the
  // instances used last stay alive, so that a device context that selects a font only to measure
  // a text does not find, open and render it all again each time.
  constexpr std::size_t kKeptInstances = 32;
  using Request = std::tuple<std::string, BYTE, LONG, LONG, LONG, BYTE, BYTE, BYTE>;
  static std::mutex cache_lock;
  // The last used first. Never destroyed: threads may still draw text while the process ends.
  static auto& recent = *new std::list<std::pair<Request, std::shared_ptr<FontInstance>>>;
  // The key holds the name as written, so "Arial" and "arial" are separate entries here. They
  // still share one instance, because open keys on the file.
  const Request request{std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)),
                        lf.lfPitchAndFamily, device_height, device_width, lf.lfWeight, lf.lfItalic,
                        lf.lfUnderline, lf.lfStrikeOut};
  // Kept while open runs: it also protects the static map there, and stops two threads from
  // opening the same font at once.
  std::lock_guard cache_guard(cache_lock);
  for (auto it = recent.begin(); it != recent.end(); ++it) {
    if (it->first != request) continue;
    // Splicing moves the node to the front without copying it, which keeps the list in order of
    // last use.
    recent.splice(recent.begin(), recent, it);
    return recent.front().second;
  }
  std::shared_ptr<FontInstance> instance = open(lf, device_height, device_width);
  // A failure is not remembered, so the same request is tried afresh next time.
  if (instance) {
    recent.emplace_front(request, instance);
    // Dropping the oldest entry gives up only this list's reference. An instance still held
    // elsewhere lives on, and open can find it again through its weak pointer.
    if (recent.size() > kKeptInstances) recent.pop_back();
  }
  return instance;
}

std::shared_ptr<FontInstance> FontInstance::open(const LOGFONTA& lf, LONG device_height, LONG device_width) {
  std::string family;
  std::string file = resolve_font_file(lf, &family);
  if (file.empty()) return nullptr;
  // Logical fonts of other names that come to the same file share one instance.
  using Key = std::tuple<std::string, LONG, LONG, LONG, BYTE, BYTE, BYTE>;
  static std::map<Key, std::weak_ptr<FontInstance>> cache;
  Key key{file, device_height, device_width, lf.lfWeight, lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut};
  // Indexing adds an empty entry for a new key. Empty and expired entries both lock to null and
  // lead to a fresh opening, which fills the entry at the end.
  if (auto existing = cache[key].lock()) return existing;

  std::shared_ptr<FontInstance> instance(new FontInstance);
  instance->impl_ = std::make_unique<Impl>();
  instance->family_ = family;
  instance->file_ = file;
  std::lock_guard guard(freetype_lock());
  const FreeTypeCalls* ft = freetype_calls();
  FT_Face face = nullptr;
  // The order of the tests matters, as library() must not run without the call table.
  if (ft == nullptr || library() == nullptr || ft->New_Face(library(), file.c_str(), 0, &face) != 0) return nullptr;
  instance->impl_->face = face;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(ft->Get_Sfnt_Table(face, FT_SFNT_OS2));
  const TT_HoriHeader* hhea = static_cast<const TT_HoriHeader*>(ft->Get_Sfnt_Table(face, FT_SFNT_HHEA));
  double units = face->units_per_EM ? face->units_per_EM : 2048;
  double win_ascent = os2 ? os2->usWinAscent : face->ascender;
  // The OS/2 descent counts downwards as a positive number, while FreeType's descender is negative
  // below the baseline and has to be negated.
  double win_descent = os2 ? os2->usWinDescent : -face->descender;
  // Negative heights ask for the em size, positive ones for the whole cell.
  LONG height = device_height == 0 ? -12 : device_height;
  // With 2048 units per em, ascent 1854 and descent 434, a height of 16 gives 16 * 2048 / 2288 =
  // 14.32 pixels per em. The ascent then rounds to 13 and the descent to 3, which makes up the 16
  // asked for. A height of -16 gives 16 per em.
  double ppem = height < 0 ? -height : height * units / (win_ascent + win_descent);
  ppem = std::max(1.0, ppem);
  double scale = ppem / units;
  double avg_units = os2 && os2->xAvgCharWidth ? os2->xAvgCharWidth : units / 2;
  double width_ppem = ppem;
  // The width asks for an average character width: 6 pixels with an average of 1024 units in 2048
  // gives 12 per em across. Zero or a negative width keeps the font's own proportions.
  if (device_width > 0) width_ppem = device_width * units / avg_units;
  // Sizes are in 64ths of a point, and at 72 dpi a point is one pixel, so 12 pixels per em is
  // passed as 768.
  ft->Set_Char_Size(face, static_cast<FT_F26Dot6>(std::lround(width_ppem * 64)),
                    static_cast<FT_F26Dot6>(std::lround(ppem * 64)), 72, 72);
  const bool bold_wanted = lf.lfWeight >= FW_SEMIBOLD;
  instance->impl_->embolden = bold_wanted && !(face->style_flags & FT_STYLE_FLAG_BOLD);

  TEXTMETRICA& tm = instance->metrics_;
  tm.tmAscent = static_cast<LONG>(std::lround(win_ascent * scale));
  tm.tmDescent = static_cast<LONG>(std::lround(win_descent * scale));
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - static_cast<LONG>(std::lround(ppem)));
  // The hhea descender is negative, so subtracting it adds the depth below the baseline.
  double line = hhea ? hhea->Ascender - hhea->Descender + hhea->Line_Gap : win_ascent + win_descent;
  tm.tmExternalLeading = std::max<LONG>(0, static_cast<LONG>(std::lround((line - win_ascent - win_descent) * scale)));
  double x_scale = width_ppem / units;
  tm.tmAveCharWidth = static_cast<LONG>(std::lround(avg_units * x_scale));
  tm.tmMaxCharWidth = static_cast<LONG>(std::lround(face->max_advance_width * x_scale));
  tm.tmWeight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 32;
  tm.tmLastChar = 255;
  tm.tmDefaultChar = 31;
  tm.tmBreakChar = 32;
  tm.tmItalic = lf.lfItalic ? 1 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  bool fixed = FT_IS_FIXED_WIDTH(face);
  BYTE family_bits = fixed ? FF_MODERN : (family.find("Serif") != std::string::npos ? FF_ROMAN : FF_SWISS);
  // TMPF_FIXED_PITCH means the reverse of its name: the bit is set for variable-pitch fonts.
  tm.tmPitchAndFamily = static_cast<BYTE>(family_bits | TMPF_TRUETYPE | TMPF_VECTOR | (fixed ? 0 : TMPF_FIXED_PITCH));
  tm.tmCharSet = ANSI_CHARSET;
  // FreeType gives the position as negative below the baseline. The minimum of 1 keeps the
  // underline off the baseline at small sizes.
  instance->underline_position_ = std::max(1, static_cast<int>(std::lround(-face->underline_position * scale)));
  instance->underline_thickness_ = std::max(1, static_cast<int>(std::lround(face->underline_thickness * scale)));
  cache[key] = instance;
  return instance;
}

const Glyph& FontInstance::glyph(char32_t code, bool antialiased) {
  // The lowest bit separates the two renderings: 'A' (65) is kept under 130 when monochrome and
  // 131 when anti-aliased.
  std::uint64_t key = (static_cast<std::uint64_t>(code) << 1) | (antialiased ? 1 : 0);
  // The instance's lock is taken before FreeType's; keep that order to avoid a deadlock. A cached
  // glyph needs only the first.
  std::lock_guard own(lock_);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  Glyph g;
  std::lock_guard guard(freetype_lock());
  const FreeTypeCalls& ft = *freetype_calls();  // the face was opened with it
  FT_Face face = impl_->face;
  // A code the font lacks gives index 0, the font's missing-glyph shape, and not a failure.
  FT_UInt index = ft.Get_Char_Index(face, code);
  FT_Int32 flags = antialiased ? FT_LOAD_TARGET_NORMAL : (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
  if (ft.Load_Glyph(face, index, flags) == 0) {
    FT_GlyphSlot slot = face->glyph;
    // Must come before the advance is read and the bitmap rendered, as it changes both.
    if (impl_->embolden) ft.GlyphSlot_Embolden(slot);
    // Rounds 64ths to whole pixels: 450 becomes 482 >> 6 = 7. If rendering then fails, the glyph
    // keeps its advance with an empty box.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (ft.Render_Glyph(slot, antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
      const FT_Bitmap& bm = slot->bitmap;
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.width = static_cast<int>(bm.width);
      g.height = static_cast<int>(bm.rows);
      g.coverage.assign(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height), 0);
      for (int y = 0; y < g.height; ++y) {
        // Rows lie pitch bytes apart, which can be more than the width needs. Monochrome rows pack
        // eight pixels to a byte, leftmost in the highest bit, so x = 10 is bit 5 of byte 1.
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        for (int x = 0; x < g.width; ++x) {
          std::uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0)
                                                                : row[x];
          g.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(x)] = v;
        }
      }
    }
  }
  // A glyph that failed to load is stored too, empty and with no advance. Entries are never
  // erased, and the map does not move them when it grows, so the reference stays valid as long as
  // the instance.
  return glyphs_.emplace(key, std::move(g)).first->second;
}

std::shared_ptr<Font> make_stock_font(int index) {
  auto font = std::make_shared<Font>();
  LOGFONTA& lf = font->logfont;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  const char* face = "MS Sans Serif";
  // Height 16 is a whole cell, while -13 and -11 are em sizes. The face names go through alias_of
  // like any other.
  switch (index) {
    case SYSTEM_FONT:
      lf.lfHeight = 16;
      lf.lfWeight = FW_BOLD;
      face = "System";
      break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
      lf.lfHeight = -13;
      lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      face = "Courier New";
      break;
    default:  // ANSI_VAR_FONT, DEVICE_DEFAULT_FONT, DEFAULT_GUI_FONT
      lf.lfHeight = -11;
      break;
  }
  // Copies at most 31 characters into the zeroed array, so the last byte stays NUL.
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return font;
}

}  // namespace norv::gdi
