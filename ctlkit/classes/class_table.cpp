// The class table and the module's class entries made from it.
#include "ctlkit/classes.h"

#include <deque>

#include "button/norv_button.h"
#include "colour/norv_color_selection.h"
#include "ctlkit/bitmap.h"
#include "ctlkit/control.h"
#include "ctlkit/glow.h"
#include "ctlkit/height_map.h"
#include "ctlkit/region.h"
#include "ctlkit/render_engine.h"
#include "ctlkit/string_table.h"
#include "ctlkit/text_renderer.h"
#include "ctlkit/xeng.h"
#include "edit/norv_digit_box.h"
#include "edit/norv_edit_string_box.h"
#include "edit/norv_edit_text.h"
#include "knob/norv_sequence_scroll_bar.h"
#include "label/norv_label.h"
#include "lists/norv_list_box.h"
#include "lists/norv_popup_list_box.h"
#include "lists/norv_popup_menu.h"
#include "message_box/norv_message_dialog.h"
#include "panel/norv_panel.h"
#include "panel/norv_properties_panel.h"
#include "scrollbar/norv_data_scroll_bar.h"
#include "scrollbar/norv_scroom_bar.h"
#include "slider/norv_slider.h"
#include "stringbox/norv_number_box.h"
#include "stringbox/norv_old_string_box.h"
#include "stringbox/norv_string_box.h"
#include "stringbox/norv_string_box2.h"
#include "timecode/norv_time_code_box.h"
#include "win/com.h"

