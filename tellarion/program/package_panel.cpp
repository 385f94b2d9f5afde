// The packaging panel: its window, its 39 controls with the two rings of quality buttons, the
// sink of its buttons, the read-outs and the modem probe.
#include "program/package_panel.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>

#include "ctlkit/control.h"
#include "ctlkit/panel_sink_base.h"
#include "panelbuild/row_builder.h"
#include "program/package_readouts.h"
#include "program/tellarion_program.h"
#include "tellarion/packager.h"
#include "win/tapi.h"
#include "win/thread.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {

// Tells the panel about its buttons; the controls may keep it after the panel has gone.
class PackageShowPanelSink final : public ctlkit::PanelSinkBase {
 public:
  explicit PackageShowPanelSink(PackageShowPanel* panel) : panel_(panel) {}
  // After this the callbacks find a null panel and return S_OK without doing anything, so a
  // control that still holds the sink cannot reach a destroyed panel.
  void Detach() { panel_.store(nullptr); }

  // The control itself is passed on as well as its id, because ButtonDown raises the mail and save
  // buttons again when their work is over.
  HRESULT OnDown(INorvControl* control) override {
    long id = 0;
    if (PackageShowPanel* panel = panel_.load(); panel != nullptr && IdOf(control, &id)) panel->ButtonDown(control, id);
    return S_OK;
  }
  HRESULT OnClick(INorvControl* control) override {
    long id = 0;
    if (PackageShowPanel* panel = panel_.load(); panel != nullptr && IdOf(control, &id)) panel->ButtonUp(id);
    return S_OK;
  }

 private:
  // Private, so the sink can be neither deleted from outside nor placed on the stack; the panel
  // gives it up through Release.
  ~PackageShowPanelSink() override = default;
  // Returns false for a null control or one without a readable id, and the callbacks then ignore
  // the event.
  static bool IdOf(INorvControl* control, long* id) {
    LONG value = 0;
    if (control == nullptr || FAILED(control->GetAttribute(ctlkit::kAttrControlId, &value))) return false;
    *id = value;
    return true;
  }

  std::atomic<PackageShowPanel*> panel_;
};

