// The caption editor: an item's name edited in place inside its cell, drawn as one clipped
// group (box, selection, text, caret) that the view puts where the caption was. It takes the
// host window's keyboard through the input hook, blinks its caret on the caret timer, keeps
// the caret inside its box by scrolling the text, and reports the finished name (Enter) or
// none (Escape, lost focus) to its owner, the view that holds it.
#pragma once

#include <string>
#include <string_view>

#include "binsrv/display_list.h"
#include "binsrv/input_hook.h"

namespace binsrv {

// What the view gives Open: the text, the box in cell coordinates, the font and the colours.
struct BinEditorRecord {
  const char* text;
  LONG x, y, right, bottom;
  const BinGlyphFont* font;
  LONG fontHeight;
  IDrawSurface* draw;
  LONG unused;
  DWORD boxColour;
  DWORD selectionColour;
};

class CaptionEditorOwner {
 public:
  virtual void RedrawEdit(const RECT& rect, BYTE flag) = 0;
  // The text, or null when the edit was cancelled.
  virtual void EndEdit(const std::string* text) = 0;
  // The owner's IUnknown, which the editor's listener answers with.
  virtual IUnknown* OwnerUnknown() = 0;

 protected:
  ~CaptionEditorOwner() = default;
};

inline constexpr int kEditorTextBytes = 1024;
inline constexpr DWORD kCaretShown = 0xFF800080;
inline constexpr DWORD kCaretHidden = 0xFF800000;

class CaptionEditor final : public ICaretTimerListener, public IInputListener {
 public:
  explicit CaptionEditor(CaptionEditorOwner& owner) : owner_(owner) {}
  CaptionEditor(const CaptionEditor&) = delete;
  CaptionEditor& operator=(const CaptionEditor&) = delete;
  ~CaptionEditor() { Close(); }

  // Builds the element into `out` and takes the keyboard; E_FAIL when the caret timer, the host
  // window or the input hook cannot be had (the element is filled in any case).
  HRESULT Open(BinClippedGroupRecord* out, const BinEditorRecord& record, LONG startX);
  // Gives back only what Open obtained.
  void Close();

  HRESULT OnTimer(ITimerRegistration* registration) override;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT KeyDown(LONG code) override;
  HRESULT KeyUp(LONG code) override;
  HRESULT KeyRepeat(LONG code) override;
  HRESULT FocusGained() override;
  HRESULT FocusLost() override;

  // What tests and views look at.
  const char* text() const { return text_; }
  LONG caret() const { return caret_; }
  LONG anchor() const { return anchor_; }
  LONG scroll() const { return text_record_.x; }
  LONG caret_x() const { return caret_record_.x; }
  DWORD caret_colour() const { return caret_record_.colour; }
  bool selection_shown() const { return headers_[1].kind != 0; }
  const BinRectRecord& highlight() const { return highlight_record_; }

 private:
  LONG Measure(LONG count) const;
  void Remeasure();
  void SetCaret(LONG index, bool extend);
  void DeleteSelection();
  void Insert(char32_t character);
  void Remove(LONG from, LONG to);
  std::string_view View() const { return {text_, std::size_t(length_)}; }
  void Key(LONG code);
  bool Held(LONG code) const { return keys_ != nullptr && keys_[code] != 0; }
  HRESULT TakeKeyboard();

  CaptionEditorOwner& owner_;
  ITimerRegistration* timer_ = nullptr;
  IInputState* input_ = nullptr;
  const BYTE* keys_ = nullptr;
  IDrawSurface* draw_ = nullptr;
  const BinGlyphFont* font_ = nullptr;
  LONG fontHeight_ = 0;
  LONG width_ = 0, height_ = 0;
  LONG length_ = 0;
  char text_[kEditorTextBytes] = {};
  LONG textWidth_ = 0;
  LONG caret_ = 0, anchor_ = 0;
  bool typing_ = false;
  BinElementHeader headers_[4] = {};
  BinRectRecord box_record_{};
  BinRectRecord highlight_record_{};
  BinTextRecord text_record_{};
  BinRectRecord caret_record_{};
};

}  // namespace binsrv
