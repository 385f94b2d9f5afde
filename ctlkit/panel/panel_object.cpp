// The panel as a COM object: making and ending it, its interfaces, adding children and finding
// them again, the excited child, and the property defaults.
#include <cstdio>
#include <cstring>
#include <new>

#include "ctlkit/classes.h"
#include "panel/norv_panel.h"
#include "win/debug.h"
#include "win/user.h"

namespace ctlkit {
namespace {

constexpr char kAlreadyInThisPanel[] = "This norv control is already in the panel!\n";
constexpr char kAlreadyInAnotherPanel[] = "This norv control is already in another panel!\n";

// A failed allocation comes back as null instead of an exception, and AddControl turns that into
// E_OUTOFMEMORY.
PanelEntry* NewEntry() { return new (std::nothrow) PanelEntry{}; }

// Atomic, so a swap through SetEntryAllocator cannot tear the pointer that AddControl loads.
// Entries it returns end up in a std::unique_ptr, so they must be deletable with plain delete.
std::atomic<NorvPanel::EntryAllocator> g_entry_allocator{&NewEntry};

}  // namespace

PanelProperties DefaultPanelProperties() {
  // Value initialisation zeroes the fields that are not set below.
  PanelProperties p{};
  p.outerMargin = 5;
  p.bevelWidth = 10;
  p.faceColour = 0xC8C8C8;
  p.renderStyle = 1;
  p.insetX = 50;
  p.insetY = 50;
  p.insetBevel = 10;
  p.insetRadius = 50;
  p.insetStyle = 1;
  p.insetColour = 0x2864A0;
  p.cutoutCount = 1;
  return p;
}

// Answers the allocator in use until now, so a caller can put it back afterwards; null brings back
// NewEntry.
NorvPanel::EntryAllocator NorvPanel::SetEntryAllocator(EntryAllocator allocator) {
  return g_entry_allocator.exchange(allocator != nullptr ? allocator : &NewEntry);
}

NorvPanel::NorvPanel(IUnknown* outer, HRESULT* hr) : ComUtilsObject(outer, hr) {
  render_engine_ = GetRenderEngine();
  cursors_ = GetCursorProvider();
  // This result is what the creator sees in hr. On failure the destructor still runs on the
  // object, which is why it tests each pointer before releasing it.
  const HRESULT made =
      CreateObjectByClass(CLSID_NorvStringTable, IID_INorvStringTable, reinterpret_cast<void**>(&strings_));
  if (hr != nullptr) *hr = made;
}

ComUtilsObject* NorvPanel::CreateObject(IUnknown* outer, HRESULT* hr) { return new (std::nothrow) NorvPanel(outer, hr); }

// Children are let go late, after the window is gone and the excited pointer is cleared, so those
// steps still find the list whole.
NorvPanel::~NorvPanel() {
  for (long look = 0; look < kMaxLooks; ++look) {
    SetLookRegion(look, nullptr);
    cutouts_[std::size_t(look)].reset();
  }
  if (render_engine_ != nullptr) ReleaseRenderEngine();
  if (cursors_ != nullptr) ReleaseCursorProvider();
  if (background_picture_ != nullptr) background_picture_->Release();
  if (background_bitmap_ != nullptr) background_bitmap_->Release();
  background_picture_ = nullptr;
  background_bitmap_ = nullptr;
  // Set before RemoveFromWindow, so whatever runs during the removal can already tell that the
  // panel is ending.
  destroying_ = true;
  if (HWND hwnd = host(); hwnd != nullptr && IsWindow(hwnd)) RemoveFromWindow();
  panel_file_.reset();
  SetComposite(nullptr);
  colour_source_.reset();
  if (popup_ != nullptr) popup_->Release();
  popup_ = nullptr;
  excited_ = nullptr;
  for (const auto& entry : children_) {
    // A control may outlive the panel through someone else's reference. Clearing its mark first
    // keeps it from pointing at a dead panel and lets AddControl of another panel accept it.
    entry->control->SetAttribute(kAttrPanel, 0);
    entry->control->Release();
  }
  children_.clear();
  if (strings_ != nullptr) strings_->Release();
}

// Both panel interface ids get the same pointer. The casts matter: each interface is a different
// base of this object, and ids not handled here go to the base class.
HRESULT NorvPanel::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_INorvPanel || iid == IID_INorvPanel2) return ComUtilsGetInterface(as_panel(), ppv);
  if (iid == IID_INorvControl) return ComUtilsGetInterface(static_cast<INorvControl*>(this), ppv);
  if (iid == IID_INorvPanelSite) return ComUtilsGetInterface(static_cast<INorvPanelSite*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

void NorvPanel::DebugDescribe(ComUtilsOutputFunction output) {
  if (output == nullptr) return;
  std::string line = "panelfilename: '";
  line += panel_file_ ? *panel_file_ : "NULL";
  line += "'";
  output(line.c_str());
}

// Compares addresses only and never calls the control, so SetFocusControl may ask about a pointer
// whose object no longer exists. The entry found still belongs to the list.
PanelEntry* NorvPanel::FindEntry(const INorvControl* control) const {
  for (const auto& entry : children_)
    if (entry->control == control) return entry.get();
  return nullptr;
}

// Works only before the panel has a window. A control that already has a panel gives S_FALSE,
// which passes SUCCEEDED, so a caller that needs to know it was added must compare with S_OK.
HRESULT NorvPanel::AddControl(INorvControl* control, long layout_flags) {
  if (host() != nullptr) return E_FAIL;
  if (control == nullptr) return E_INVALIDARG;
  INorvPanel* owner = nullptr;
  if (SUCCEEDED(control->GetAttribute(kAttrPanel, &owner)) && owner != nullptr) {
    OutputDebugStringA(owner == as_panel() ? kAlreadyInThisPanel : kAlreadyInAnotherPanel);
    return S_FALSE;
  }
  control->SetAttribute(kAttrPanel, reinterpret_cast<LONG_PTR>(as_panel()));
  // Catches a control that is in the list although its panel mark was empty; the mark just set is
  // then right and stays.
  if (FindEntry(control) != nullptr) {
    OutputDebugStringA(kAlreadyInThisPanel);
    return S_FALSE;
  }
  std::unique_ptr<PanelEntry> entry(g_entry_allocator.load()());
  bool listed = false;
  if (entry != nullptr) {
    try {
      // Making room now means the push_back below cannot throw once the control has been
      // referenced. With 3 children this asks for room for 4.
      children_.reserve(children_.size() + 1);
      listed = true;
    } catch (const std::bad_alloc&) {
    }
  }
  if (!listed) {
    // A control left marked as ours could never join a panel again.
    control->SetAttribute(kAttrPanel, 0);
    return E_OUTOFMEMORY;
  }
  entry->position.layoutFlags = std::uint32_t(layout_flags);
  char text[sizeof entry->position.name] = {};
  if (SUCCEEDED(control->GetAttribute(kAttrText, text))) {
    text[sizeof text - 1] = '\0';
    std::memcpy(entry->position.name, text, sizeof text);
  }
  // The list's own reference, given back in the destructor.
  control->AddRef();
  entry->control = control;
  children_.push_back(std::move(entry));
  control->SetRedraw(FALSE);
  return S_OK;
}

// The table is lent without an added reference, so the caller must not release it or use it beyond
// the panel's life. It is null when the constructor could not make one.
HRESULT NorvPanel::GetStringTable(INorvStringTable** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = strings_;
  return S_OK;
}

HRESULT NorvPanel::SetFocusControl(INorvControl* control) {
  // Only a child still in the list is told; a control that is not ours may be gone by now.
  if (excited_ != nullptr && excited_ != control && FindEntry(excited_) != nullptr)
    excited_->SetState(0, kStateExcited);
  // Stored without a reference, and the new control is not told anything here. Null means no child
  // is excited.
  excited_ = control;
  return S_OK;
}

// The first match in list order wins and comes back with a reference the caller must release; null
// means no match.
INorvControl* NorvPanel::FindChildByAttribute(long attribute, long value) {
  for (const auto& entry : children_) {
    std::int32_t found = -1;
    // A failed call may have written something, so the value is reset. A search for -1 therefore
    // also matches a child that cannot answer the attribute.
    if (FAILED(entry->control->GetAttribute(attribute, &found))) found = -1;
    if (found == value) {
      entry->control->AddRef();
      return entry->control;
    }
  }
  return nullptr;
}

INorvControl* NorvPanel::FindControlByCommand(long command) { return FindChildByAttribute(kAttrCommandId, command); }

INorvControl* NorvPanel::FindControlById(long id) { return FindChildByAttribute(kAttrControlId, id); }

}  // namespace ctlkit