namespace {

// The one panel the packager's progress reaches.
std::atomic<PackageShowPanel*> g_progress_panel{nullptr};

// StepButton sets one of these two to 1: the quality steps pass kAttrRadio, the two include boxes
// kAttrToggle.
constexpr long kAttrToggle = 13;
constexpr long kAttrRadio = 22;
constexpr long kAttrBoxStyle = 85;
constexpr long kAttrBoxFrame = 60;
// Indexed by step, so the order must match the captions None, Low, Medium, High and the ids
// counted up from kPictureNone and kAudioNone.
constexpr int kQualities[4] = {100, 95, 75, 35};

// Where the panel keeps the read-outs it fills.
enum ReadOutSlot : int { kFilesBoxSlot, kSizeLabelSlot, kSizeBoxSlot, kTimeLabelSlot, kTimeBoxSlot, kPercentBoxSlot };

RowCall Attr(long id, long value) { return {RowCall::kAttribute, id, value}; }
// Down(false) still names kStateOn, with 0 as its value, so the row spells out the raised state
// too.
RowCall Down(bool on) { return {RowCall::kState, ctlkit::kStateOn, on ? long(ctlkit::kStateOn) : 0}; }
RowCall Text(const char* text) { return {RowCall::kText, 0, 0, 0, 0.0, text}; }
const RowCall kInert{RowCall::kState, ctlkit::kStateDisabled, ctlkit::kStateDisabled};
std::vector<RowCall> B2() {
  return {Attr(ctlkit::kAttrBorderX, 2), Attr(ctlkit::kAttrBorderY, 2), Attr(ctlkit::kAttrGlowSpill, 2)};
}

PanelRow Note(const char* caption) { return {UiClass::kLabel, 0, caption, {}, false, kNoSlot, {}, -1, 0}; }
// A quality step or a check box: the text placement, the id, the kind and whether it is down.
PanelRow StepButton(long id, const char* caption, long kind, bool down, long add_flag) {
  // The row's own id field stays 0; the id goes in as kAttrControlId, the attribute from which the
  // sink reads it back.
  return {UiClass::kButton, 0, caption,
          {Attr(ctlkit::kAttrTextAlign, 34), Attr(ctlkit::kAttrControlId, id), Attr(kind, 1), Down(down)},
          true, kNoSlot, {}, -1, add_flag};
}
PanelRow ReadOutBox(long id, long style, const char* text, int slot) {
  return {UiClass::kEditStringBox, id, nullptr, {Attr(kAttrBoxStyle, style), Attr(kAttrBoxFrame, 1), Text(text), kInert},
          false, slot, {}, -1, 0};
}

// The panel's rows in the order its panel file places them.
std::vector<PanelRow> PackagePanelRows(int picture, int sound, bool include_player, bool include_content) {
  using namespace package_id;
  std::vector<PanelRow> rows;
  rows.push_back({UiClass::kLabel, 0, "Package Show",
                  {{RowCall::kStringAttribute, ctlkit::kAttrFontName, 0, 0, 0.0, "Arial"},
                   Attr(ctlkit::kAttrFontSize, 22), Attr(ctlkit::kAttrBorderX, 2), Attr(ctlkit::kAttrBorderY, 2),
                   Attr(ctlkit::kAttrGlowSpill, 2)},
                  true, kNoSlot, {}, -1, 4});
  rows.push_back(Note("Picture Compression:"));
  rows.back().add_flag = 1;
  rows.push_back(Note("Audio Compression:"));
  const char* steps[4] = {"None", "Low", "Medium", "High"};
  // Picture and audio steps alternate, so the picture ring takes rows 3, 5, 7 and 9 and the audio
  // ring rows 4, 6, 8 and 10. A button starts down only if the stored quality equals its entry
  // exactly; a stored 80 would leave the whole ring up.
  for (int step = 0; step < 4; ++step) {
    rows.push_back(StepButton(kPictureNone + step, steps[step], kAttrRadio, picture == kQualities[step], 1));
    rows.push_back(StepButton(kAudioNone + step, steps[step], kAttrRadio, sound == kQualities[step], 0));
  }
  // Each ring of four is closed once all eight exist; the program lets go of them after that.
  const std::size_t first_step = 3, last_step = 10;
  // These row numbers count the title and two headings before the steps. A row added or removed
  // above them must shift first_step and last_step as well.
  for (std::size_t row = first_step; row <= last_step; ++row) rows[row].release_after = int(last_step);
  // Each step links to the next of its own kind, two rows on, and the last two link back: offset 0
  // goes to 2, while 6 goes to 0 and 7 to 1. That closes two separate rings, rows 3-5-7-9 and
  // 4-6-8-10.
  for (int from = 0; from < 8; ++from) {
    const int to = from < 6 ? from + 2 : from - 6;
    rows[last_step].links.push_back({int(first_step) + from, int(first_step) + to, 1});
  }
  rows.push_back(StepButton(kIncludePlayer, "Include Tellarion Player", kAttrToggle, include_player, 1));
  rows.push_back(StepButton(kIncludeContent, "Include Wexlo Content", kAttrToggle, include_content, 0));
  rows.push_back({UiClass::kButton, kMail, "E-Mail Package", B2(), true, kNoSlot, {}, -1, 1});
  rows.push_back({UiClass::kButton, kSave, "Save Package", B2(), true, kNoSlot, {}, -1, 2});
  rows.push_back({UiClass::kButton, kClose, "Close", B2(), true, kNoSlot, {}, -1, 2});
  // These captions carry neither id nor slot, so the panel keeps no pointer to them. Sixteen rows
  // come before these fifteen and eight after, which makes the 39 controls.
  for (const char* caption :
       {"(Needed if ...", "(Needed if ...", "(large files, high quality)", "(average size and quality)",
        "(small files, lower quality)", "None", "Low", "Medium", "High", "None", "Low", "Medium", "High",
        "Include Tellarion Player", "Include used Wexlo Content"})
    rows.push_back(Note(caption));
  rows.push_back({UiClass::kLabel, kFilesLabel, "Estimated number of files", {}, false, kNoSlot, {}, -1, 0});
  rows.push_back(ReadOutBox(kFilesBox, 2, "0", kFilesBoxSlot));
  rows.push_back({UiClass::kLabel, kSizeLabel, "Estimated compressed size", {Attr(ctlkit::kAttrKeepText, 1)}, false,
                  kSizeLabelSlot, {}, -1, 0});
  rows.push_back(ReadOutBox(kSizeBox, 2, "0", kSizeBoxSlot));
  rows.push_back({UiClass::kLabel, kTimeLabel, "Estimated time at 28.8 Kpbs", {}, false, kTimeLabelSlot, {}, -1, 0});
  rows.push_back(ReadOutBox(kTimeBox, 2, "0", kTimeBoxSlot));
  rows.push_back(Note("Percent complete"));
  rows.push_back(ReadOutBox(kPercentBox, 0, "0 %", kPercentBoxSlot));
  return rows;
}

// A null control is skipped, so progress may arrive while the read-outs are not there, as after
// ReleaseControls. Labels take their text through the kAttrText attribute, edit boxes through
// SetText.
void SetAndInvalidate(INorvControl* control, const std::string& text, bool label) {
  if (control == nullptr) return;
  if (label) {
    control->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(text.c_str()));
  } else {
    control->SetText(text.c_str());
  }
  control->Invalidate(nullptr, FALSE);
}

