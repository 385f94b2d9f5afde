// NorvControl: the base of every control. It owns the control's child window and turns its
// messages into the control's own operations and the host's events, keeps the look settings,
// text, named pictures, state bits and window shape, and composes the control's face over
// whatever lies behind its (transparent) window. Control classes supply the face (Render), the
// preferred size and the window's creation.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "ctlkit/control.h"
#include "ctlkit/control_attributes.h"
#include "ctlkit/look_block.h"
#include "ctlkit/look_config.h"
#include "ctlkit/picture_list.h"
#include "ctlkit/text_renderer.h"
#include "win/user_constants.h"
#include "foundation/comutils.h"
#include "foundation/dib.h"
#include "pixvert/image.h"

namespace ctlkit {

class FaceCache;
struct FaceKey;

// Registers and unregisters the window class every control's window has (the control classes'
// start-up and shut-down do this). The button registers it first; the list box's narrower style
// is used only when it starts without the button.
inline constexpr UINT kControlClassStyle = CS_PARENTDC | CS_NOCLOSE | CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW;
inline constexpr UINT kListBoxClassStyle = CS_PARENTDC | CS_NOCLOSE;
BOOL RegisterControlWindowClass(HINSTANCE instance, UINT style = kControlClassStyle);
void UnregisterControlWindowClass(HINSTANCE instance);
LRESULT CALLBACK ControlWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Blends a 32-bit picture with alpha (blue, green, red, alpha; rows bottom-up) into a 24-bit
// target at (x, y) with a global alpha 0..255. 4: the picture is not 32-bit with alpha; 5: the
// target is not 24-bit; 0 otherwise.
long DrawPictureState(const SNorvBitMap* picture, Dib* target, long x, long y, long alpha);
// The mouse position of a message, each half sign-extended.
void SplitPointParam(POINT* out, LPARAM lparam);

class NorvControl : public ComUtilsObject,
                    public INorvControl,
                    public INorvControlPictures,
                    public IDropTarget {
 public:
  NorvControl(IUnknown* outer, HRESULT* hr);
  ~NorvControl() override;

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  void DebugDescribe(ComUtilsOutputFunction output) override;
  COMUTILS_FORWARD_IUNKNOWN

  // ---- Operations the control classes supply or refine --------------------------------------
  virtual HRESULT Render(Dib* target, const RECT* area, const POINT* offset) = 0;
  virtual LRESULT OnPaint(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  virtual LRESULT OnLButtonDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  // The control classes' own dropped-file handling; the library never calls it.
  virtual LRESULT OnDropFiles(HDROP drop, LPARAM reserved);
  virtual LRESULT OnTimer(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  virtual LRESULT OnLButtonUp(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  virtual LRESULT OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  virtual LRESULT OnRButtonDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  virtual LRESULT OnRButtonUp(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  virtual LRESULT OnDefault(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  virtual LRESULT OnSetFocus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  virtual LRESULT OnKillFocus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  virtual LRESULT OnChar(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  virtual LRESULT OnKeyDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  virtual LRESULT OnKeyUp(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  virtual LRESULT OnCaptureChanged(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  // 0 when the window was resized (and laid out again through the resize), 1 when the size held.
  virtual long RecalcLayout();
  virtual HRESULT GetPreferredSize(SIZE* out) = 0;
  virtual HRESULT ResizeWindow(const SIZE* size);
  // Whether the mouse cursor is over the control: `point` is the mouse position in client
  // coordinates, for control classes that test parts of their face; the base tests the cursor
  // against the window's shape and does not use it.
  virtual BOOL HitTest(POINT point);
  virtual HRESULT GetMinimumSize(SIZE* out);
  virtual HRESULT OnLinkedChange(NorvLinkRecord* record, long cookie) = 0;

  // ---- INorvControl ---------------------------------------------------------------------------
  HRESULT SetLink(INorvControl* other, long cookie) override;
  HRESULT SetAttribute(long id, LONG_PTR value) override;
  HRESULT GetAttribute(long id, void* out) override;
  HRESULT Save(IStorage* storage) override;
  HRESULT Load(IStorage* storage) override;
  HRESULT SetRedraw(BOOL on) override;
  HRESULT GetSize(long kind, SIZE* out) override;
  HRESULT SetSize(long kind, const SIZE* size) override;
  HRESULT GetPosition(POINT* out) override;
  HRESULT SetPosition(const POINT* position) override;
  HRESULT GetRect(RECT* out) override;
  HRESULT SetNotify(IUnknown* sink) override;
  DWORD GetState() override { return state_; }
  HRESULT SetState(DWORD bits, DWORD mask) override;
  long GetInt() override { return 0; }
  HRESULT SetInt(long) override { return E_NOTIMPL; }
  HRESULT GetDouble(double*) override { return E_NOTIMPL; }
  HRESULT SetDouble(double) override { return E_NOTIMPL; }
  HRESULT GetText(char*, long) override { return E_NOTIMPL; }
  HRESULT SetText(const char*) override { return E_NOTIMPL; }
  long GetType() override { return type_; }
  HRESULT Invalidate(const RECT* area, BOOL update_now) override;
  HRESULT DestroyWindow() override;
  HRESULT SetPictures(DWORD flags, long count, IUnknown** pictures) override;
  HRESULT Paint(BITMAPINFO* info, void* bits, const RECT* area, const POINT* offset) override;

  // ---- INorvControlPictures -------------------------------------------------------------------
  HRESULT ReloadPictures(long kind, const char* name) override;

  // ---- IDropTarget ----------------------------------------------------------------------------
  HRESULT DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;
  HRESULT DragOver(DWORD key_state, POINTL point, DWORD* effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;

  // ---- For the control classes and the attribute table ----------------------------------------
  // Tells the linked control about a change; `chain` is the record this control received, or
  // null for a change of its own.
  void NotifyLinked(NorvLinkRecord* chain);
  void ApplyWindowRegion();
  // E_POINTER for a missing array or entry, E_INVALIDARG for pictures of no size, of another
  // format than 32-bit with alpha or code 1, or of sizes that differ from the first.
  static HRESULT CheckPictures(long count, IUnknown** pictures);
  HRESULT ContentMinimumSize(SIZE* out);
  // The size of the named picture of that kind (a compact picture's or a picture object's);
  // false when the panel's picture site has none.
  bool NamedPictureSize(std::int32_t kind, SIZE* out);

  // What the face is drawn from besides the pixels under it, as it stands now.
  FaceKey CurrentFaceKey() const;
  // Counts the changes the face shows: the control's invalidations and its parts' changes.
  std::uint64_t FaceChanges() const { return face_generation_.load(std::memory_order_relaxed) + PartChanges(); }
  // The host's paint has shown `area` of the control (control coordinates): its own window need
  // not paint it, unless the host clips its children and so never draws there.
  void ShownByHost(const RECT* area);

  HWND window() const { return hwnd_.load(); }
  LookBlock& look() { return look_; }
  const LookBlock& look() const { return look_; }
  INorvTextRenderer* text_renderer() const { return text_renderer_; }
  PictureList& pictures() { return pictures_; }
  // The owning panel (attribute 23), or null.
  INorvPanel* panel() const { return static_cast<INorvPanel*>(attributes_.panel); }
  // The values the attributes keep besides the look block: panel, ids, flags, window shape.
  ControlAttributeState& attribute_state() { return attributes_; }
  const ControlAttributeState& attribute_state() const { return attributes_; }

  SIZE content_size() const { return content_size_; }
  POINT area_offset() const { return area_offset_; }
  POINT content_offset() const { return content_offset_; }
  SIZE size() const { return size_; }

 protected:
  // For the control classes' CreateWindow: the window, with one reference for it.
  HWND CreateControlWindow(HWND parent, long x, long y, DWORD style, const char* name = "");
  void set_type(long type) { type_ = type; }
  // Control classes that size their window themselves keep the size they gave it here.
  void set_current_size(SIZE size) { size_ = size; }
  void set_content_offset(POINT offset) { content_offset_ = offset; }
  // The host's sink, without a reference; null when there is none.
  INorvNotify* notify() const { return notify_; }
  INorvRenderEngine* render_engine() const { return render_engine_; }
  void SetControlCursor();
  // The pointer came over the control: the panel hears that this is its excited control, the
  // excited bit is set, the excitement timer starts with `period` and the control repaints.
  void BeginExcitement(HWND hwnd, UINT period);
  // The cursor provider's cursor `kind`, else the standard cursor `fallback`.
  HCURSOR ProviderCursor(LONG kind, LPCSTR fallback) const;
  // Counts the changes of the controls a class draws as parts of its own face (a list's scroll
  // bar), which ask for their own repaint rather than the face's; never smaller than before.
  virtual std::uint64_t PartChanges() const { return 0; }
  // The value controls' text, or their content picture painted as a mask, in the text colour of
  // the state at `origin` + the content position.
  void RenderTextOrMask(Dib* target, POINT origin);
  // Sends the message to the first window below this one, in z order, whose rectangle holds the
  // message's point (converted to that window's client coordinates) and answers its result;
  // `usable_only` skips disabled and hidden windows. DefWindowProc without such a window.
  LRESULT PassToWindowBelow(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, bool usable_only);

  IUnknown** base_pictures_ = nullptr;
  SIZE minimum_size_{10, 10};
  // The state bits; the control classes own 0x1, 0x2 and 0x4 and set them here directly.
  DWORD state_ = 0;

 private:
  friend LRESULT CALLBACK ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
  LRESULT Dispatch(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void OnDestroyMessage();
  LRESULT PassToParent(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void OnExcitementTick();
  bool FetchContentSize();
  void PlaceContent();
  void PaintInPanel(HWND hwnd, const RECT& update);
  // Draws the face into a picture, putting back the kept face when nothing it is drawn from has
  // changed since it was drawn whole at the same place.
  void PaintFace(Dib& target, const RECT* area, const POINT* offset);
  void PaintOverBackground(HWND hwnd, const RECT& update);
  bool BackgroundStillValid(HWND hwnd, const RECT& update) const;
  void CaptureBackground(HWND hwnd, const RECT& update);
  HRESULT DropPictureFile(INorvPictureFile* file, IDataObject* data, DWORD* effect);

  LookBlock look_;
  ControlAttributeState attributes_;
  PictureList pictures_;
  std::atomic<HWND> hwnd_{nullptr};
  BOOL redraw_ = TRUE;
  long type_ = 0;
  HRGN pending_ = nullptr;
  SIZE size_{10, 10};
  POINT area_offset_{0, 0};
  POINT content_offset_{0, 0};
  INorvControl* linked_ = nullptr;
  long link_cookie_ = 0;
  INorvNotify* notify_ = nullptr;
  SIZE content_size_{0, 0};
  std::unique_ptr<Dib> background_;
  BOOL background_valid_ = FALSE;
  std::unique_ptr<FaceCache> face_cache_;
  // Counts the control's invalidations: every change its face shows asks for a repaint.
  std::atomic<std::uint64_t> face_generation_{0};
  BOOL painting_ = FALSE;
  // Set while an invalidation updates the panel's window at once.
  BOOL updating_parent_ = FALSE;
  INorvTextRenderer* text_renderer_ = nullptr;
  // Set while the destructor destroys the window, so WM_DESTROY keeps the window's reference.
  std::atomic<bool> destroying_{false};

  // The control as the attribute table and the streams reach it.
  class AttributeLink final : public ControlAttributeHost {
   public:
    explicit AttributeLink(NorvControl& control) : control_(control) {}
    LookBlock& look() override { return control_.look_; }
    ControlAttributeState& attribute_state() override { return control_.attributes_; }
    PictureList& named_pictures() override { return control_.pictures_; }
    bool HasWindow() override { return control_.window() != nullptr; }
    void Repaint() override { control_.Invalidate(nullptr, FALSE); }
    void RecalcLayout() override { control_.RecalcLayout(); }
    void ApplyWindowShape() override { control_.ApplyWindowRegion(); }
    void ReapplyHandleSize(SIZE size) override { control_.SetSize(kSizeHandle, &size); }
    INorvTextRenderer* text_renderer() override { return control_.text_renderer_; }
    INorvStringTable* panel_strings() override;

   private:
    NorvControl& control_;
  };
  AttributeLink attribute_link_{*this};
  INorvRenderEngine* render_engine_ = nullptr;
  INorvCursors* cursors_ = nullptr;
};

}  // namespace ctlkit
