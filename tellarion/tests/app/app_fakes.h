// Recording stand-ins for what the authoring program drives: the main display, the picon cache,
// the bin browser and the two strips. Each writes what it is asked into one shared log, so that
// a test reads the order of calls (and of releases) across them.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "program/app_parts.h"
#include "rvx/ipicon_cache.h"
#include "zxr/iwmx.h"

namespace tellarion::app::test {

// Fakes that turn calls into lines of text in a CallLog, so that a test can compare one ordered
// list across several objects. A fake is built with a pointer to the log, which it doesn't own and
// writes to even while it is being released or destroyed, so the log must outlive it. Results come
// from constructor arguments, public fields the test sets, or fixed values; many methods answer
// without logging, so a missing line doesn't prove that no call was made. The log's mutex lets
// threads add lines while the test reads a copy.
class CallLog {
 public:
  void Add(const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Gives the edges in the order left, top, right, bottom, not a width and height: a rectangle from
// 10,20 to 90,80 reads "10,20,90,80". A null pointer reads "null", so the log tells it from an
// empty rectangle.
inline std::string Rect(const RECT* r) {
  if (r == nullptr) return "null";
  return std::to_string(r->left) + "," + std::to_string(r->top) + "," + std::to_string(r->right) + "," +
         std::to_string(r->bottom);
}

// A COM object counted by its holders; its last release is logged as "release <name>".
template <typename Interface>
class Counted : public Interface {
 public:
  Counted(CallLog* log, std::string name) : log_(log), name_(std::move(name)) {}
  virtual ~Counted() = default;
  // No interface is handed out, not even IUnknown, so a fake can be used only through the pointer
  // the test passes on.
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    // The count is copied because the members are gone after "delete this". For the same reason
    // the line is logged first, and the object must come from new.
    const ULONG left = --references_;
    if (left == 0) {
      log_->Add("release " + name_);
      delete this;
    }
    return left;
  }

 protected:
  CallLog* log_;
  std::string name_;

 private:
  // The creator holds the first reference. The release line appears only once that one and each
  // AddRef have been given back.
  ULONG references_ = 1;
};

class FakeDisplay final : public Counted<IWMX> {
 public:
  // The result given here is what Initialize returns, so a test can make the display fail at
  // start-up; the call is logged either way.
  FakeDisplay(CallLog* log, std::string name, HRESULT initialize_result = S_OK)
      : Counted(log, std::move(name)), initialize_result_(initialize_result) {}
  // The name goes in front of the call, which keeps two displays apart in one log.
  void Note(const std::string& call) { log_->Add(name_ + "." + call); }

