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
constexpr long kCommandFormat = 4;
constexpr long kCommandStart = 0;
constexpr long kCommandResults = 1;
constexpr long kCommandSearch = 2;
constexpr long kCommandCancel = 3;
constexpr long kLayoutLine = 5;

using Control = ctlkit::ComRef<INorvControl>;

class SearchPanelSink final : public ctlkit::NorvNotifySink {
 public:
  explicit SearchPanelSink(HWND window) : window_(window) {}
  HRESULT OnClick(INorvControl* control) override {
    std::int32_t command = -1;
    control->GetAttribute(ctlkit::kAttrCommandId, &command);
    if (command == kCommandSearch || command == kCommandCancel) {
      result = command == kCommandSearch ? kPanelSearch : kPanelCancel;
      PostMessageA(window_, WM_CLOSE, 0, 0);
    }
    return S_OK;
  }
  int result = kPanelClosed;

 private:
  HWND window_;
};

LRESULT CALLBACK SearchWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The panel's loop ends when this window is gone; it posts no quit of its own, which would
  // end the program's loop instead.
  return DefWindowProcA(window, message, wparam, lparam);
}

HRESULT Make(const CLSID& clsid, Control* out) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_INorvControl, out->put_void());
}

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

std::string TextOf(INorvControl* box) {
  char text[260]{};
  box->GetText(text, sizeof text);
  text[sizeof text - 1] = '\0';
  return text;
}

}  // namespace

int RunSearchPanel(HWND parent, const std::string& program_folder, SearchChoice* choice) {
  const std::string panel_file = program_folder.empty() ? "begin search.pnl" : program_folder + "\\begin search.pnl";
  WNDCLASSEXA window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &SearchWindowProc;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  window_class.lpszClassName = kSearchWindowClass;
  RegisterClassExA(&window_class);
  HWND window = CreateWindowExA(0, kSearchWindowClass, kSearchWindowClass, WS_CHILD | WS_CLIPSIBLINGS, 84, 84, 356,
                                364, parent, nullptr, window_class.hInstance, nullptr);
  if (window == nullptr) return -1;

  ctlkit::ComRef<INorvPanel> panel;
  auto* sink = new SearchPanelSink(window);
  std::array<Control, kSearchFormatCount> formats;
  Control start;
  Control results;
  Control search;
  Control cancel;
  HRESULT hr = CoCreateInstance(CLSID_NorvPanel, nullptr, CLSCTX_INPROC_SERVER, IID_INorvPanel, panel.put_void());
  PanelBuilder add(panel.get(), static_cast<INorvNotify2*>(sink));
  if (SUCCEEDED(hr)) hr = add.Label("Choose which types of pictures you wish to search for:");
  for (int row = 0; row < kSearchFormatCount && SUCCEEDED(hr); ++row) {
    const bool on = (choice->mask & (std::uint32_t{1} << row)) != 0;
    hr = add.Button(kSearchFormats[row].button, kCommandFormat, true, on, 0, &formats[std::size_t(row)]);
    if (SUCCEEDED(hr)) hr = add.Label(kSearchFormats[row].label);
  }
  if (SUCCEEDED(hr)) hr = add.Label("Enter the path to begin the search at:");
  if (SUCCEEDED(hr)) hr = add.EditBox(kCommandStart, choice->start, &start);
  if (SUCCEEDED(hr)) hr = add.Label("Enter the folder to store the resulting shortcuts in:");
  if (SUCCEEDED(hr)) hr = add.EditBox(kCommandResults, choice->results, &results);
  if (SUCCEEDED(hr)) hr = add.Button("Search", kCommandSearch, false, false, kLayoutLine, &search);
  if (SUCCEEDED(hr)) hr = add.Button("Cancel", kCommandCancel, false, false, 0, &cancel);
  if (SUCCEEDED(hr)) hr = panel->PutInWindow(window, panel_file.c_str());
  if (SUCCEEDED(hr)) {
    RECT no_caption{0, 0, 0, 0};
    panel->SetPanelValue(kPanelNoCaption, 0, &no_caption);
  }
  if (FAILED(hr)) {
    sink->Release();
    panel.reset();
    DestroyWindow(window);
    return -1;
  }

  ShowWindow(window, SW_SHOW);
  MSG message{};
  while (IsWindow(window)) {
    if (GetMessageA(&message, nullptr, 0, 0) <= 0) {
      // The program is ending (its close button): the quit goes on to its own loop.
      PostQuitMessage(int(message.wParam));
      break;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }

  choice->result = sink->result;
  choice->start = TextOf(start.get());
  choice->results = TextOf(results.get());
  choice->mask = 0;
  for (int row = 0; row < kSearchFormatCount; ++row) {
    if (formats[std::size_t(row)]->GetState() & ctlkit::kStateOn) choice->mask |= std::uint32_t{1} << row;
  }
  panel->RemoveFromWindow();
  panel.reset();
  sink->Release();
  if (IsWindow(window)) DestroyWindow(window);
  return 0;
}

void CloseSearchPanel(HWND parent) {
  HWND window = FindWindowExA(parent, nullptr, kSearchWindowClass, kSearchWindowClass);
  if (window != nullptr) SendMessageA(window, WM_CLOSE, 0, 0);
}

}  // namespace imageroamer
