// The message box as an object: its class start, its four buttons, its own sink, the text and
// its lines, and the buttons' texts.
#include <cstdio>
#include <new>

#include "ctlkit/classes.h"
#include "ctlkit/look_config.h"
#include "message_box/norv_message_dialog.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

// Ties a button's index to its default text and to the one number used for it elsewhere: the kind
// SetButton takes, the bit ShowModal tests in its flags and the result a click leaves. ShowModal
// tests bit 1 << i, so entry i has to keep the command 1 << i; Retry at index 2 has 4.
struct ButtonDefault {
  const char* text;
  long command;
};
constexpr ButtonDefault kDefaults[NorvMessageDialog::kButtons] = {
    {"OK", 1}, {"Cancel", 2}, {"Retry", 4}, {"Help", 8}};

// The button a SetButton kind names: 1, 2, 4 and 8 in that order; -1 for another kind.
int ButtonOfKind(long kind) {
  // Kinds are compared whole, not as bits: 4 gives index 2, while 3 (1 and 2 together) gives -1.
  for (int i = 0; i < NorvMessageDialog::kButtons; ++i)
    if (kind == kDefaults[i].command) return i;
  return -1;
}

// Shared by all boxes and filled only in ClassInit, so the text colour AddLine uses and the slab
// ShowModal draws follow the configuration as it was when the class was registered.
PopupLook g_look;

}  // namespace

// ---- The own sink --------------------------------------------------------------------------------

HRESULT MessageBoxSink::OnClick(INorvControl* control) {
  return box_ != nullptr ? box_->OnButtonClick(control) : E_FAIL;
}

HRESULT MessageBoxSink::OnHover(INorvControl* control, WPARAM, LPARAM) {
  if (box_ != nullptr) box_->OnButtonHover(control);
  // The button then sets its own cursor.
  return E_FAIL;
}

// ---- The box -------------------------------------------------------------------------------------

const PopupLook& NorvMessageDialog::look() { return g_look; }

void NorvMessageDialog::ClassInit(BOOL init, const CLSID*) {
  if (!init) {
    UnregisterClassA(kNorvMessageBoxClass, ComUtilsGetModuleInstance());
    return;
  }
  g_look = ReadPopupLook(CurrentLookConfig());
  WNDCLASSA wc{};
  // CS_NOCLOSE only takes Close out of the window menu; the WM_CLOSE the box posts to itself still
  // destroys the window.
  wc.style = CS_OWNDC | CS_NOCLOSE;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = ComUtilsGetModuleInstance();
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kNorvMessageBoxClass;
  RegisterClassA(&wc);
}

NorvMessageDialog::NorvMessageDialog(IUnknown* outer, HRESULT* hr) : ComUtilsObject(outer, hr) {
  render_engine_ = GetRenderEngine();
  cursors_ = GetCursorProvider();
  sink_ = new (std::nothrow) MessageBoxSink(this);
  bool made = sink_ != nullptr;
  // Stops at the first button that cannot be made and leaves the later entries null, which the
  // destructor skips.
  for (int i = 0; i < kButtons && made; ++i) {
    INorvControl* button = nullptr;
    made = SUCCEEDED(CreateObjectByClass(CLSID_NorvButton, IID_INorvControl, reinterpret_cast<void**>(&button)));
    if (!made) break;
    buttons_[std::size_t(i)] = button;
    button->SetAttribute(kAttrText, reinterpret_cast<LONG_PTR>(kDefaults[i].text));
    button->SetAttribute(kAttrCommandId, kDefaults[i].command);
  }
  // OK carries the mark only until a show, which clears it and marks the first button offered.
  if (made) buttons_[0]->SetState(kStateHighlighted, kStateHighlighted);
  if (!made && hr != nullptr) *hr = E_OUTOFMEMORY;
}

