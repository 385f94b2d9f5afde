// What the library's text boxes have in common on the control base: the text and the copy taken
// when an edit starts, the renderer that measures and draws it, the look that the shared stream
// keeps, the values read from the text, the control they follow, and how an edit's end is told.
#pragma once

#include <array>
#include <cstdint>

#include "ctlkit/com_ref.h"
#include "ctlkit/control_base.h"
#include "foundation/dib.h"
#include "stringbox/text_box_style.h"

namespace ctlkit {

class TextBoxBase : public NorvControl {
 public:
  // Creates the box's renderer (its result goes to `hr`) and takes the class's look.
  TextBoxBase(IUnknown* outer, HRESULT* hr, long type, const TextBoxStyle& class_style);
  ~TextBoxBase() override;

  HRESULT GetText(char* buffer, long size) override;
  long GetInt() override;
  HRESULT GetDouble(double* out) override;
  HRESULT Save(IStorage* storage) override;
  HRESULT SetState(DWORD bits, DWORD mask) override;
  HRESULT GetPreferredSize(SIZE* out) override;
  HRESULT OnLinkedChange(NorvLinkRecord* record, long cookie) override;

  const char* text() const { return text_.data(); }

 protected:
  // Reads the shared stream and gives its font to the renderer; the open's failure when missing.
  HRESULT LoadStyle(IStorage* storage);
  // After SetState gave the box's window the focus.
  virtual void FocusBitSet() {}
  // Tells the sink how an edit ended: OnClick after a change, else OnReleaseUnchanged to a sink
  // that has it. Answers whether the text changed.
  bool ReportEditEnd();
  // Ends an edit by handing the focus back.
  void ReturnFocus() const;
  // Enter ends an edit; Escape first puts the text back. False for other keys.
  bool EndEditKey(WPARAM key);
  // The base's content under the text: the mask picture painted in `mask_colour`, else the
  // caption in `caption_colour`.
  void RenderBaseContent(Dib* target, POINT origin, COLORREF mask_colour, COLORREF caption_colour);
  void Beep() const;

  TextBoxStyle style_;
  std::array<char, 100> text_{};
  std::array<char, 100> saved_{};
  ComRef<INorvTextRenderer> renderer_;
  HWND previous_focus_ = nullptr;
};

}  // namespace ctlkit