// The probe only reads device capabilities and places no calls, so there is no line event it has
// to handle.
void EmptyLineCallback(DWORD, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

}  // namespace

// Turns a button's offset in its ring into a quality: step 2 gives 75. A step outside 0 to 3 gives
// 100, the value of None.
int QualityOfStep(long step) { return step >= 0 && step < 4 ? kQualities[step] : 100; }

// Asks the telephony service for its line devices and keeps the highest speed class found. If the
// service cannot start, or no device yields a class, kModem57600 is the answer, so the time
// estimate has a speed to work with.
std::uint32_t GetModemSpeedClass(HINSTANCE instance) {
  LINEINITIALIZEEXPARAMS parameters{};
  parameters.dwTotalSize = parameters.dwNeededSize = parameters.dwUsedSize = DWORD(sizeof parameters);
  parameters.dwOptions = LINEINITIALIZEEXOPTION_USEHIDDENWINDOW;
  HLINEAPP line_app = nullptr;
  DWORD devices = 0;
  // In and out: it must hold the highest version this code supports, here 2.0, before the call,
  // and it receives the one the service offers.
  DWORD version = 0x20000;
  // Going through a typed variable lets the compiler check the callback's signature, which the
  // cast to void* below would hide.
  const LINECALLBACK callback = &EmptyLineCallback;
  if (PackagerLineInitializeEx(&line_app, instance, reinterpret_cast<void*>(callback), "Tellarion   ", &devices,
                               &version, &parameters) != 0)
    return kModem57600;
  std::uint32_t fastest = 0;
  for (DWORD device = 0; device < devices; ++device) {
    DWORD device_version = 0;
    LINEEXTENSIONID extension{};
    // A device that cannot agree on a version between 1.0 and 2.0 is passed over, and the others
    // still count.
    if (PackagerLineNegotiateApiVersion(line_app, device, 0x10000, 0x20000, &device_version, &extension) != 0) continue;
    LINEDEVCAPS caps{};
    // The call needs the buffer size beforehand. The fixed structure is enough because dwMaxRate
    // lies in it; the variable-length data that may follow is not used.
    caps.dwTotalSize = DWORD(sizeof caps);
    if (PackagerLineGetDevCaps(line_app, device, device_version, 0, &caps) == 0)
      fastest = std::max(fastest, ModemSpeedClassOf(caps.dwMaxRate));
  }
  PackagerLineShutdown(line_app);
  return fastest == 0 ? kModem57600 : fastest;
}