NorvMessageDialog::~NorvMessageDialog() {
  if (hwnd_ != nullptr && IsWindow(hwnd_)) {
    // Cleared before the window goes, so that its WM_DESTROY takes the default path in WindowProc.
    // Otherwise OnMessage would run on a box already being destroyed and release it once more.
    SetWindowLongPtrA(hwnd_, GWL_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  if (sink_ != nullptr) {
    // Has to come before Release: buttons were given the sink too, so it can live on with its
    // pointer to this box.
    sink_->Detach();
    sink_->Release();
  }
  ClearLines();
  for (INorvControl*& button : buttons_) {
    if (button != nullptr) button->Release();
    button = nullptr;
  }
  if (render_engine_ != nullptr) ReleaseRenderEngine();
  if (cursors_ != nullptr) ReleaseCursorProvider();
}

ComUtilsObject* NorvMessageDialog::CreateObject(IUnknown* outer, HRESULT* hr) {
  auto* box = new (std::nothrow) NorvMessageDialog(outer, hr);
  // Covers only a failed allocation. When the constructor fails, hr already says so and the box is
  // still returned.
  if (box == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return box;
}

HRESULT NorvMessageDialog::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_INorvMessageBox || iid == IID_INorvMessageBox2)
    return ComUtilsGetInterface(static_cast<INorvMessageBox*>(this), ppv);
  // This interface belongs to the sink, which counts its own references, so holding it does not
  // keep the box alive.
  if (iid == IID_INorvNotify) return ComUtilsGetInterface(sink_, ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

// ---- Text ----------------------------------------------------------------------------------------

std::vector<std::string> SplitMessageLines(std::string_view text) {
  // "a\r\n\nb" gives "a", "" and "b": the first two break characters are one break and the third
  // ends an empty line. "a\n\nb" gives only "a" and "b".
  std::vector<std::string> lines;
  std::string line;
  auto is_break = [](char c) { return c == '\r' || c == '\n'; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_break(text[i])) {
      line += text[i];
      continue;
    }
    lines.push_back(std::move(line));
    // A moved-from string has no promised content, so it is emptied before the next line is
    // gathered.
    line.clear();
    // A pair of break characters is one break.
    if (i + 1 < text.size() && is_break(text[i + 1])) ++i;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

void NorvMessageDialog::ClearLines() {
  // Each entry holds the reference AddLine got as a plain pointer, so dropping the entries alone
  // would leak the renderers.
  for (Line& line : lines_) line.renderer->Release();
  lines_.clear();
}

HRESULT NorvMessageDialog::AddLine(const std::string& text) {
  HRESULT made = S_OK;
  ComUtilsObject* object = NorvTextRenderer::CreateObject(nullptr, &made);
  if (object == nullptr) return FAILED(made) ? made : E_OUTOFMEMORY;
  INorvTextRenderer* renderer = nullptr;
  if (FAILED(made) ||
      FAILED(object->NonDelegatingQueryInterface(IID_INorvTextRenderer, reinterpret_cast<void**>(&renderer)))) {
    // No interface reference was obtained, so the object is deleted directly. After a successful
    // query the reference goes into lines_ instead.
    delete object;
    return FAILED(made) ? made : E_NOINTERFACE;
  }
  renderer->SetFont("Arial", 16, kTextBold);
  renderer->SetColor(g_look.text_colour);
  SIZE size{0, 0};
  // An empty line is as high as a line of text.
  renderer->SetText(text.empty() ? " " : text.c_str());
  renderer->GetSize(&size);
  if (text.empty()) {
    renderer->SetText("");
    // The space was there for its height; its width must not widen the box in Measure.
    size.cx = 0;
  }
  lines_.push_back(Line{renderer, size});
  return S_OK;
}

HRESULT NorvMessageDialog::Printf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const HRESULT hr = VPrintf(format, arguments);
  va_end(arguments);
  return hr;
}

// A null format leaves the earlier message standing, as the old lines are dropped only after
// formatting. When a line cannot be made, the ones added before it stay.
HRESULT NorvMessageDialog::VPrintf(const char* format, va_list arguments) {
  if (format == nullptr) return E_POINTER;
  char text[kTextRoom];
  // A longer text is cut to the room.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
  // At most 2499 characters and the terminator fit. For a longer text the call returns the full
  // length, which is not negative, so the cut text is used.
  const int written = std::vsnprintf(text, sizeof text, format, arguments);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  if (written < 0) text[0] = '\0';
  ClearLines();
  for (const std::string& line : SplitMessageLines(text))
    if (const HRESULT hr = AddLine(line); FAILED(hr)) return hr;
  return S_OK;
}

HRESULT NorvMessageDialog::SetButton(long kind, const char* text) {
  if (text != nullptr) {
    const int index = ButtonOfKind(kind);
    // With a text, an unknown kind renames the first button; without one, it is refused below.
    return buttons_[std::size_t(index < 0 ? 0 : index)]->SetAttribute(kAttrText, reinterpret_cast<LONG_PTR>(text));
  }
  auto restore = [&](int index) {
    buttons_[std::size_t(index)]->SetAttribute(kAttrText, reinterpret_cast<LONG_PTR>(kDefaults[index].text));
  };
  if (kind == 0 || kind == kMessageBoxAllButtons) {
    for (int i = 0; i < kButtons; ++i) restore(i);
    return S_OK;
  }
  const int index = ButtonOfKind(kind);
  if (index < 0) return E_INVALIDARG;
  restore(index);
  return S_OK;
}

}  // namespace ctlkit