namespace ctlkit {
namespace {

// Start-up runs in this order: the look classes before the classes that draw with them; the
// popup menu's start reads the popup keys, the list items' font among them, before any list is
// made; the button's start registers the controls' window class and reads the look defaults, which the
// message box's start and every later control class use.
constexpr LibraryClass kClasses[] = {
    {"NorvRenderEngine", &CLSID_NorvRenderEngine, nullptr, NorvRenderEngine::CreateObject, NorvRenderEngine::ClassInit},
    {"NorvXEng", &CLSID_NorvXEng, nullptr, NorvXEng::CreateObject, NorvXEng::ClassInit},
    {"NorvHeightMap", &CLSID_NorvHeightMap, nullptr, NorvHeightMap::CreateObject, nullptr},
    {"NorvTextRenderer", &CLSID_NorvTextRenderer, nullptr, NorvTextRenderer::CreateObject, NorvTextRenderer::ClassInit},
    {"NorvGlow", &CLSID_NorvGlow, nullptr, NorvGlow::CreateObject, nullptr},
    {"NorvBitmap", &CLSID_NorvBitmap, nullptr, NorvBitmap::CreateObject, nullptr},
    {"NorvRegion", &CLSID_NorvRegion, nullptr, NorvRegion::CreateObject, nullptr},
    {"NorvStringTable", &CLSID_NorvStringTable, nullptr, NorvStringTable::CreateObject, nullptr},
    {"NorvPopupMenu", &CLSID_NorvPopupMenu, &CLSID_OlderNorvPopupMenu, NorvPopupMenu::CreateObject,
     NorvPopupMenu::ClassInit},
    {"NorvPopupListBox", &CLSID_NorvPopupListBox, &CLSID_OlderNorvPopupListBox, NorvPopupListBox::CreateObject,
     NorvPopupListBox::ClassInit},
    {"NorvButton", &CLSID_NorvButton, &CLSID_OlderNorvButton, NorvButton::CreateObject, NorvButton::RegisterClass},
    {"NorvLabel", &CLSID_NorvLabel, &CLSID_OlderNorvLabel, NorvLabel::CreateObject, nullptr},
    {"NorvSequenceScrollBar", &CLSID_NorvSequenceScrollBar, &CLSID_OlderNorvSequenceScrollBar,
     NorvSequenceScrollBar::CreateObject, nullptr},
    {"NorvSlider", &CLSID_NorvSlider, &CLSID_OlderNorvSlider, NorvSlider::CreateObject, nullptr},
    {"NorvListBox", &CLSID_NorvListBox, &CLSID_OlderNorvListBox, NorvListBox::CreateObject, NorvListBox::ClassInit},
    {"NorvDataScrollBar", &CLSID_NorvDataScrollBar, &CLSID_OlderNorvDataScrollBar, NorvDataScrollBar::CreateObject,
     nullptr},
    {"NorvScroomBar", &CLSID_NorvScroomBar, &CLSID_OlderNorvScroomBar, NorvScroomBar::CreateObject, nullptr},
    {"NorvStringBox", &CLSID_NorvStringBox, &CLSID_OlderNorvStringBox, NorvStringBox::CreateObject,
     NorvStringBox::ClassInit},
    {"NorvOldStringBox", &CLSID_NorvOldStringBox, &CLSID_OlderNorvOldStringBox, NorvOldStringBox::CreateObject,
     NorvOldStringBox::ClassInit},
    {"NorvStringBox2", &CLSID_NorvStringBox2, &CLSID_OlderNorvStringBox2, NorvStringBox2::CreateObject, nullptr},
    {"NorvNumberBox", &CLSID_NorvNumberBox, &CLSID_OlderNorvNumberBox, NorvNumberBox::CreateObject, nullptr},
    {"NorvEditText", &CLSID_NorvEditText, &CLSID_OlderNorvEditText, NorvEditText::CreateObject, NorvEditText::ClassInit},
    {"NorvEditStringBox", &CLSID_NorvEditStringBox, &CLSID_OlderNorvEditStringBox, NorvEditStringBox::CreateObject,
     nullptr},
    {"NorvTimeCodeBox", &CLSID_NorvTimeCodeBox, &CLSID_OlderNorvTimeCodeBox, NorvTimeCodeBox::CreateObject, nullptr},
    {"NorvDigitBox", &CLSID_NorvDigitBox, &CLSID_OlderNorvDigitBox, NorvDigitBox::CreateObject, nullptr},
    {"NorvPanel", &CLSID_NorvPanel, &CLSID_OlderNorvPanel, NorvPanel::CreateObject, NorvPanel::ClassInit},
    {"NorvPropertiesPanel", &CLSID_NorvPropertiesPanel, &CLSID_OlderNorvPropertiesPanel,
     NorvPropertiesPanel::CreateObject, nullptr},
    {"NorvColorSelection", &CLSID_NorvColorSelection, &CLSID_OlderNorvColorSelection, NorvColorSelection::CreateObject,
     nullptr},
    {"NorvMessageDialog", &CLSID_NorvMessageDialog, &CLSID_OlderNorvMessageDialog, NorvMessageDialog::CreateObject,
     NorvMessageDialog::ClassInit},
};

// Built while the module loads. Each entry goes to the head of the module's class list, so they
// are made last row first and the list walks in table order.
struct ClassEntries {
  // A deque leaves its existing elements where they are when one is added at the end. A list
  // linked through the entries needs that; a vector could move them as it grows.
  std::deque<ComUtilsClassEntry> entries;
  ClassEntries() {
    // The message dialog's entry is made first and the render engine's last, which puts the engine
    // at the head of the list. The table is a compile-time constant, so it is ready whenever this
    // constructor runs. Only the current class id goes into an entry; the older one is known to
    // FindLibraryClass alone.
    for (auto row = std::rbegin(kClasses); row != std::rend(kClasses); ++row)
      entries.emplace_back(row->clsid, row->create, row->class_init, nullptr);
  }
};
// A global, so the entries are made before any code calls into the module and stay until it
// unloads. Adding a class takes a new row in the table, placed after the rows whose start it
// depends on.
ClassEntries g_entries;

}  // namespace

// The span views the static table itself, in start-up order. It stays valid as long as the module
// is loaded, and the caller frees nothing.
std::span<const LibraryClass> LibraryClasses() { return kClasses; }

// Compares the text exactly, including case: "NorvButton" finds its row, "norvbutton" gives null.
// The view need not end in a zero byte. The returned row belongs to the table.
const LibraryClass* FindLibraryClass(std::string_view name) {
  for (const LibraryClass& row : kClasses)
    if (name == row.name) return &row;
  return nullptr;
}

// Either id leads to the same row: CLSID_NorvButton and CLSID_OlderNorvButton both give the
// button's. Code that needs the current id can take it from the row found. Rows without an older
// id hold null there, which is tested before it is read; the current id is read untested, so each
// row must have one.
const LibraryClass* FindLibraryClass(REFCLSID clsid) {
  for (const LibraryClass& row : kClasses)
    if (*row.clsid == clsid || (row.older_clsid != nullptr && *row.older_clsid == clsid)) return &row;
  return nullptr;
}

// Makes an object from this module's own class entries if the id is among them, and otherwise asks
// COM. On success the caller owns one reference through out and has to release it.
HRESULT CreateObjectByClass(REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (ComUtilsClassEntry* entry = ComUtilsFindClass(clsid)) {
    // Starts as a success because a creator may write it only on failure, as
    // NorvButton::CreateObject does when memory runs out.
    HRESULT hr = S_OK;
    // The null outer means the object is made on its own and not as part of an aggregate.
    ComUtilsObject* object = entry->CreateObject(nullptr, &hr);
    // A creator can return null without setting an error. Passing on S_OK would then tell the
    // caller that out holds an object, so E_OUTOFMEMORY takes its place.
    if (object == nullptr) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    if (FAILED(hr)) {
      // A constructor can't return an error, so a half-built object comes back with a failed hr;
      // the colour chooser does this when its sink can't be allocated. Nobody else holds the
      // object yet, so it is deleted here.
      delete object;
      return hr;
    }
    // The query takes the caller's reference. If the interface is unknown no reference was handed
    // out, so the object is deleted directly instead of being released.
    hr = object->NonDelegatingQueryInterface(iid, out);
    if (FAILED(hr)) delete object;
    return hr;
  }
  // Covers classes outside this module. It looks only for in-process servers, and the calling
  // thread must have initialised COM; the local path above makes no COM call of its own to find
  // the class.
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, out);
}

}  // namespace ctlkit
