// The popup menu as an object: its items, separators and check marks by raw or menu index, its
// font, look attributes, sink and chained menu, and the measuring that lays its rows out.
#include <algorithm>
#include <cstring>
#include <new>

#include "lists/norv_popup_menu.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

// Shared by the menus through look(). These values hold until ClassInit reads the configuration.
PopupLook g_look = [] {
  PopupLook look;
  look.slab_colour = RGB(80, 80, 80);
  return look;
}();

template <class Value>
void Write(void* out, Value value) {
  // Copies exactly the size of Value, so the caller's buffer must fit the type written for that
  // attribute; it need not be aligned.
  std::memcpy(out, &value, sizeof value);
}

}  // namespace

const PopupLook& NorvPopupMenu::look() { return g_look; }

// The configuration is loaded before the look and font are read from it, and constructors copy
// both, so a menu made earlier keeps the old font and greyed colour.
void NorvPopupMenu::ClassInit(BOOL init, const CLSID*) {
  if (!init) {
    UnregisterClassA(kNorvPopupClass, ComUtilsGetModuleInstance());
    return;
  }
  LoadLookConfig();
  PopupLook defaults;
  defaults.slab_colour = RGB(80, 80, 80);
  g_look = ReadPopupLook(CurrentLookConfig(), defaults);
  SetPopupItemFont(ReadPopupItemFont(CurrentLookConfig()));
  WNDCLASSA wc{};
  wc.style = CS_OWNDC | CS_NOCLOSE;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = ComUtilsGetModuleInstance();
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kNorvPopupClass;
  RegisterClassA(&wc);
}

// Font, greyed colour and render style are copied into the object, so SetAttribute changes them
// for this menu alone. The render engine and cursor provider taken here are given back by the
// destructor.
NorvPopupMenu::NorvPopupMenu(IUnknown* outer, HRESULT* hr) : ComUtilsObject(outer, hr), check_(LoadCheckMark()) {
  const PopupItemFont font = CurrentPopupItemFont();
  font_face_ = font.face;
  font_size_ = font.size;
  font_style_ = font.style;
  greyed_colour_ = g_look.greyed_colour;
  render_style_ = g_look.render_style;
  render_engine_ = GetRenderEngine();
  cursors_ = GetCursorProvider();
}

