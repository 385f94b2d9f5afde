// NorvMessageDialog: the textured message box. Its text lines are text renderers, its four
// buttons (OK, Cancel, Retry, Help) are the library's buttons reporting to the box's own sink;
// a show reads the screen under the box, draws a lit slab with a drop shadow on it, and runs a
// modal loop until a button is pressed (by mouse or key) or the box closes.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ctlkit/notify_sink.h"
#include "ctlkit/control_base.h"
#include "ctlkit/message_box.h"
#include "foundation/comutils.h"
#include "foundation/dib.h"
#include "look/popup_look.h"

namespace ctlkit {

class NorvMessageDialog;

// The sink the box gives its buttons. It counts its own references and reaches the box through
// a pointer the box clears when it ends, so a button that outlives the box calls nothing freed.
class MessageBoxSink final : public NorvNotifySink {
 public:
  explicit MessageBoxSink(NorvMessageDialog* box) : box_(box) {}
  void Detach() { box_ = nullptr; }

  HRESULT OnClick(INorvControl* control) override;
  HRESULT OnHover(INorvControl* control, WPARAM keys, LPARAM point) override;

 private:
  NorvMessageDialog* box_;
};

// The text cut into lines at CR and LF; two break characters in a row make one break, and a
// break at the very end adds no line.
std::vector<std::string> SplitMessageLines(std::string_view text);
// The box's top-left corner on a screen of `screen` size: x < 0 centres it on the first of the
// side-by-side screens the width suggests, y < 0 centres it vertically, and box and shadow are
// kept inside the right and bottom edges.
POINT PlaceMessageBox(SIZE screen, POINT at, SIZE box, SIZE shadow);

class NorvMessageDialog final : public ComUtilsObject, public INorvMessageBox {
 public:
  static constexpr int kButtons = 4;
  // The formatted text's room, its terminator included.
  static constexpr std::size_t kTextRoom = 2500;

  NorvMessageDialog(IUnknown* outer, HRESULT* hr);
  ~NorvMessageDialog() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);
  // Reads the popup look and registers (TRUE) or unregisters (FALSE) the box's window class.
  static void ClassInit(BOOL init, const CLSID* clsid);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  HRESULT Show(long x, long y, DWORD flags, long* result) override;
  HRESULT Printf(const char* format, ...) override;
  HRESULT VPrintf(const char* format, va_list arguments) override;
  HRESULT SetButton(long kind, const char* text) override;
  HRESULT ShowModal(HWND owner, long x, long y, DWORD flags, long* result) override;

  // ---- What the own sink hands on ---------------------------------------------------------------
  HRESULT OnButtonClick(INorvControl* button);
  HRESULT OnButtonHover(INorvControl* button);

  // ---- For tests ------------------------------------------------------------------------------------
  HWND window() const { return hwnd_; }
  std::size_t line_count() const { return lines_.size(); }
  int focused() const { return focused_; }
  INorvControl* button(int index) const { return buttons_[std::size_t(index)]; }
  static const PopupLook& look();

 private:
  struct Line {
    INorvTextRenderer* renderer;
    SIZE size;
  };

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void OnPaint(HWND hwnd);
  void OnKey(WPARAM character);
  void Press(int index);
  void MoveFocus(int index);
  int FirstShown() const;
  int IndexOf(INorvControl* control) const;
  // w x h of the slab (without the shadow).
  SIZE Measure();
  void ClearLines();
  HRESULT AddLine(const std::string& text);
  bool ShownButtonUnder(HWND hwnd, LPARAM lparam, HWND* button) const;
  void RunLoop();

  std::array<INorvControl*, kButtons> buttons_{};
  std::array<bool, kButtons> shown_{};
  DWORD flags_ = 0;
  int shown_count_ = 0;
  std::vector<Line> lines_;
  LONG content_width_ = 0;
  int focused_ = 0;
  long result_ = 0;
  HWND hwnd_ = nullptr;
  HWND owner_ = nullptr;
  POINT position_{0, 0};
  bool done_ = false;
  std::unique_ptr<Dib> background_;
  INorvRenderEngine* render_engine_ = nullptr;
  INorvCursors* cursors_ = nullptr;
  MessageBoxSink* sink_ = nullptr;
};

}  // namespace ctlkit
