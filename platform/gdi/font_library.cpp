/*
 * Looks up the FreeType and fontconfig functions by name at run time and hands them out as two
 * tables of function pointers. Each table is built by the first call of its accessor and shared by
 * later ones. Callers test the pointer for null before first using a library, and take that
 * library's lock around the calls they make through it.
 */
#include "gdi/font_library.h"

#include "norv/system_library.h"

namespace norv::gdi {

constexpr const char* kWithout = "no font can be realised";

// Initialising a local static is thread-safe in C++, so the first call needs no lock of its own.
const FreeTypeCalls* freetype_calls() {
  // Never destroyed: other threads may still draw text while the process ends.
  static const auto& loaded = *new LoadedCalls<FreeTypeCalls>(
      NORV_FREETYPE_LIBRARY_NAME, kWithout, [](SystemLibrary& library, FreeTypeCalls& calls) {
        // The chain stops at the first name that does not resolve and returns false. A function
        // added to the table needs its line here too, or its pointer is not filled in.
        return library.resolve(calls.Init_FreeType, "FT_Init_FreeType") &&
               library.resolve(calls.New_Face, "FT_New_Face") && library.resolve(calls.Done_Face, "FT_Done_Face") &&
               library.resolve(calls.Get_Sfnt_Table, "FT_Get_Sfnt_Table") &&
               library.resolve(calls.Set_Char_Size, "FT_Set_Char_Size") &&
               library.resolve(calls.Get_Char_Index, "FT_Get_Char_Index") &&
               library.resolve(calls.Load_Glyph, "FT_Load_Glyph") &&
               library.resolve(calls.GlyphSlot_Embolden, "FT_GlyphSlot_Embolden") &&
               library.resolve(calls.Render_Glyph, "FT_Render_Glyph");
      });
  return loaded.calls();
}

const FontconfigCalls* fontconfig_calls() {
  static const auto& loaded = *new LoadedCalls<FontconfigCalls>(
      NORV_FONTCONFIG_LIBRARY_NAME, kWithout, [](SystemLibrary& library, FontconfigCalls& calls) {
        // All the names are required together, including those that matching a family does not
        // use, such as FcFreeTypeQuery.
        return library.resolve(calls.Init, "FcInit") && library.resolve(calls.PatternCreate, "FcPatternCreate") &&
               library.resolve(calls.PatternDestroy, "FcPatternDestroy") &&
               library.resolve(calls.PatternAddString, "FcPatternAddString") &&
               library.resolve(calls.PatternAddInteger, "FcPatternAddInteger") &&
               library.resolve(calls.PatternAddBool, "FcPatternAddBool") &&
               library.resolve(calls.PatternGetString, "FcPatternGetString") &&
               library.resolve(calls.WeightFromOpenType, "FcWeightFromOpenType") &&
               library.resolve(calls.ConfigSubstitute, "FcConfigSubstitute") &&
               library.resolve(calls.DefaultSubstitute, "FcDefaultSubstitute") &&
               library.resolve(calls.FontMatch, "FcFontMatch") &&
               library.resolve(calls.FreeTypeQuery, "FcFreeTypeQuery") &&
               library.resolve(calls.ConfigAppFontAddFile, "FcConfigAppFontAddFile") &&
               library.resolve(calls.ConfigAppFontClear, "FcConfigAppFontClear");
      });
  return loaded.calls();
}

}  // namespace norv::gdi