// The panel must be constructed on the thread that will pump its messages: the id stored here
// decides whether progress is drawn directly, and the packaging thread posts its final wake-up to
// it.
PackageShowPanel::PackageShowPanel(TellarionProgram* program)
    : WindowBase(program), owner_(program), sink_(new PackageShowPanelSink(this)),
      modem_class_(GetModemSpeedClass(program != nullptr ? program->instance() : nullptr)),
      ui_thread_(GetCurrentThreadId()) {}

PackageShowPanel::~PackageShowPanel() {
  PackageShowPanel* self = this;
  // Clears the global only if it still names this panel, so another panel that has since
  // registered keeps its progress. The copy in self is needed because a failed exchange writes the
  // value it found into that argument.
  g_progress_panel.compare_exchange_strong(self, nullptr);
  ReleaseControls();
  packager_.reset();
  // Detached before the reference is given up, because controls may keep the sink alive beyond
  // this point.
  sink_->Detach();
  sink_->Release();
}

INorvNotify2* PackageShowPanel::sink() const { return sink_; }

// Fills in what WindowBase::Create needs, so Create calls it first. The parent is set before the
// place is worked out, since the position is computed from it and the layout entry of the save-as
// window.
bool PackageShowPanel::Prepare() {
  class_name_ = "TellarionPackageShowPanelClass";
  icon_name_ = "TellarionIcon";
  title_ = "";
  class_style_ = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
  ex_style_ = 0;
  style_ = WS_POPUP;
  cursor_ = nullptr;
  background_brush_ = nullptr;
  window_proc_ = &PackageShowPanel::PanelWindowProc;
  parent_ = owner_ != nullptr ? owner_->main_hwnd() : nullptr;
  const RECT place = FloatingWindowPlace(parent_, owner_->layout()[kLayoutSaveAsWindow]);
  SetWindowRect(&place);
  prepared_ = 1;
  return true;
}

// Until this has run there is no packager, and the option, mail and save buttons do nothing.
// Calling it again keeps the packager but registers this panel for progress and marks the package
// out of date.
bool PackageShowPanel::Initialize() {
  if (!packager_) {
    packager_ = std::make_unique<PackageShowPackager>();
    packager_->set_report_sink([this](HRESULT result, const char* function, const std::string& detail, bool ask) {
      // Lets BuildPackage see that the failure has already been reported, so it does not add its
      // general message.
      packager_reported_.store(true);
      return owner_->ReportError(result, function, "tlrnpckg", 0, detail.empty() ? nullptr : detail.c_str(), true, ask,
                                 false);
    });
  }
  // The callback is a plain function without a context argument, so it finds its panel through
  // g_progress_panel, which the next line sets.
  packager_->set_progress_callback(&PackageShowPanel::OnPackagerProgress);
  g_progress_panel.store(this);
  MarkOutOfDate();
  return true;
}

// With the flag cleared, RefreshEstimate prepares the package anew and EMailShow builds a fresh
// one instead of sending the saved file.
void PackageShowPanel::MarkOutOfDate() {
  if (packager_) packager_->set_package_current(false);
}

void PackageShowPanel::ReleaseControls() {
  for (INorvControl** control : {&files_box_, &size_label_, &size_box_, &time_label_, &time_box_, &percent_box_})
    ReleaseInto(*control);
  ReleaseInto(panel_);
}