  HRESULT Initialize(HWND, DWORD flags, RECT*, LONG, LONG width, LONG height) override {
    Note("Initialize(" + std::to_string(flags) + "," + std::to_string(width) + "," + std::to_string(height) + ")");
    return initialize_result_;
  }
  HRESULT SetFullScreen(DWORD, LONG, LONG, LONG) override { return S_OK; }
  HRESULT UpdateWindowOrigin() override { return S_OK; }
  HRESULT UpdateClientRect() override { return S_OK; }
  // The comma operator logs first and then yields S_OK as the value returned; the other one-line
  // overrides that log work the same way.
  HRESULT InvalidateRect(const RECT* r) override { return Note("InvalidateRect(" + Rect(r) + ")"), S_OK; }
  HRESULT InvalidateWindowRect(const RECT* r) override {
    return Note("InvalidateWindowRect(" + Rect(r) + ")"), S_OK;
  }
  HRESULT Compose() override { return Note("Compose"), S_OK; }
  HRESULT Present() override { return Note("Present"), S_OK; }
  // Reports that no sprite lies under the point and leaves the outputs unwritten, so a caller must
  // check the result before reading them.
  HRESULT SpriteFromPoint(LONG*, WmxSprite**, LONG, LONG) override { return E_FAIL; }
  HRESULT Unsupported12(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) override { return E_NOTIMPL; }
  HRESULT Unsupported13(LONG_PTR) override { return E_NOTIMPL; }
  HRESULT SetLayerScroll(LONG, LONG, LONG) override { return S_OK; }
  HRESULT SetLayerRect(LONG layer, const RECT* r) override {
    return Note("SetLayerRect(" + std::to_string(layer) + ":" + Rect(r) + ")"), S_OK;
  }
  // The handle is the address of a one-byte block that holds the layer number, not a real sprite.
  // InvalidateSprite reads that byte back: a sprite made on layer 2 is later logged as
  // "InvalidateSprite(2)". Two sprites on one layer therefore look alike in the log, and the layer
  // must fit in a char.
  HRESULT CreateSprite(WmxSprite** sprite, LONG layer, LONG x, LONG y, LONG w, LONG h, float, float, LONG, BYTE*,
                       LONG stride, DWORD) override {
    Note("CreateSprite(" + std::to_string(layer) + ":" + std::to_string(x) + "," + std::to_string(y) + "," +
         std::to_string(w) + "," + std::to_string(h) + "," + std::to_string(stride) + ")");
    sprites_.push_back(std::make_unique<char>(char(layer)));
    *sprite = reinterpret_cast<WmxSprite*>(sprites_.back().get());
    return S_OK;
  }
  // The byte behind the handle stays allocated until the display itself goes, so a deleted
  // sprite's handle can still be read by InvalidateSprite.
  HRESULT DeleteSprite(WmxSprite*) override { return S_OK; }
  // Accepts only handles made by CreateSprite, since it reads the memory behind them; null would
  // be dereferenced.
  HRESULT InvalidateSprite(WmxSprite* s) override {
    return Note("InvalidateSprite(" + std::to_string(int(*reinterpret_cast<char*>(s))) + ")"), S_OK;
  }
  HRESULT MoveSpriteToFront(WmxSprite*) override { return S_OK; }
  HRESULT MoveSpriteToBack(WmxSprite*) override { return S_OK; }
  HRESULT MoveSpriteBackward(WmxSprite*) override { return S_OK; }
  HRESULT MoveSpriteForward(WmxSprite*) override { return S_OK; }
  HRESULT SetSpriteBits(WmxSprite*, LONG, BYTE*, LONG) override { return S_OK; }
  HRESULT SetSpriteSize(WmxSprite*, LONG, LONG) override { return S_OK; }
  HRESULT SetSpriteScale(WmxSprite*, float, float) override { return S_OK; }
  HRESULT SetSpritePosition(WmxSprite*, LONG, LONG) override { return S_OK; }
  HRESULT GetSpriteInfo(WmxSprite*, WmxSpriteInfo*) override { return E_NOTIMPL; }
  // Logs the bits alone, so the line doesn't tell which sprite was meant.
  HRESULT SetSpriteFlags(WmxSprite*, DWORD bits) override {
    return Note("SetSpriteFlags(" + std::to_string(bits) + ")"), S_OK;
  }
  HRESULT ClearSpriteFlags(WmxSprite*, DWORD) override { return S_OK; }
  HRESULT SetSpriteData(WmxSprite*, DWORD) override { return S_OK; }
  HRESULT GetSpriteData(WmxSprite*, DWORD*) override { return E_NOTIMPL; }
  HRESULT SetDisplayRect(const RECT*) override { return S_OK; }
  HRESULT GetSpriteInfoEx(WmxSprite*, WmxSpriteInfoEx*) override { return E_NOTIMPL; }
  HRESULT CreateSpriteArea(WmxSprite**, LONG, LONG, LONG, LONG, LONG, DWORD) override { return E_NOTIMPL; }
  HRESULT SetSpriteSource(WmxSprite*, const ZxrSurface*) override { return S_OK; }
  HRESULT CreateDisplayPalette(LONG_PTR) override { return E_NOTIMPL; }
  HRESULT SpriteFromPointInLayer(LONG, LONG, LONG, WmxSprite**) override { return E_FAIL; }
  HRESULT ClearComposeList() override { return S_OK; }
  HRESULT ClearDirty() override { return S_OK; }
  HRESULT Refresh() override { return S_OK; }
  HRESULT InvalidateRectThunk(LONG_PTR, const RECT*) override { return S_OK; }
  HRESULT InvalidateWindowRectThunk(LONG_PTR, const RECT*) override { return S_OK; }
  HRESULT SetSpritePositionF(WmxSprite*, float, float) override { return S_OK; }
  HRESULT ScrollLayer(LONG, LONG, LONG) override { return S_OK; }
  HRESULT OffsetLayer(LONG, LONG, LONG) override { return S_OK; }
  HRESULT GetLayerOrigin(LONG, LONG*, LONG*) override { return E_NOTIMPL; }

