// Recording stand-ins for the controls library's panel and controls: every call a panel builder
// makes is written to one log, a control's calls up to its adding on its own line ("#n Class
// call call ... add(flags)"), later calls, links and releases on lines of their own, so that a
// test compares the whole build with the rows it expects. A creation can be made to fail.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ctlkit/control.h"
#include "panelbuild/panel_rows.h"

namespace tellarion::app::test {

// Stands in for the controls library while a panel is built, turning the builder's calls into
// lines of text that tests can compare. RecordingUiFactory hands out RecordingPanel and
// RecordingControl objects, which write to one shared UiLog. They keep a bare pointer to it, so
// the log must outlive them. Creation numbers identify the controls, and a test that wants one to
// fail puts its number into the log before the build. Switching building off silences the log,
// which keeps releases during clean-up out of the comparison.
class UiLog {
 public:
  std::vector<std::string> lines;
  std::set<int> failing;  // creation numbers that fail
  // Panels put into a window, which keeps them as a window would.
  std::vector<INorvPanel*> placed;
  // Drops the reference that PutInWindow took for each placed panel. Recording is switched off
  // first, so these releases write nothing.
  ~UiLog() {
    building = false;
    for (INorvPanel* panel : placed) panel->Release();
  }
  // Counts control creations from 0, failed ones included; panels take no number.
  int created = 0;
  bool building = true;
  void Add(const std::string& line) {
    if (building) lines.push_back(line);
  }
};

// Shortens the six decimals of std::to_string: 2.500000 becomes 2.5 and 3.000000 becomes 3.
// Stripping ends with the point, so 100.000000 gives 100 and keeps its own zeros.
inline std::string Number(double value) {
  std::string text = std::to_string(value);
  while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.')) {
    const bool dot = text.back() == '.';
    text.pop_back();
    if (dot) break;
  }
  return text;
}

class RecordingControl final : public INorvControl {
 public:
  RecordingControl(UiLog* log, int number, std::string type) : log_(log), number_(number) {
    log_->Add(name() + " " + type);
    // Remembers the line by index, because the vector may move its strings as other controls add
    // theirs.
    line_ = log_->lines.empty() ? 0 : log_->lines.size() - 1;
  }
  std::string name() const {
    std::string text = "#";
    text += std::to_string(number_);
    return text;
  }
  // Before the control is added its calls go on its own line.
  void Note(const std::string& call) {
    // The append below writes into the line directly and bypasses the check in Add, so it needs
    // its own.
    if (!log_->building) return;
    if (!added_) {
      log_->lines[line_] += " " + call;
    } else {
      log_->Add(name() + " " + call);
    }
  }
  void MarkAdded(long flags) {
    // Noted before the flag changes, so that add(...) still ends the control's own line; the next
    // call starts a line of its own.
    Note("add(" + std::to_string(flags) + ")");
    added_ = true;
  }

  HRESULT QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    // The count is copied and the name logged before the delete, since no member may be touched
    // after it.
    const ULONG left = --references_;
    if (log_->building) log_->Add("release " + name());
    if (left == 0) delete this;
    return left;
  }
  HRESULT SetLink(INorvControl* other, long cookie) override {
    // Goes to the log directly and not through Note, so a link has its own line even before the
    // control is added. The other control must be one of these fakes and not null.
    log_->Add("link " + name() + "->" + static_cast<RecordingControl*>(other)->name() + " " + std::to_string(cookie));
    return S_OK;
  }
  HRESULT SetAttribute(long id, LONG_PTR value) override {
    // These two attributes carry a pointer to text inside the integer value, so they are logged as
    // strings; the rest are logged as numbers.
    if (id == ctlkit::kAttrText || id == ctlkit::kAttrFontName) {
      Note(std::to_string(id) + "=" + std::string(reinterpret_cast<const char*>(value)));
    } else {
      Note(std::to_string(id) + "=" + std::to_string(value));
    }
    // The one attribute that is kept, so GetAttribute can give it back; requests for others get
    // E_NOTIMPL.
    if (id == ctlkit::kAttrControlId) id_ = long(value);
    return S_OK;
  }
  HRESULT GetAttribute(long id, void* out) override {
    if (id != ctlkit::kAttrControlId) return E_NOTIMPL;
    *static_cast<LONG*>(out) = LONG(id_);
    return S_OK;
  }
  HRESULT Save(IStorage*) override { return E_NOTIMPL; }
  HRESULT Load(IStorage*) override { return E_NOTIMPL; }
  HRESULT SetRedraw(BOOL) override { return S_OK; }
  HRESULT CreateWindow(HWND, long, long) override { return S_OK; }
  HRESULT GetSize(long, SIZE*) override { return E_NOTIMPL; }
  HRESULT SetSize(long kind, const SIZE* size) override {
    Note("size" + std::to_string(kind) + "(" + std::to_string(size->cx) + "x" + std::to_string(size->cy) + ")");
    return S_OK;
  }
  HRESULT GetPosition(POINT*) override { return E_NOTIMPL; }
  HRESULT SetPosition(const POINT*) override { return S_OK; }
  HRESULT GetRect(RECT*) override { return E_NOTIMPL; }
  HRESULT SetNotify(IUnknown* sink) override {
    // Records whether a sink was given or removed, not which one, and takes no reference to it.
    Note(sink != nullptr ? "sink" : "no-sink");
    return S_OK;
  }
  DWORD GetState() override { return 0; }
  HRESULT SetState(DWORD bits, DWORD mask) override {
    Note("state(" + std::to_string(bits) + "/" + std::to_string(mask) + ")");
    return S_OK;
  }
  long GetInt() override { return 0; }
  HRESULT SetInt(long value) override { return Note("int(" + std::to_string(value) + ")"), S_OK; }
  HRESULT GetDouble(double*) override { return E_NOTIMPL; }
  HRESULT SetDouble(double value) override { return Note("double(" + Number(value) + ")"), S_OK; }
  HRESULT GetText(char*, long) override { return E_NOTIMPL; }
  HRESULT SetText(const char* text) override { return Note(std::string("text=") + text), S_OK; }
  long GetType() override { return 0; }
  HRESULT Invalidate(const RECT*, BOOL) override { return S_OK; }
  HRESULT DestroyWindow() override { return S_OK; }
  HRESULT SetPictures(DWORD, long, IUnknown**) override { return E_NOTIMPL; }
  HRESULT Paint(BITMAPINFO*, void*, const RECT*, const POINT*) override { return E_NOTIMPL; }

 private:
  UiLog* log_;
  int number_;
  std::size_t line_ = 0;
  bool added_ = false;
  long id_ = 0;
  // Starts at 1 for the reference that the creator receives.
  ULONG references_ = 1;
};