// Opens the panel, or brings it forward when its window still exists. Otherwise it makes the
// window, drops controls left from an earlier one, builds the rows and puts them in the window.
// False means that the window or the panel object could not be made.
bool PackageShowPanel::Create() {
  if (hwnd() != nullptr && IsWindow(hwnd())) {
    // Asked again while it is open: the same panel comes to the front.
    ShowWindow(hwnd(), SW_SHOW);
    SetForegroundWindow(hwnd());
    return RefreshEstimate();
  }
  if (!Prepare() || !WindowBase::Create()) return false;
  ReleaseControls();
  INorvPanel* panel = nullptr;
  if (FAILED(Factories().create_ui_object(CLSID_NorvPanel, IID_INorvPanel, reinterpret_cast<void**>(&panel))) ||
      panel == nullptr)
    return false;
  panel_ = panel;

  const int picture = GetPackagePictureQuality();
  const int sound = GetPackageSoundQuality();
  PanelRowBuilder builder(panel_, sink_, [](const CLSID& clsid, INorvControl** control) {
    return Factories().create_ui_object(clsid, IID_INorvControl, reinterpret_cast<void**>(control));
  });
  builder.Build(
      PackagePanelRows(picture, sound, include_player_, include_content_),
      [this](const PanelRow& row, INorvControl* control) {
        // The order must be that of ReadOutSlot, because the row's slot number indexes this array
        // directly; swapping two entries would send one figure into another's box.
        INorvControl** slots[] = {&files_box_, &size_label_, &size_box_, &time_label_, &time_box_, &percent_box_};
        *slots[row.slot] = control;
        return true;
      },
      [](HRESULT) {});

  std::string folder = owner_->program_folder();
  if (!folder.empty() && folder.front() == '"') folder.erase(0, 1);
  if (!folder.empty() && folder.back() == '"') folder.pop_back();
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  panel_->PutInWindow(hwnd(), (folder + "TellarionPackShow").c_str());
  ShowWindow(hwnd(), SW_SHOW);
  RefreshEstimate();
  if (size_label_ != nullptr) size_label_->SetAttribute(ctlkit::kAttrKeepText, 1);
  return true;
}

// The figures reach the read-outs through the progress callback, not the return value, which is
// true in every case. A package that is still current is not prepared again; its finished figures
// are just reported once more.
bool PackageShowPanel::RefreshEstimate() {
  if (!packager_) return true;
  if (!packager_->package_current()) {
    packager_->PreparePackage(owner_->show_path());
  } else {
    packager_->ReportProgressDone();
  }
  return true;
}

// Option buttons change a setting and then fall through to the refresh at the end. Mail, save,
// close and unknown ids return before it, since they change nothing the estimate depends on.
void PackageShowPanel::ButtonDown(INorvControl* control, long id) {
  using namespace package_id;
  if (!packager_) return;
  // The range tests and subtractions rely on each ring's ids being consecutive from None to High:
  // kAudioNone + 3 becomes step 3, quality 35.
  if (id >= kAudioNone && id <= kAudioHigh) {
    SetPackageSoundQuality(QualityOfStep(id - kAudioNone));
  } else if (id >= kPictureNone && id <= kPictureHigh) {
    packager_->SetPictureQuality(QualityOfStep(id - kPictureNone));
  } else if (id == kIncludeContent || id == kIncludePlayer) {
    (id == kIncludeContent ? include_content_ : include_player_) = true;
    packager_->set_include_suite_content(include_content_);
    packager_->set_include_player(include_player_);
  } else if (id == kMail || id == kSave) {
    // Both calls return only when their whole step is over; while a package is built on its
    // thread, RunPump handles the messages in the meantime.
    if (id == kMail) {
      EMailShow();
    } else {
      SaveShow();
    }
    // The button comes up once the step is over.
    control->SetState(0, ctlkit::kStateOn);
    return;
  } else {
    // The method returns right after the window is destroyed and touches no member again.
    if (id == kClose) DestroyWindow(hwnd());
    return;
  }
  MarkOutOfDate();
  RefreshEstimate();
}

