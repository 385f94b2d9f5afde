// NorvEditStringBox: the panel control for entering a line of text, built on an inner edit text
// that does the typing. The box draws its body, lays the edit text's window inside it, hands
// clicks to it, paints the text into its own picture and turns the edit's focus into the host's
// OnDown at the start of an edit and OnClick at every end; a host told of an end can ask which
// key ended it (kAttrEditBoxEndKey). The digit box builds on it.
#pragma once

#include <cstdint>
#include <string>

#include "control/mirrored_value.h"
#include "ctlkit/com_ref.h"
#include "ctlkit/control_base.h"
#include "ctlkit/edit_text.h"
#include "stringbox/text_box_style.h"

namespace ctlkit {

// The edit string box's attributes beside the text boxes' shared ones.
inline constexpr long kAttrEditBoxFrameless = 60;
inline constexpr long kAttrEditBoxAlign = 85;
inline constexpr long kAttrEditBoxSpare = 86;
inline constexpr long kAttrEditBoxSelectAll = 87;
inline constexpr long kAttrEditBoxStyleFlags = 88;
// The box keeps its alignment with this bit set, in its attribute and in its stream.
inline constexpr std::uint32_t kEditBoxAlignmentMark = 0x80000000u;

class NorvEditStringBox : public NorvControl {
 public:
  NorvEditStringBox(IUnknown* outer, HRESULT* hr);
  ~NorvEditStringBox() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);

  // ---- INorvControl -----------------------------------------------------------------------------
  HRESULT SetAttribute(long id, LONG_PTR value) override;
  HRESULT GetAttribute(long id, void* out) override;
  HRESULT Save(IStorage* storage) override;
  HRESULT Load(IStorage* storage) override;
  HRESULT CreateWindow(HWND parent, long x, long y) override;
  HRESULT SetSize(long which, const SIZE* size) override;
  HRESULT SetState(DWORD bits, DWORD mask) override;
  long GetInt() override;
  HRESULT SetInt(long value) override;
  HRESULT GetDouble(double* out) override;
  HRESULT SetDouble(double value) override;
  HRESULT GetText(char* buffer, long size) override;
  HRESULT SetText(const char* text) override;

  // ---- The control base's operations --------------------------------------------------------------
  HRESULT Render(Dib* target, const RECT* area, const POINT* offset) override;
  LRESULT OnLButtonDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnSetFocus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnKillFocus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  HRESULT GetPreferredSize(SIZE* out) override;
  HRESULT GetMinimumSize(SIZE* out) override;
  HRESULT OnLinkedChange(NorvLinkRecord* record, long cookie) override;

  // ---- The box's own operations -------------------------------------------------------------------
  // Lays out the edit text's window inside the body and answers where it lies in the box.
  virtual void PlaceEditText(long* x, long* y);

  INorvEditText* edit() const { return edit_.get(); }
  const TextBoxStyle& style() const { return style_; }
  bool frameless() const { return frameless_ != 0; }

 protected:
  // The whole text of the edit.
  std::string EditText() const;
  // The colours to the edit text, the ghosted one being the base's ghosted text colour.
  void PassColours();
  void UpdateFont();
  // The edit text's window, or null.
  HWND EditWindow() const;

  TextBoxStyle style_;
  std::int32_t spare_ = 0;
  std::int32_t frameless_ = 0;
  std::int32_t select_all_ = 0;
  ComRef<INorvEditText> edit_;
  long edit_mode_ = kEditModeText;
};

}  // namespace ctlkit
