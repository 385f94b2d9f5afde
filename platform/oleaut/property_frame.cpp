// The property frame: a modal dialog that shows property pages one at a time behind a row of
// tab buttons, with OK, Cancel and Apply. Apply (and OK) applies every page that has changes;
// a page whose values fail its checks is brought to the front and the frame stays open.
#include <cstring>
#include <string>
#include <vector>

#include "core/utf16.h"
#include "norv/com_ref.h"
#include "win/olectl.h"
#include "win/user.h"
#include "win/user_dialog.h"

namespace {

// Runs a modal dialog over property pages that OleCreatePropertyFrame creates from their class
// IDs. One Frame on that function's stack holds the pages, the window and the site, and reaches
// frame_procedure through the dialog's init parameter. Each page gets its site and objects before
// the window exists, is activated by lay_out during WM_INITDIALOG, and is deactivated and detached
// once the dialog has ended. Page notices come back through PageSite; button commands go through
// frame_procedure to apply_all or select_page.
constexpr int kApply = 0x3021;
// Tab i has the command ID kFirstTab + i, which frame_procedure turns back into a page index.
constexpr int kFirstTab = 0x3100;
constexpr int kMargin = 7;
constexpr int kTabWidth = 90;
constexpr int kTabHeight = 22;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

struct Frame;

// The frame as the pages' site: a page with changes enables Apply.
class PageSite final : public IPropertyPageSite {
 public:
  explicit PageSite(Frame& frame) : frame_(frame) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPropertyPageSite) {
      *ppv = static_cast<IPropertyPageSite*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The site lives on the frame's stack for the whole run of the frame.
  ULONG AddRef() override { return 2; }
  // The constant counts never end the site's life, so a reference a page keeps does not protect
  // it: pages must be detached before the Frame goes away.
  ULONG Release() override { return 1; }
  HRESULT OnStatusChange(DWORD flags) override;
  HRESULT GetLocaleID(LCID* locale) override {
    if (locale == nullptr) return E_POINTER;
    *locale = 0;
    return S_OK;
  }
  HRESULT GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
  HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  Frame& frame_;
};

struct Page {
  norv::ComRef<IPropertyPage> page;
  std::string title;
  // In pixels. Stays zero when the page gives no information; lay_out's minimum area then applies.
  SIZE size{};
};

struct Frame {
  std::string caption;
  std::vector<Page> pages;
  HWND hwnd = nullptr;
  // Index of the page shown. It is a valid index only when there are pages.
  int current = 0;
  // Holds a reference to this very Frame, so a copied or moved Frame would have a site that still
  // points at the old one.
  PageSite site{*this};
};

HRESULT PageSite::OnStatusChange(DWORD flags) {
  // Pages receive their site before the dialog exists, so a notice may come while hwnd is still
  // null; it is then ignored.
  if ((flags & PROPPAGESTATUS_DIRTY) && frame_.hwnd != nullptr) EnableWindow(GetDlgItem(frame_.hwnd, kApply), TRUE);
  return S_OK;
}

HWND add_button(HWND parent, int id, const std::string& text, int x, int y, int cx, int cy, DWORD style = 0) {
  return CreateWindowExA(0, "BUTTON", text.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, cx, cy, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

void select_page(Frame& frame, int index) {
  // Also keeps an empty page list from being indexed through frame.current.
  if (index < 0 || index >= static_cast<int>(frame.pages.size())) return;
  frame.pages[static_cast<std::size_t>(frame.current)].page->Show(SW_HIDE);
  frame.current = index;
  frame.pages[static_cast<std::size_t>(index)].page->Show(SW_SHOW);
}

bool apply_all(Frame& frame) {
  for (std::size_t i = 0; i < frame.pages.size(); ++i) {
    IPropertyPage* page = frame.pages[i].page.get();
    // Only S_OK means changed; S_FALSE is a success code too, so SUCCEEDED would not do here.
    if (page->IsPageDirty() != S_OK) continue;
    if (FAILED(page->Apply())) {
      // Stops at the first failure. Pages before this one stay applied, later ones are untouched,
      // and Apply keeps its state because the line that disables it is not reached.
      select_page(frame, static_cast<int>(i));
      return false;
    }
  }
  EnableWindow(GetDlgItem(frame.hwnd, kApply), FALSE);
  return true;
}

void lay_out(Frame& frame) {
  HWND hwnd = frame.hwnd;
  // The area is the largest width and height over all pages, and at least 200 by 100 pixels.
  SIZE area{200, 100};
  for (const auto& page : frame.pages) {
    area.cx = std::max(area.cx, page.size.cx);
    area.cy = std::max(area.cy, page.size.cy);
  }
  for (std::size_t i = 0; i < frame.pages.size(); ++i)
    add_button(hwnd, kFirstTab + static_cast<int>(i), frame.pages[i].title,
               kMargin + static_cast<int>(i) * (kTabWidth + 2), kMargin, kTabWidth, kTabHeight);
  const RECT page_rect{kMargin, kMargin + kTabHeight + 4, kMargin + area.cx, kMargin + kTabHeight + 4 + area.cy};
  // Wide enough for the page area or the three buttons, whichever needs more. With the minimum
  // area that is max(214, 251) = 251; the buttons, placed from the right, then start at 169, 88
  // and 7, the last exactly on the left margin.
  const int width = std::max<int>(area.cx + 2 * kMargin, 3 * kButtonWidth + 2 * 6 + 2 * kMargin);
  const int buttons_y = page_rect.bottom + kMargin;
  int x = width - kMargin - kButtonWidth;
  add_button(hwnd, kApply, "&Apply", x, buttons_y, kButtonWidth, kButtonHeight);
  x -= kButtonWidth + 6;
  add_button(hwnd, IDCANCEL, "Cancel", x, buttons_y, kButtonWidth, kButtonHeight);
  x -= kButtonWidth + 6;
  add_button(hwnd, IDOK, "OK", x, buttons_y, kButtonWidth, kButtonHeight, BS_DEFPUSHBUTTON);
  // Done before the pages are activated, so a page that reports changes during Activate can enable
  // the button again.
  EnableWindow(GetDlgItem(hwnd, kApply), FALSE);
  // The window grows so that its client area holds everything.
  RECT outer{}, inner{};
  GetWindowRect(hwnd, &outer);
  GetClientRect(hwnd, &inner);
  const int height = buttons_y + kButtonHeight + kMargin;
  // The client rectangle starts at 0,0, so outer size minus inner.right or inner.bottom is the
  // thickness of the borders and caption, which is added to the wanted client size.
  SetWindowPos(hwnd, nullptr, 0, 0, width + (outer.right - outer.left) - inner.right,
               height + (outer.bottom - outer.top) - inner.bottom, SWP_NOMOVE | SWP_NOZORDER);
  for (std::size_t i = 0; i < frame.pages.size(); ++i) {
    frame.pages[i].page->Activate(hwnd, &page_rect, TRUE);
    // The first page is shown, which matches the initial value of frame.current.
    frame.pages[i].page->Show(i == 0 ? SW_SHOW : SW_HIDE);
  }
  SetWindowTextA(hwnd, frame.caption.c_str());
}

INT_PTR CALLBACK frame_procedure(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // Null until WM_INITDIALOG has stored the pointer.
  auto* frame = reinterpret_cast<Frame*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      frame = reinterpret_cast<Frame*>(lparam);
      SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
      // Must be set before lay_out, which creates the buttons in this window, and before pages
      // send notices that look up Apply.
      frame->hwnd = hwnd;
      lay_out(*frame);
      return TRUE;
    case WM_COMMAND: {
      if (frame == nullptr) return FALSE;
      const int id = LOWORD(static_cast<DWORD_PTR>(wparam));
      if (id == IDOK) {
        // A failed apply leaves the dialog open with the failing page in front.
        if (apply_all(*frame)) EndDialog(hwnd, IDOK);
      } else if (id == IDCANCEL) {
        EndDialog(hwnd, IDCANCEL);
      } else if (id == kApply) {
        apply_all(*frame);
      } else if (id >= kFirstTab && id < kFirstTab + static_cast<int>(frame->pages.size())) {
        select_page(*frame, id - kFirstTab);
      } else {
        return FALSE;
      }
      return TRUE;
    }
    case WM_CLOSE:
      EndDialog(hwnd, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

HRESULT OleCreatePropertyFrame(HWND owner, UINT, UINT, LPCOLESTR caption, ULONG objects, IUnknown** object_list,
                               ULONG pages, const CLSID* page_list, LCID, DWORD, LPVOID) {
  if (pages > 0 && page_list == nullptr) return E_POINTER;
  Frame frame;
  std::string name;
  if (caption != nullptr) {
    std::size_t length = 0;
    while (caption[length] != 0) ++length;
    name = norv::platform::utf8_from_utf16(std::u16string_view(caption, length));
  }
  // A caption "Button" gives "Button Properties"; a null or empty one gives just "Properties".
  frame.caption = name.empty() ? "Properties" : name + " Properties";
  for (ULONG i = 0; i < pages; ++i) {
    Page page;
    const HRESULT hr = CoCreateInstance(page_list[i], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                        reinterpret_cast<void**>(page.page.put()));
    if (FAILED(hr)) {
      // The pages made so far hold a pointer to the site inside this function's Frame, so they are
      // detached before it is destroyed.
      for (auto& made : frame.pages) made.page->SetPageSite(nullptr);
      return hr;
    }
    page.page->SetPageSite(&frame.site);
    page.page->SetObjects(objects, object_list);
    PROPPAGEINFO info{sizeof(PROPPAGEINFO), nullptr, {0, 0}, nullptr, nullptr, 0};
    if (SUCCEEDED(page.page->GetPageInfo(&info))) {
      if (info.pszTitle != nullptr) {
        std::size_t length = 0;
        while (info.pszTitle[length] != 0) ++length;
        page.title = norv::platform::utf8_from_utf16(std::u16string_view(info.pszTitle, length));
      }
      page.size = info.size;
      // GetPageInfo hands its strings to the caller, allocated with the COM task allocator;
      // CoTaskMemFree accepts those left null.
      CoTaskMemFree(info.pszTitle);
      CoTaskMemFree(info.pszDocString);
      CoTaskMemFree(info.pszHelpFile);
    }
    frame.pages.push_back(std::move(page));
  }
  // An empty popup template: the frame lays itself out in pixels when it starts.
  alignas(4) std::uint8_t buffer[64] = {};
  // The zeroed bytes after the header read as no menu, the default dialog class and an empty
  // title, and the zero item count means no controls. The buffer is aligned because a dialog
  // template must start on a DWORD boundary.
  DLGTEMPLATE head{};
  head.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  head.cx = 100;
  head.cy = 50;
  std::memcpy(buffer, &head, sizeof(head));
  // Returns only when the dialog has ended, so the Frame on the stack outlives its use. The result
  // is not looked at: OK and Cancel both lead to S_OK.
  DialogBoxIndirectParamA(nullptr, reinterpret_cast<const DLGTEMPLATE*>(buffer), owner, frame_procedure,
                          reinterpret_cast<LPARAM>(&frame));
  for (auto& page : frame.pages) {
    page.page->Deactivate();
    // Zero objects makes the page let go of those it was given; clearing the site must come before
    // the Frame is destroyed.
    page.page->SetObjects(0, nullptr);
    page.page->SetPageSite(nullptr);
  }
  return S_OK;
}
