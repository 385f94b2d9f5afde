/*
 * Maps class identifiers to creation functions and makes objects from that map. Small wrappers
 * give each class the same signature, taking an interface identifier and an out pointer, so that
 * one table can hold them all. Most classes get a new object per request, while the input hook and
 * the caret timer go through a getter that returns a shared one. CreateObjectByClsid searches the
 * same table that class_table exposes, and turns to COM when nothing matches.
 */
#include "frame/class_table.h"

#include <array>

#include "binsrv/binsrv_ids.h"
#include "browser/browser_control.h"
#include "display/display_window_object.h"
#include "draw/draw_surface_object.h"
#include "flow/flow_layout_object.h"
#include "input/caret_timer.h"
#include "input/input_objects.h"
#include "namespace/desktop_node.h"
#include "namespace/device_tree_root.h"
#include "namespace/drive_list_node.h"
#include "picon/decoded_picon_object.h"
#include "picon/picon_store_object.h"
#include "surface/bitmap_surface_object.h"
#include "views/detail_views.h"
#include "views/picon_views.h"
#include "views/sequence_view.h"
#include "win/com.h"

namespace binsrv {

namespace {

HRESULT create_display_window(REFIID iid, void** out) { return zxr::CreateThenQuery(&DisplayWindow::Make, iid, out); }
HRESULT create_flow_layout(REFIID iid, void** out) { return zxr::CreateThenQuery(&FlowLayout::Make, iid, out); }
HRESULT create_decoded_picon(REFIID iid, void** out) { return zxr::CreateThenQuery(&DecodedPicon::Make, iid, out); }
HRESULT create_picon_store(REFIID iid, void** out) { return zxr::CreateThenQuery(&PiconStore::Make, iid, out); }
HRESULT create_draw_surface(REFIID iid, void** out) { return zxr::CreateThenQuery(&DrawSurface::Make, iid, out); }
HRESULT create_bitmap_surface(REFIID iid, void** out) { return zxr::CreateThenQuery(&BitmapSurface::Make, iid, out); }
// One object per process, handed out again while it lives.
HRESULT create_shared(IUnknown* (*get)(), REFIID iid, void** out) {
  // The getter's result carries a reference that this function owns and must give back on every
  // path past the null check.
  IUnknown* object = get();
  if (object == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = object->QueryInterface(iid, out);
  // QueryInterface has taken the caller's own reference by now, so this drops just the getter's.
  // Releasing before the query could destroy the object while it is still needed.
  object->Release();
  return hr;
}
HRESULT create_input_hook(REFIID iid, void** out) { return create_shared(&InputHook::Get, iid, out); }
HRESULT create_caret_timer(REFIID iid, void** out) { return create_shared(&CaretTimer::Get, iid, out); }
HRESULT create_picon_view_a(REFIID iid, void** out) { return zxr::CreateThenQuery(&PiconViewA::Make, iid, out); }
HRESULT create_picon_view_b(REFIID iid, void** out) { return zxr::CreateThenQuery(&PiconViewB::Make, iid, out); }
HRESULT create_file_detail_view(REFIID iid, void** out) { return zxr::CreateThenQuery(&FileDetailView::Make, iid, out); }
HRESULT create_clip_detail_view(REFIID iid, void** out) { return zxr::CreateThenQuery(&ClipDetailView::Make, iid, out); }
HRESULT create_browser_control(REFIID iid, void** out) { return zxr::CreateThenQuery(&BinBrowserControl::Make, iid, out); }
HRESULT create_sequence_view(REFIID iid, void** out) { return zxr::CreateThenQuery(&SequenceView::Make, iid, out); }

// Namespace nodes are made holding their first reference.
template <INamespaceFolder* (*make)()>
HRESULT create_node(REFIID iid, void** out) {
  // The maker is a template argument, so each instance is a plain function whose address fits a
  // table entry. The first reference is released after the query, which also destroys a new node
  // that lacks the requested interface.
  INamespaceFolder* node = make();
  if (node == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = node->QueryInterface(iid, out);
  node->Release();
  return hr;
}

// The array size must match the number of rows: a larger size would leave value-initialised
// entries at the end, and the search in CreateObjectByClsid dereferences each clsid it reaches.
// CLSID_FolderNode is served by DriveListNode.
const std::array<zxr::ClassEntry, 17> kClasses{{
    {&CLSID_DrawSurface, &create_draw_surface},
    {&CLSID_DecodedPicon, &create_decoded_picon},
    {&CLSID_DisplayWindow, &create_display_window},
    {&CLSID_BinBrowserControl, &create_browser_control},
    {&CLSID_FlowLayout, &create_flow_layout},
    {&CLSID_PiconStore, &create_picon_store},
    {&CLSID_SequenceView, &create_sequence_view},
    {&CLSID_DeviceTreeRoot, &create_node<&DeviceTreeRoot::Make>},
    {&CLSID_FolderNode, &create_node<&DriveListNode::Make>},
    {&CLSID_DesktopNode, &create_node<&DesktopNode::MakeDesktop>},
    {&CLSID_BitmapSurface, &create_bitmap_surface},
    {&CLSID_FileDetailView, &create_file_detail_view},
    {&CLSID_PiconViewB, &create_picon_view_b},
    {&CLSID_PiconViewA, &create_picon_view_a},
    {&CLSID_ClipDetailView, &create_clip_detail_view},
    {&CLSID_InputHook, &create_input_hook},
    {&CLSID_CaretTimer, &create_caret_timer},
}};

}  // namespace

// The span refers to the static table itself, so it stays valid as long as the module is loaded.
std::span<const zxr::ClassEntry> class_table() { return kClasses; }

HRESULT CreateObjectByClsid(REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Identifiers are compared by value, and the first match decides: if its creation fails, that
  // result is returned and COM is not tried.
  for (const zxr::ClassEntry& entry : kClasses) {
    if (*entry.clsid == clsid) return entry.create(iid, out);
  }
  // The calling thread must have initialised COM for this path; the table path above makes no such
  // call itself.
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, out);
}

}  // namespace binsrv