class RecordingPanel final : public INorvPanel {
 public:
  explicit RecordingPanel(UiLog* log) : log_(log) {}
  ~RecordingPanel() {
    // Gives back the references that AddControl took.
    for (INorvControl* child : children_) child->Release();
  }
  HRESULT QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    log_->Add("release panel");
    if (left == 0) {
      // The log pointer is copied to a local because the member is gone after the delete, and the
      // flag still has to be restored through it.
      UiLog* log = log_;
      // The children it lets go of are no calls of the builder's.
      const bool building = log->building;
      log->building = false;
      delete this;
      log->building = building;
    }
    return left;
  }
  HRESULT AddControl(INorvControl* control, long flags) override {
    static_cast<RecordingControl*>(control)->MarkAdded(flags);
    // The panel holds its own reference, so the builder can release its one after adding and the
    // control lives on.
    control->AddRef();
    children_.push_back(control);
    return S_OK;
  }
  HRESULT PutInWindow(HWND, const char* name) override {
    log_->Add(std::string("panel.PutInWindow ") + (name != nullptr ? name : "null"));
    // The reference stands for the window's hold on the panel, so the panel survives the builder's
    // release until the log is destroyed.
    AddRef();
    log_->placed.push_back(this);
    return S_OK;
  }
  HRESULT ResetControls() override { return S_OK; }
  HRESULT SetPanelValue(long id, long, void* value) override {
    std::string text = "panel." + std::to_string(id) + "=";
    // This value arrives as a pointer to a rectangle, logged as left, top, right, bottom. Other
    // values are logged as the number held in the pointer itself.
    if (id == ctlkit::kPanelValueCaptionRect) {
      const RECT* r = static_cast<const RECT*>(value);
      text += std::to_string(r->left) + "," + std::to_string(r->top) + "," + std::to_string(r->right) + "," +
              std::to_string(r->bottom);
    } else {
      text += std::to_string(reinterpret_cast<LONG_PTR>(value));
    }
    log_->Add(text);
    return S_OK;
  }
  HRESULT GetPanelValue(long, long, void*) override { return E_NOTIMPL; }
  HRESULT Reserved8(long, long, long) override { return E_NOTIMPL; }
  HRESULT RemoveFromWindow() override { return S_OK; }
  HRESULT Paint(BITMAPINFO*, void*, const RECT*, const POINT*) override { return E_NOTIMPL; }
  HRESULT SetControlsHidden(INorvControl**, long, INorvControl**, long) override { return S_OK; }
  HRESULT GetStringTable(INorvStringTable** out) override { return *out = nullptr, E_FAIL; }
  HRESULT SetPanelPath(const char* path) override { return log_->Add(std::string("panel.SetPanelPath ") + path), S_OK; }
  HRESULT SetFocusControl(INorvControl*) override { return S_OK; }
  INorvControl* FindControlByCommand(long) override { return nullptr; }
  INorvControl* FindControlById(long) override { return nullptr; }
  HRESULT SetBackground(IPixvertImage*) override { return E_NOTIMPL; }

 private:
  UiLog* log_;
  std::vector<INorvControl*> children_;
  ULONG references_ = 1;
};

inline std::string ClassName(const CLSID& clsid) {
  for (UiClass type : {UiClass::kLabel, UiClass::kButton, UiClass::kEditStringBox, UiClass::kSlider,
                       UiClass::kDataScrollBar, UiClass::kSequenceScrollBar, UiClass::kDigitBox, UiClass::kStringBox})
    if (clsid == ClassIdOf(type)) return std::string(ClassNameOf(type));
  // An unknown class does not make the creation fail; it shows up as "?" in the control's line.
  return "?";
}

// The factory entry that makes the fakes; a failing creation is logged as "#n fails".
inline auto RecordingUiFactory(UiLog* log, bool panel_fails = false) {
  return [log, panel_fails](const CLSID& clsid, const IID&, void** out) -> HRESULT {
    *out = nullptr;
    if (clsid == CLSID_NorvPanel) {
      // A refused panel leaves no line in the log, unlike a refused control.
      if (panel_fails) return E_OUTOFMEMORY;
      *out = static_cast<INorvPanel*>(new RecordingPanel(log));
      return S_OK;
    }
    // The number is used up even when the creation fails. With 2 in the failing set, the third
    // control logs "#2 fails" and the next one is still #3.
    const int number = log->created++;
    if (log->failing.contains(number)) {
      log->Add("#" + std::to_string(number) + " fails");
      return E_OUTOFMEMORY;
    }
    *out = static_cast<INorvControl*>(new RecordingControl(log, number, ClassName(clsid)));
    return S_OK;
  };
}

}  // namespace tellarion::app::test
