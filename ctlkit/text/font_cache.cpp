// The display's text traits and the process-wide font cache: one font per face, height and
// style, made with the suite's default quality and kept until the library unloads.
#include <cstring>

#include "text/text_shared.h"
#include "win/gdi_window.h"

namespace ctlkit::text {

const DisplayTraits& Display() {
  static const DisplayTraits traits = [] {
    HDC screen = GetDC(nullptr);
    const int depth = screen != nullptr ? GetDeviceCaps(screen, BITSPIXEL) : 32;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return depth < 8 ? DisplayTraits{1, true} : DisplayTraits{8, false};
  }();
  return traits;
}

namespace {

// Made when the library is loaded, so that it is destroyed only after the library's detach has
// released it; a static first used later would be destroyed before that detach runs.
FontCache g_cache;

}  // namespace

FontCache& TheFontCache() { return g_cache; }

FontCache::Record* FontCache::FindOrMake(const char* face, long height, long style) {
  if (face == nullptr || face[0] == '\0' || height < -kMaxFontHeight || height > kMaxFontHeight) return nullptr;
  const std::string kept(face, strnlen(face, kMaxFaceLength));
  for (Record& record : records_) {
    if (record.height == height && record.style == style && record.face == kept) return &record;
  }
  HFONT font = CreateFontA(int(height), 0, 0, 0, (style & 0x1) != 0 ? FW_BOLD : FW_NORMAL, (style & 0x2) != 0 ? 1 : 0,
                           (style & 0x4) != 0 ? 1 : 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, FF_MODERN | DEFAULT_PITCH, kept.c_str());
  if (font == nullptr) return nullptr;
  records_.push_front(Record{font, height, style, kept, {}});
  return &records_.front();
}

HFONT FontCache::GetFont(const char* face, long height, long style) {
  std::lock_guard guard(lock_);
  const Record* record = FindOrMake(face, height, style);
  return record != nullptr ? record->font : nullptr;
}

bool FontCache::MeasureWithFont(const char* face, long height, long style, const char* text, long count,
                                SIZE* out) {
  std::lock_guard guard(lock_);
  Record* record = FindOrMake(face, height, style);
  if (record == nullptr) return false;
  const bool keepable = text != nullptr && count >= 0 && out != nullptr;
  std::string key;
  if (keepable) {
    key.assign(text, std::size_t(count));
    if (const auto found = record->extents.find(key); found != record->extents.end()) {
      *out = found->second;
      return true;
    }
  }
  if (dc_ == nullptr) dc_ = CreateCompatibleDC(nullptr);
  if (dc_ == nullptr) return false;
  HGDIOBJ previous = SelectObject(dc_, record->font);
  const BOOL measured = GetTextExtentPoint32A(dc_, text, int(count), out);
  SelectObject(dc_, previous);
  if (measured == FALSE) return false;
  if (keepable) {
    // An editor's text grows a character at a time: the table is bounded.
    constexpr std::size_t kMostKept = 1024;
    if (record->extents.size() >= kMostKept) record->extents.clear();
    record->extents.emplace(std::move(key), *out);
  }
  return true;
}

void FontCache::Release() {
  std::lock_guard guard(lock_);
  for (const Record& record : records_) DeleteObject(record.font);
  records_.clear();
  if (dc_ != nullptr) DeleteDC(dc_);
  dc_ = nullptr;
}

}  // namespace ctlkit::text