// Only the two include boxes matter here, where coming up means switched off. For the other
// buttons the press has already done the work in ButtonDown.
void PackageShowPanel::ButtonUp(long id) {
  using namespace package_id;
  if (!packager_ || (id != kIncludeContent && id != kIncludePlayer)) return;
  (id == kIncludeContent ? include_content_ : include_player_) = false;
  packager_->set_include_suite_content(include_content_);
  packager_->set_include_player(include_player_);
  MarkOutOfDate();
  RefreshEstimate();
}

// Runs on whichever thread the packager is working on. Controls are touched on the UI thread only,
// so figures from the packaging thread are stored and announced by message instead.
void PackageShowPanel::OnPackagerProgress(std::uint32_t files, std::uint64_t bytes, double fraction) {
  PackageShowPanel* panel = g_progress_panel.load();
  if (panel == nullptr) return;
  if (GetCurrentThreadId() == panel->ui_thread_) {
    panel->ShowProgress(files, bytes, fraction);
  } else {
    panel->ProgressFromBuild(files, bytes, fraction);
  }
}

void PackageShowPanel::ShowProgress(std::uint32_t files, std::uint64_t bytes, double fraction) {
  // The size is capped, not wrapped: 5000000000 bytes count as 4294967295, where a plain
  // conversion would show about 705 million.
  const auto size = std::uint32_t(std::min<std::uint64_t>(bytes, std::numeric_limits<std::uint32_t>::max()));
  SetAndInvalidate(files_box_, std::to_string(files), false);
  SetAndInvalidate(size_box_, PackageSizeText(size), false);
  // A package that was to carry the player but could not says so where its size is read.
  const bool without_player = include_player_ && packager_ != nullptr && packager_->player_left_out();
  // The wording changes to an actual size only at a fraction of exactly 1.0; at 0.99 it is still
  // called an estimate.
  SetAndInvalidate(size_label_,
                   fraction != 1.0 ? "Estimated compressed size"
                                   : (without_player ? "Actual size, no player in it" : "Actual compressed size"),
                   true);
  SetAndInvalidate(time_box_, TransferTimeText(size, modem_class_), false);
  SetAndInvalidate(time_label_, TransferTimeLabel(modem_class_), true);
  SetAndInvalidate(percent_box_, PercentText(fraction), false);
}

// At most one progress message is outstanding. If three reports arrive before the UI thread gets
// to the first, one message is posted and the third set of figures is shown. Posting is done after
// the lock is released.
void PackageShowPanel::ProgressFromBuild(std::uint32_t files, std::uint64_t bytes, double fraction) {
  bool post = false;
  {
    std::lock_guard lock(progress_lock_);
    post = !progress_.posted;
    progress_ = {files, bytes, fraction, true};
  }
  if (post) PostMessageA(progress_window_.load(), kProgressMessage, 0, 0);
}

// Copies the figures and clears the flag under the lock, then draws without it, so the packaging
// thread does not wait for the controls. BuildPackage also calls this after joining the thread; a
// message handled later finds the flag clear and draws nothing.
void PackageShowPanel::ShowPostedProgress() {
  Progress latest;
  {
    std::lock_guard lock(progress_lock_);
    latest = progress_;
    progress_.posted = false;
  }
  if (latest.posted) ShowProgress(latest.files, latest.bytes, latest.fraction);
}

// The progress message carries no figures, only the hint to fetch the latest. RunPump lets it
// through during a build, when most other messages are dropped.
LRESULT CALLBACK PackageShowPanel::PanelWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kProgressMessage) {
    // Only panels of this class get this procedure.
    if (auto* panel = static_cast<PackageShowPanel*>(FromHandle(hwnd)); panel != nullptr) panel->ShowPostedProgress();
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace tellarion::app
