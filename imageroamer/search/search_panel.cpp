/*
 * Shows the search choices in a child window, waits in a message loop of its own until that window
 * is gone, and copies the controls' state back into the caller's SearchChoice. A click on Search
 * or Cancel reaches the sink, which records the result and posts WM_CLOSE; the destroyed window
 * ends the loop in Run. Run then reads the sink and controls before Close releases them, so that
 * order must stay. CloseSearchPanel ends the same loop from outside by finding the window through
 * its class and title.
 */
#include "search/search_panel.h"

#include <array>
#include <vector>

#include "ctlkit/com_ref.h"
#include "ctlkit/control.h"
#include "ctlkit/notify_sink.h"
#include "search/format_list.h"
#include "win/com.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace imageroamer {

namespace {

constexpr const char* kSearchWindowClass = "ctlkit search";
constexpr long kPanelNoCaption = 4097;
// The format buttons share this one id: the sink ignores it, and their on or off state is read
// from the controls at the end.
constexpr long kCommandFormat = 4;
constexpr long kCommandStart = 0;
constexpr long kCommandResults = 1;
constexpr long kCommandSearch = 2;
constexpr long kCommandCancel = 3;
constexpr long kLayoutLine = 5;

using Control = ctlkit::ComRef<INorvControl>;

class RoamerSearchPanelSink final : public ctlkit::NorvNotifySink {
 public:
  explicit RoamerSearchPanelSink(HWND window) : window_(window) {}
  // The command starts at -1, so a control that yields no id matches neither button. The result is
  // stored before the close is posted, and posting rather than sending lets the control finish its
  // click before the window is destroyed.
  HRESULT OnClick(INorvControl* control) override {
    std::int32_t command = -1;
    control->GetAttribute(ctlkit::kAttrCommandId, &command);
    if (command == kCommandSearch || command == kCommandCancel) {
      result = command == kCommandSearch ? kPanelSearch : kPanelCancel;
      PostMessageA(window_, WM_CLOSE, 0, 0);
    }
    return S_OK;
  }
  // Stays kPanelClosed when the window goes away without a click on Search or Cancel.
  int result = kPanelClosed;

 private:
  HWND window_;
};

// DefWindowProc answers WM_CLOSE by destroying the window, which is what the loop in Run waits
// for.
LRESULT CALLBACK SearchWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The panel's loop ends when this window is gone; it posts no quit of its own, which would
  // end the program's loop instead.
  return DefWindowProcA(window, message, wparam, lparam);
}

HRESULT Make(const CLSID& clsid, Control* out) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_INorvControl, out->put_void());
}

// Creates controls and adds them to the panel in call order. Each step runs only if the one before
// succeeded, so the first failure is what the caller gets. Both pointers are borrowed and must
// outlive the builder.
class PanelBuilder {
 public:
  PanelBuilder(INorvPanel* panel, IUnknown* sink) : panel_(panel), sink_(sink) {}

  HRESULT Label(const char* text) {
    Control label;
    HRESULT hr = Make(CLSID_NorvLabel, &label);
    if (SUCCEEDED(hr)) hr = label->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(text));
    if (SUCCEEDED(hr)) hr = panel_->AddControl(label.get(), kLayoutLine);
    return hr;
  }
  // The `on` argument counts only for a toggle. The text, state and command id are set before the
  // button joins the panel.
  HRESULT Button(const char* text, long command, bool toggle, bool on, long layout, Control* out) {
    HRESULT hr = Make(CLSID_NorvButton, out);
    if (SUCCEEDED(hr)) hr = (*out)->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(text));
    if (SUCCEEDED(hr) && toggle) hr = (*out)->SetAttribute(13, 1);
    if (SUCCEEDED(hr) && toggle) hr = (*out)->SetState(on ? ctlkit::kStateOn : 0, ctlkit::kStateOn);
    if (SUCCEEDED(hr)) hr = (*out)->SetAttribute(ctlkit::kAttrCommandId, command);
    if (SUCCEEDED(hr)) hr = (*out)->SetNotify(sink_);
    if (SUCCEEDED(hr)) hr = panel_->AddControl(out->get(), layout);
    return hr;
  }
  HRESULT EditBox(long command, const std::string& text, Control* out) {
    HRESULT hr = Make(CLSID_NorvEditStringBox, out);
    if (SUCCEEDED(hr)) hr = (*out)->SetAttribute(ctlkit::kAttrCommandId, command);
    if (SUCCEEDED(hr)) hr = (*out)->SetText(text.c_str());
    if (SUCCEEDED(hr)) hr = (*out)->SetNotify(sink_);
    if (SUCCEEDED(hr)) hr = panel_->AddControl(out->get(), 0);
    return hr;
  }

 private:
  INorvPanel* panel_;
  IUnknown* sink_;
};

// The zeroed buffer gives an empty string when GetText writes nothing, and the last byte is forced
// to zero, so at most 259 characters come back.
std::string TextOf(INorvControl* box) {
  char text[260]{};
  box->GetText(text, sizeof text);
  text[sizeof text - 1] = '\0';
  return text;
}


// The open panel: its window, its controls and where the user's choice goes back to.
class RoamerSearchPanel {
 public:
  RoamerSearchPanel(HWND parent, const std::string& program_folder, SearchChoice* choice)
      : parent_(parent), program_folder_(program_folder), choice_(choice) {}