NorvPopupMenu::~NorvPopupMenu() {
  if (hwnd_ != nullptr && IsWindow(hwnd_)) {
    // Clearing the pointer first sends WM_DESTROY to the default handling; otherwise OnMessage
    // would run, and call Release, on an object already being destroyed.
    SetWindowLongPtrA(hwnd_, GWL_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  if (render_engine_ != nullptr) ReleaseRenderEngine();
  if (cursors_ != nullptr) ReleaseCursorProvider();
}

ComUtilsObject* NorvPopupMenu::CreateObject(IUnknown* outer, HRESULT* hr) {
  auto* menu = new (std::nothrow) NorvPopupMenu(outer, hr);
  if (menu == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return menu;
}

HRESULT NorvPopupMenu::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_INorvPopup || iid == IID_INorvPopupMenu) return ComUtilsGetInterface(static_cast<INorvPopup*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

// ---- Items ---------------------------------------------------------------------------------------

bool NorvPopupMenu::IsSeparator(const NorvListItem& item) {
  // An item with text but no renderer counts as a separator too. Code that has passed this test
  // can use both text and renderer without checking them.
  return !item.text || item.text->empty() || !item.renderer;
}

// Translates a menu index, which skips separators, into an item and its raw index, which counts
// them. For Open, separator, Exit, menu index 1 finds Exit at raw index 2. Negative or too large
// gives null.
NorvListItem* NorvPopupMenu::ItemAtMenuIndex(long index, long* raw_index) const {
  if (index < 0) return nullptr;
  long raw = 0;
  for (NorvListItem* item = items_.get(); item != nullptr; item = item->next.get(), ++raw) {
    if (IsSeparator(*item)) continue;
    if (index-- == 0) {
      if (raw_index != nullptr) *raw_index = raw;
      return item;
    }
  }
  return nullptr;
}

HRESULT NorvPopupMenu::ApplyFont() {
  if (!items_) return S_FALSE;
  return SetFontAll(items_, font_face_.c_str(), font_size_, font_style_);
}

// Null or empty text makes a separator. The font is then applied to the whole list again, which is
// how the new item gets it.
HRESULT NorvPopupMenu::AddItem(const char* text, long position) {
  const bool separator = text == nullptr || *text == '\0';
  if (Insert(items_, separator ? nullptr : text, position) == nullptr) return E_OUTOFMEMORY;
  ApplyFont();
  return S_OK;
}

HRESULT NorvPopupMenu::GetItemText(long index, char* buffer, long size) {
  const NorvListItem* item = ItemAtMenuIndex(index);
  if (item == nullptr) return E_INVALIDARG;
  // The size must include the terminator: a text of 4 bytes needs a buffer of 5. If it is too
  // small nothing is copied.
  if (buffer == nullptr || size <= 0 || std::size_t(size) < item->text->size() + 1) return E_FAIL;
  std::memcpy(buffer, item->text->c_str(), item->text->size() + 1);
  return S_OK;
}

// Takes a raw index, unlike GetItemText, so separators can be removed as well. hot_ is raw too and
// is dropped when it falls past the new end.
HRESULT NorvPopupMenu::RemoveItem(long index) {
  if (ItemAt(items_, index) == nullptr) return E_INVALIDARG;
  RemoveAt(items_, index);
  if (hot_ >= Count(items_)) hot_ = -1;
  return S_OK;
}

// ---- Check marks ---------------------------------------------------------------------------------

HRESULT NorvPopupMenu::SelectOnly(long index) {
  const long count = Count(items_);
  // The index is raw. A negative one leaves radio mode and keeps the marks as they are.
  if (index < 0 || index > count) {
    radio_ = false;
    return S_OK;
  }
  long raw = 0;
  for (NorvListItem* item = items_.get(); item != nullptr; item = item->next.get(), ++raw) item->selected = raw == index;
  radio_ = true;
  return S_OK;
}

HRESULT NorvPopupMenu::ToggleCheck(long index) {
  // Toggling one item by itself could leave two marks or none, so radio mode refuses it.
  if (radio_) return E_NOTIMPL;
  NorvListItem* item = ItemAtMenuIndex(index);
  if (item == nullptr) return E_INVALIDARG;
  item->selected = item->selected == 0;
  return S_OK;
}

HRESULT NorvPopupMenu::SetCheck(long index, long state) {
  long raw = -1;
  NorvListItem* item = ItemAtMenuIndex(index, &raw);
  if (item == nullptr) return E_INVALIDARG;
  if (!radio_) {
    item->selected = state;
    return S_OK;
  }
  // SelectOnly wants the raw index, which is why it was fetched above. In radio mode a mark is
  // moved by checking another item, not by clearing it.
  return state != 0 ? SelectOnly(raw) : E_NOTIMPL;
}

HRESULT NorvPopupMenu::GetCheck(long index, long* state) {
  const NorvListItem* item = ItemAtMenuIndex(index);
  if (item == nullptr) return E_INVALIDARG;
  if (state == nullptr) return E_POINTER;
  *state = item->selected;
  return S_OK;
}

HRESULT NorvPopupMenu::SetFlags(long allowed) {
  // A switch for the whole menu. A mark shows when this is set and the item is both selected and
  // checkable.
  check_allowed_ = allowed != 0;
  return S_OK;
}

HRESULT NorvPopupMenu::SetItemDisabled(long index, long disabled) {
  NorvListItem* item = ItemAtMenuIndex(index);
  if (item == nullptr) return E_FAIL;
  item->disabled = disabled;
  return S_OK;
}

HRESULT NorvPopupMenu::SetItemFlags(long index, long checkable) {
  NorvListItem* item = ItemAtMenuIndex(index);
  if (item == nullptr) return E_INVALIDARG;
  item->checkable = checkable;
  return S_OK;
}

// ---- Attributes, sink and chain ------------------------------------------------------------------

HRESULT NorvPopupMenu::SetAttribute(long id, LONG_PTR value) {
  // The id decides whether value is read as a pointer or a number. Font changes are applied to the
  // existing items at once; colour and style are picked up at the next drawing or measuring.
  switch (id) {
    case kPopupAttrFontName: {
      const char* face = reinterpret_cast<const char*>(value);
      if (face == nullptr) return E_INVALIDARG;
      // The face name is copied, at most 99 bytes of it, so the caller's string need not outlive
      // the call.
      font_face_ = std::string(face).substr(0, 99);
      return ApplyFont();
    }
    case kPopupAttrFontSize: font_size_ = long(value); return ApplyFont();
    case kPopupAttrFontStyle: font_style_ = long(value); return ApplyFont();
    case kPopupAttrGreyedColour: greyed_colour_ = COLORREF(value); return S_OK;
    case kPopupAttrRenderStyle: render_style_ = long(value); return S_OK;
    default: return E_NOTIMPL;
  }
}

// The menu and sink pointers are written without AddRef, so the caller borrows them. Asking for
// the size runs Measure, which lays the rows out afresh.
HRESULT NorvPopupMenu::GetAttribute(long id, void* out) {
  if (out == nullptr) return E_INVALIDARG;
  switch (id) {
    case kPopupAttrNextMenu: Write(out, next_.get()); return S_OK;
    case kPopupAttrSink: Write(out, sink_.get()); return S_OK;
    case kPopupAttrSize: Write(out, Measure()); return S_OK;
    case kPopupAttrGreyedColour: Write(out, std::uint32_t(greyed_colour_)); return S_OK;
    case kPopupAttrRenderStyle: Write(out, std::int32_t(render_style_)); return S_OK;
    default: return E_FAIL;
  }
}

HRESULT NorvPopupMenu::SetNotify(IUnknown* sink) {
  // The new reference is taken before the old one is dropped, so setting the same sink again
  // cannot destroy it in between.
  if (sink != nullptr) sink->AddRef();
  sink_.reset(sink);
  return S_OK;
}

// Null cuts the chain here. A menu can be chained only after it has a sink, since ReportChoice has
// no other way to tell of a choice in a chained menu.
HRESULT NorvPopupMenu::SetNextMenu(INorvPopup* menu) {
  if (menu == nullptr) {
    next_.reset();
    return S_OK;
  }
  void* sink = nullptr;
  if (FAILED(menu->GetAttribute(kPopupAttrSink, &sink)) || sink == nullptr) return E_FAIL;
  // Chained menus share this menu's popup, which lays out and draws only menus of its own class.
  if (dynamic_cast<NorvPopupMenu*>(menu) == nullptr) return E_INVALIDARG;
  // A chain that came back to this menu would never end (and would keep itself alive).
  for (INorvPopup* link = menu; link != nullptr;) {
    // With B already chained to A, giving A to B as its next menu walks from B to A and is
    // refused.
    if (link == static_cast<INorvPopup*>(this)) return E_INVALIDARG;
    void* next = nullptr;
    if (FAILED(link->GetAttribute(kPopupAttrNextMenu, &next))) break;
    link = static_cast<INorvPopup*>(next);
  }
  menu->AddRef();
  next_.reset(menu);
  return S_OK;
}

NorvPopupMenu* NorvPopupMenu::Next(NorvPopupMenu* menu) {
  // SetNextMenu takes only menus of this class.
  return static_cast<NorvPopupMenu*>(menu->next_.get());
}

// ---- Measuring -----------------------------------------------------------------------------------

SIZE NorvPopupMenu::Measure() {
  // The first pass sets the rows' tops and bottoms and finds the widest; the right edges wait for
  // a second pass, when the check column is known too. Drawing and hit testing rely on the rects,
  // check_present_ and measured_ left here.
  long widest = 0, y = 4;
  bool check_needed = false;
  for (NorvListItem* item = items_.get(); item != nullptr; item = item->next.get()) {
    // A separator counts as 9 pixels high, which with the 4 added below makes a row of 13.
    SIZE text{0, 9};
    if (!IsSeparator(*item)) item->renderer->GetSize(&text);
    const long width = IsSeparator(*item) ? 20 : text.cx + 20;
    const long height = text.cy + 4;
    item->row = RECT{4, LONG(y), 0, LONG(y + height)};
    widest = std::max(widest, width);
    // With 16 pixel text the first row spans 4 to 24, and the next starts at 24 plus the line
    // space.
    y += height + g_look.line_space;
    // One visible mark is enough to reserve the column for the whole menu, which keeps the texts
    // aligned.
    if (check_allowed_ && item->selected != 0 && item->checkable != 0) check_needed = true;
  }
  check_present_ = check_needed;
  const long check = check_present_ ? check_.width : 0;
  for (NorvListItem* item = items_.get(); item != nullptr; item = item->next.get())
    item->row.right = LONG(4 + widest + check);
  long width = widest + 8 + check;
  // A width of 101 becomes 102; 100, 102 and 103 stay. The frame of style 1 is added after this,
  // on both sides.
  if (width % 4 == 1) ++width;
  if (render_style_ == 1) width += 2 * g_look.frame_size;
  measured_ = SIZE{LONG(width), LONG(y + 6)};
  return measured_;
}

}  // namespace ctlkit