 private:
  HRESULT initialize_result_;
  // Held by unique_ptr so that the bytes keep their addresses when the vector grows; the handles
  // given out point at them.
  std::vector<std::unique_ptr<char>> sprites_;
};

class FakePiconCache final : public Counted<IPiconCache> {
 public:
  FakePiconCache(CallLog* log, HRESULT init_result) : Counted(log, "picon cache"), init_result_(init_result) {}
  HRESULT Init() override { return log_->Add("picon cache.Init"), init_result_; }
  HRESULT NotSupportedA(DWORD) override { return E_NOTIMPL; }
  HRESULT NotSupportedB(DWORD, DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT OpenCache(const char*, LONG, LONG) override { return S_OK; }
  HRESULT GetPicon(const char*, DWORD, ZxrSurface*, DWORD, DWORD) override {
    // The hook runs inside the call, on the caller's thread, so a test can act in the middle of a
    // series of requests. It is tested first because calling an empty std::function throws.
    if (on_get_picon) on_get_picon();
    return E_FAIL;
  }
  // Called on every picon asked for (none found).
  std::function<void()> on_get_picon;
  HRESULT NotSupportedC(DWORD) override { return E_NOTIMPL; }
  HRESULT CloseCache() override { return S_OK; }

 private:
  HRESULT init_result_;
};

class FakeBin final : public BinBrowserPort {
 public:
  explicit FakeBin(CallLog* log) : log_(log) {}
  // This object has no reference count: the line, worded like those of Counted, marks its
  // destruction.
  ~FakeBin() override { log_->Add("release bin browser"); }
  void InvalidateRect(const RECT& r) override { log_->Add("bin.InvalidateRect(" + Rect(&r) + ")"); }
  void InvalidateWindowRect(const RECT& r) override { log_->Add("bin.InvalidateWindowRect(" + Rect(&r) + ")"); }
  void Compose() override { log_->Add("bin.Compose"); }
  void Present() override { log_->Add("bin.Present"); }
  void HandleKey(int key, int kind) override {
    log_->Add("bin.HandleKey(" + std::to_string(key) + "," + std::to_string(kind) + ")");
  }
  void HandleMessage(int x, int y, int message) override {
    log_->Add("bin.HandleMessage(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(message) +
              ")");
  }
  void StartScan() override { log_->Add("bin.StartScan"); }

 private:
  CallLog* log_;
};

class FakeStrip final : public StoryboardStrip {
 public:
  FakeStrip(CallLog* log, std::string name) : log_(log), name_(std::move(name)) {}
  ~FakeStrip() override { log_->Add("delete " + name_); }
  void Note(const std::string& call) { log_->Add(name_ + "." + call); }