  // -1 when the panel cannot be made; else 0 once it is closed, with the choice updated.
  int Run() {
    if (FAILED(Open())) return -1;
    ShowWindow(window_, SW_SHOW);
    MSG message{};
    // The null window filter takes messages for all windows of this thread, so the main window
    // goes on working while the panel is open.
    while (IsWindow(window_)) {
      // WM_QUIT is already off the queue when 0 comes back, so it has to be posted again or the
      // outer loop would never see it.
      if (GetMessageA(&message, nullptr, 0, 0) <= 0) {
        // The program is ending (its close button): the quit goes on to its own loop.
        PostQuitMessage(int(message.wParam));
        break;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    // Runs for every outcome, Cancel included, so edited texts and toggles come back even then and
    // the caller has to look at the result.
    TakeChoice();
    Close();
    return 0;
  }

 private:
  HRESULT Open() {
    const std::string panel_file =
        program_folder_.empty() ? "begin search.pnl" : program_folder_ + "\\begin search.pnl";
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &SearchWindowProc;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    window_class.lpszClassName = kSearchWindowClass;
    // The class stays registered after the first panel, so later calls fail here; the return value
    // is ignored because only the window's creation matters.
    RegisterClassExA(&window_class);
    // Created without WS_VISIBLE, so nothing shows until Run calls ShowWindow on the finished
    // panel. The title repeats the class name, and CloseSearchPanel searches for both.
    window_ = CreateWindowExA(0, kSearchWindowClass, kSearchWindowClass, WS_CHILD | WS_CLIPSIBLINGS, 84, 84, 356, 364,
                              parent_, nullptr, window_class.hInstance, nullptr);
    if (window_ == nullptr) return E_FAIL;

    sink_ = new RoamerSearchPanelSink(window_);
    HRESULT hr = CoCreateInstance(CLSID_NorvPanel, nullptr, CLSCTX_INPROC_SERVER, IID_INorvPanel, panel_.put_void());
    // The panel pointer is null if its creation failed; each call on the builder below checks hr
    // first and so never reaches it.
    PanelBuilder add(panel_.get(), static_cast<INorvNotify2*>(sink_));
    if (SUCCEEDED(hr)) hr = add.Label("Choose which types of pictures you wish to search for:");
    for (int row = 0; row < kSearchFormatCount && SUCCEEDED(hr); ++row) {
      // Row n belongs to bit n: a mask of 5 (binary 101) switches on rows 0 and 2.
      const bool on = (choice_->mask & (std::uint32_t{1} << row)) != 0;
      hr = add.Button(kSearchFormats[row].button, kCommandFormat, true, on, 0, &formats_[std::size_t(row)]);
      if (SUCCEEDED(hr)) hr = add.Label(kSearchFormats[row].label);
    }
    if (SUCCEEDED(hr)) hr = add.Label("Enter the path to begin the search at:");
    if (SUCCEEDED(hr)) hr = add.EditBox(kCommandStart, choice_->start, &start_);
    if (SUCCEEDED(hr)) hr = add.Label("Enter the folder to store the resulting shortcuts in:");
    if (SUCCEEDED(hr)) hr = add.EditBox(kCommandResults, choice_->results, &results_);
    if (SUCCEEDED(hr)) hr = add.Button("Search", kCommandSearch, false, false, kLayoutLine, &search_);
    if (SUCCEEDED(hr)) hr = add.Button("Cancel", kCommandCancel, false, false, 0, &cancel_);
    if (SUCCEEDED(hr)) hr = panel_->PutInWindow(window_, panel_file.c_str());
    if (SUCCEEDED(hr)) {
      RECT no_caption{0, 0, 0, 0};
      panel_->SetPanelValue(kPanelNoCaption, 0, &no_caption);
    }
    // One cleanup for a failure at any step above. Run returns -1 without calling Close, so the
    // sink gets just this one Release, and the choice is left untouched.
    if (FAILED(hr)) {
      sink_->Release();
      panel_.reset();
      DestroyWindow(window_);
    }
    return hr;
  }

  void TakeChoice() {
    choice_->result = sink_->result;
    choice_->start = TextOf(start_.get());
    choice_->results = TextOf(results_.get());
    // Rebuilt from zero, so bits at or above kSearchFormatCount in the incoming mask are dropped.
    // With rows 0 and 2 on, the mask becomes 1 | 4 = 5.
    choice_->mask = 0;
    for (int row = 0; row < kSearchFormatCount; ++row) {
      if (formats_[std::size_t(row)]->GetState() & ctlkit::kStateOn) choice_->mask |= std::uint32_t{1} << row;
    }
  }

  void Close() {
    panel_->RemoveFromWindow();
    panel_.reset();
    sink_->Release();
    // After a WM_CLOSE the window is already gone; it still stands when WM_QUIT ended the loop.
    if (IsWindow(window_)) DestroyWindow(window_);
  }

  HWND parent_;
  // A reference to the caller's string, valid because RunSearchPanel keeps the panel within its
  // own call.
  const std::string& program_folder_;
  SearchChoice* choice_;
  HWND window_ = nullptr;
  ctlkit::ComRef<INorvPanel> panel_;
  RoamerSearchPanelSink* sink_ = nullptr;
  // Indexed by row, the same number as the format's bit in the mask.
  std::array<Control, kSearchFormatCount> formats_;
  Control start_;
  Control results_;
  Control search_;
  Control cancel_;
};

}  // namespace

int RunSearchPanel(HWND parent, const std::string& program_folder, SearchChoice* choice) {
  RoamerSearchPanel panel(parent, program_folder, choice);
  return panel.Run();
}

void CloseSearchPanel(HWND parent) {
  HWND window = FindWindowExA(parent, nullptr, kSearchWindowClass, kSearchWindowClass);
  // SendMessage returns once the window is destroyed, but RunSearchPanel itself returns only after
  // control is back in its loop.
  if (window != nullptr) SendMessageA(window, WM_CLOSE, 0, 0);
}

}  // namespace imageroamer
