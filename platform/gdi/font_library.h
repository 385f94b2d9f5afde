// FreeType and fontconfig, loaded when the first font is needed rather than with the layer: with
// their own chain of libraries they would be mapped and relocated at the start of every program,
// most of which draw no text. Their headers give the types and macros; the calls come from here.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SYNTHESIS_H

namespace norv::gdi {

// The FreeType calls that fonts are realised and glyphs rendered with.
struct FreeTypeCalls {
  decltype(&::FT_Init_FreeType) Init_FreeType;
  decltype(&::FT_New_Face) New_Face;
  decltype(&::FT_Done_Face) Done_Face;
  decltype(&::FT_Get_Sfnt_Table) Get_Sfnt_Table;
  decltype(&::FT_Set_Char_Size) Set_Char_Size;
  decltype(&::FT_Get_Char_Index) Get_Char_Index;
  decltype(&::FT_Load_Glyph) Load_Glyph;
  decltype(&::FT_GlyphSlot_Embolden) GlyphSlot_Embolden;
  decltype(&::FT_Render_Glyph) Render_Glyph;
};

// The fontconfig calls that families are looked up and font files added with.
struct FontconfigCalls {
  decltype(&::FcInit) Init;
  decltype(&::FcPatternCreate) PatternCreate;
  decltype(&::FcPatternDestroy) PatternDestroy;
  decltype(&::FcPatternAddString) PatternAddString;
  decltype(&::FcPatternAddInteger) PatternAddInteger;
  decltype(&::FcPatternAddBool) PatternAddBool;
  decltype(&::FcPatternGetString) PatternGetString;
  decltype(&::FcWeightFromOpenType) WeightFromOpenType;
  decltype(&::FcConfigSubstitute) ConfigSubstitute;
  decltype(&::FcDefaultSubstitute) DefaultSubstitute;
  decltype(&::FcFontMatch) FontMatch;
  decltype(&::FcFreeTypeQuery) FreeTypeQuery;
  decltype(&::FcConfigAppFontAddFile) ConfigAppFontAddFile;
  decltype(&::FcConfigAppFontClear) ConfigAppFontClear;
};

// Each library, loaded on the first call and kept for the rest of the process (faces and
// patterns may be in use until it ends); null when it cannot be loaded or lacks a call, which
// is said on stderr once.
const FreeTypeCalls* freetype_calls();
const FontconfigCalls* fontconfig_calls();

}  // namespace norv::gdi