  int items = 0;
  // Any negative value means no selection; HasSelection is derived from this field, so the two
  // can't disagree.
  int selected = -1;
  bool audio_cell = false;
  // Set by the test alone: BeginGrabScroll and EndGrabScroll log their calls but leave it as it
  // is.
  bool grab_scrolling = false;
  int scroll_offset = 0;
  int max_scroll_offset = 0;
  int visible_slots = 5;
  int row_gap = 0;
  // The slot a point falls on; -1: the selected one.
  int index_at_point = -1;

  void SelectItem(int) override {}
  int PiconWidth() override { return 80; }
  int PiconHeight() override { return 60; }
  void InvalidateItemSprites(IWMX*) override { Note("InvalidateItemSprites"); }
  int ItemCount() override { return items; }
  int VisibleSlotCount() override { return visible_slots; }
  int ScrollOffset() override { return scroll_offset; }
  int MaxScrollOffset() override { return max_scroll_offset; }
  // Only logs: scroll_offset doesn't move and the result is 0 whatever the amount, as in
  // ScrollForward.
  int ScrollBack(int amount) override { return Note("ScrollBack(" + std::to_string(amount) + ")"), 0; }
  int ScrollForward(int amount) override { return Note("ScrollForward(" + std::to_string(amount) + ")"), 0; }
  bool SetScrollFraction(double fraction, bool) override {
    // The percentage is cut, not rounded: 0.5 logs "50%", but 0.29 logs "28%" because the product
    // falls just below 29.
    return Note("SetScrollFraction(" + std::to_string(int(fraction * 100)) + "%)"), true;
  }
  bool HasSelection() override { return selected >= 0; }
  int SelectedIndex() override { return selected; }
  bool IsAudioCellSelected() override { return audio_cell; }
  // The call is logged before the range check, so refused ones show too. Unlike
  // StoryboardCtrl::Select, picking the selected index again keeps it and returns true, and
  // audio_cell is left alone.
  bool Select(int index, bool, bool, bool) override {
    Note("Select(" + std::to_string(index) + ")");
    if (index < 0 || index >= items) return false;
    selected = index;
    return true;
  }
  bool Deselect() override {
    Note("Deselect");
    selected = -1;
    return true;
  }
  bool RemoveItem(int index, bool, bool) override {
    Note("RemoveItem(" + std::to_string(index) + ")");
    // Only the count changes. With 3 items and selected 2, removing item 2 leaves 2 items and
    // selected still 2, so a test that needs another selection sets it itself.
    --items;
    return true;
  }
  bool Redraw() override { return Note("Redraw"), true; }
  bool Rebuild() override { return Note("Rebuild"), true; }
  bool RemoveAllItems() override {
    Note("RemoveAllItems");
    items = 0;
    selected = -1;
    return true;
  }
  void UpdateScrollRange() override { Note("UpdateScrollRange"); }
  bool SetShowTile(const ContentIconRecord* picture, const char* path) override {
    // Only the presence of a picture is logged, not its content. The path is appended as a C
    // string and must not be null.
    return Note(std::string("SetShowTile(") + (picture != nullptr ? "picture" : "none") + "," + path + ")"), true;
  }
  void UpdateAudioCell(int index) override { Note("UpdateAudioCell(" + std::to_string(index) + ")"); }
  bool IsGrabScrolling() override { return grab_scrolling; }
  bool BeginGrabScroll(HWND, UINT, WPARAM, LPARAM) override { return Note("BeginGrabScroll"), true; }
  bool GrabScrollMove(HWND, UINT, WPARAM, LPARAM) override { return Note("GrabScrollMove"), true; }
  bool EndGrabScroll(HWND, UINT, WPARAM, LPARAM) override { return Note("EndGrabScroll"), true; }
  // With both fields at -1 the point hits nothing, and the caller gets -1.
  int IndexAtPoint(const POINT*, bool, bool) override { return index_at_point >= 0 ? index_at_point : selected; }
  int RowGap() override { return row_gap; }

 private:
  CallLog* log_;
  std::string name_;
};

}  // namespace tellarion::app::test
