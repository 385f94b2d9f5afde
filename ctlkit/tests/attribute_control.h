// A control as the attributes and streams see it, for their tests: it owns a look block, the
// attribute state and a named-picture list, and counts what a change sets off. Its text
// renderer and panel are fakes that remember what they were given.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ctlkit/control_attributes.h"
#include "site_without_sequences.h"

namespace ctlkit::test {

// Lets tests run the attribute functions against a host without a real window, renderer or panel.
// AttributeControl passes itself to those functions, which reach the look, the state and the fakes
// through its overrides, and each effect becomes a counter or a list entry that a test can read.
// The fakes' AddRef and Release answer 1 and delete nothing, so the test owns the objects and must
// keep them alive as long as anything points to them.
class RecordingRenderer final : public INorvTextRenderer {
 public:
  HRESULT QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT Reserved3(long) override { return E_NOTIMPL; }
  HRESULT SetText(const char* value) override {
    // A null text is kept as "(null)", because a std::string must not be built from a null pointer
    // and a test can then tell it from an empty text.
    texts.emplace_back(value != nullptr ? value : "(null)");
    return S_OK;
  }
  HRESULT SetFont(const char* face_value, long size_value, long style_value) override {
    // The counter covers all calls, while the face, size and style below are those of the last
    // one.
    ++fonts;
    // The characters are copied, so they outlast the caller's buffer; the pointer must not be
    // null.
    face = face_value;
    size = size_value;
    style = style_value;
    return S_OK;
  }
  // These answer E_NOTIMPL and leave their outputs unset, so code that measures or draws gets
  // nothing from this fake.
  HRESULT Reserved6(long, long) override { return E_NOTIMPL; }
  HRESULT Reserved7(long) override { return E_NOTIMPL; }
  HRESULT GetSize(SIZE*) override { return E_NOTIMPL; }
  HRESULT MeasureText(long, long, SIZE*) override { return E_NOTIMPL; }
  HRESULT Render() override { return E_NOTIMPL; }
  HRESULT SetColor(COLORREF) override { return E_NOTIMPL; }
  HRESULT SetAlpha(unsigned long) override { return E_NOTIMPL; }
  HRESULT DrawToDC(HDC, long, long) override { return E_NOTIMPL; }
  HRESULT Reserved14(long, long, long) override { return E_NOTIMPL; }
  HRESULT DrawToDib(BITMAPINFO*, void*, long, long) override { return E_NOTIMPL; }
  HRESULT FreeRender() override { return E_NOTIMPL; }
  HRESULT GetText(long*, char*, long) override { return E_NOTIMPL; }

  std::vector<std::string> texts;
  int fonts = 0;
  std::string face;
  long size = 0;
  long style = 0;
};

// A panel's picture store that counts uses per name; it lives on the test's stack.
class CountingPanel final : public ctlkit::test::SiteWithoutSequences {
 public:
  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    // The pointer is handed out without an AddRef, which is harmless here because the count is
    // fixed.
    if (iid == IID_INorvPanelSite || iid == IID_IUnknown) {
      *ppv = static_cast<INorvPanelSite*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // Both outputs are left as they were, so a caller has to go by the result.
  HRESULT GetPicture(const char*, IPixvertImage**, INorvBitmap**) override { return E_FAIL; }
  HRESULT AddRefPicture(const char* name) override {
    ++uses[name];
    return S_OK;
  }
  HRESULT ReleasePicture(const char* name) override {
    // An unmatched release fails and does not take the count to -1. Looking up an unknown name
    // adds it with 0, so tests should compare counts and not the map's size.
    if (uses[name] == 0) return E_FAIL;
    --uses[name];
    return S_OK;
  }
  HRESULT ReloadPicture(const char*) override { return S_OK; }

  std::map<std::string, int> uses;
};

class AttributeControl final : public ControlAttributeHost {
 public:
  LookBlock& look() override { return look_; }
  ControlAttributeState& attribute_state() override { return state_; }
  PictureList& named_pictures() override { return pictures_; }
  bool HasWindow() override { return has_window; }
  void Repaint() override { ++repaints; }
  void RecalcLayout() override { ++layouts; }
  void ApplyWindowShape() override { ++shapes; }
  void ReapplyHandleSize(SIZE size) override { handle_sizes.push_back(size); }
  INorvTextRenderer* text_renderer() override { return &renderer; }
  // Null until a test sets it; the table is borrowed and not released here.
  INorvStringTable* panel_strings() override { return strings; }

  HRESULT Set(long id, LONG_PTR value) { return SetControlAttribute(*this, id, value); }
  HRESULT Set(long id, const void* value) { return Set(id, reinterpret_cast<LONG_PTR>(value)); }
  // Passes the fields themselves, because look() and attribute_state() are not const and this
  // method is.
  HRESULT Get(long id, void* out) const { return GetControlAttribute(look_, state_, id, out); }
  // One number for all effects: two repaints, one layout and one font change give 4. An unchanged
  // sum shows that a call set off none of them; changes to the named pictures are not part of it.
  int Effects() const { return repaints + layouts + shapes + int(handle_sizes.size()) + renderer.fonts + int(renderer.texts.size()); }

  LookBlock look_ = LookDefaults();
  ControlAttributeState state_;
  PictureList pictures_;
  RecordingRenderer renderer;
  INorvStringTable* strings = nullptr;
  bool has_window = false;
  int repaints = 0;
  int layouts = 0;
  int shapes = 0;
  std::vector<SIZE> handle_sizes;
};

}  // namespace ctlkit::test
