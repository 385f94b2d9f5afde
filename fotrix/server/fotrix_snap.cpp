// The control's run of snaps: a snap in each of the five automatic modes, the window timers that
// drive delayed, automatic and time-lapse snapping, the live preview and its time-out, and how
// running work is stopped.
#include <string>

#include "capture/time_of_day.h"
#include "fotrix/fotrix_errors.h"
#include "olecontrol/module_state.h"
#include "server/device_errors.h"
#include "server/fotrix_ctrl.h"
#include "server/fotrix_dispids.h"
#include "server/fotrix_module.h"
#include "win/mmsystem.h"

namespace fotrix {
namespace {

// The control window's timers.
constexpr UINT_PTR kPreviewTimer = 1;
// The timer numbers also serve as bit positions in running_timers_: timer 2 is bit value 4, timer
// 3 is 8 and timer 4 is 16. A new number must therefore stay below the bit width of an unsigned
// int.
constexpr UINT_PTR kDelayTimer = 2;
constexpr UINT_PTR kAutoTimer = 3;
constexpr UINT_PTR kTimelapseTimer = 4;
// The stopping methods below leave this timer out of their lists; it ends itself on its first
// tick.
constexpr UINT_PTR kStatusTimer = 5;

constexpr SHORT kNormal = 0, kAuto = 1, kDelay = 2, kMovie = 3, kTimelapse = 4;

// The status line of a running time-lapse, from the resource library's format.
std::string TimelapseStatus(const std::string& next) {
  ResourceLibrary* resources = ModuleResources();
  const char* format = resources != nullptr ? resources->LoadText(91) : nullptr;
  // Without a text from the library the status line is the bare time.
  if (format == nullptr) return next;
  // The text names the next time once, as "%s"; it is not used as a format of its own.
  const std::string pattern = format;
  const std::size_t at = pattern.find("%s");
  // A text with no place for the time is shown as it stands, and the time is left out.
  if (at == std::string::npos) return pattern;
  // With the text "Next: %s." and the time "10:30", the place is found at 6, so the result is
  // "Next: " + "10:30" + ".", the last part starting at 8.
  return pattern.substr(0, at) + next + pattern.substr(at + 2);
}

}  // namespace

// The comparison is exact, so the catalogue's extension must be in capitals to count as a movie.
bool FotrixCtrl::IsAvi() const { return save_file_type_ == "AVI"; }

// The bit is set only once the timer really runs, so running_timers_ can be trusted to tell what
// is pending. Setting a timer that already runs starts its period afresh.
bool FotrixCtrl::SetControlTimer(UINT_PTR id, UINT period) {
  if (GetSafeHwnd() == nullptr || SetTimer(id, period) == 0) return false;
  running_timers_ |= 1u << id;
  return true;
}

// Killing a timer that isn't running does no harm, which lets the stopping methods go through a
// fixed list. The bit is cleared even when the window has gone.
void FotrixCtrl::KillControlTimer(UINT_PTR id) {
  if (GetSafeHwnd() != nullptr) KillTimer(id);
  running_timers_ &= ~(1u << id);
}

void FotrixCtrl::MarkSequenceActive() {
  sequence_active_ = TRUE;
  if (UIShown()) Ui().ShowSnapStop();
}

// ---- Snap -----------------------------------------------------------------------------------

BOOL FotrixCtrl::Snap() {
  const SHORT mode = automatic_snap_mode_;
  // The other modes depend on window timers or the live preview, so without a window only a normal
  // snap can go ahead.
  if (GetSafeHwnd() == nullptr && mode != kNormal) return FALSE;
  // The request holds for one snap: it moves into snap_only_ and is cleared, so the next Snap is
  // an ordinary one unless SnapOnly asks again.
  snap_only_ = snap_only_request_;
  snap_only_request_ = FALSE;
  busy_ = TRUE;
  if (UIShown()) Ui().LockNavigation();
  sequence_stopped_ = FALSE;

  if (sequence_active_) {
    // A second press during a sequence goes on with it rather than starting another.
    if (UIShown()) {
      if (mode == kAuto || mode == kMovie || mode == kTimelapse) Ui().ShowSnapStop();
      Ui().ShowStatusGraphic(false);
    }
    if (mode == kMovie) {
      // State 0 means a movie is being recorded. It must be set before Preview, which reads it to
      // mark the control busy and to leave out the time-out.
      movie_state_ = 0;
      return Preview();
    }
    if (mode == kTimelapse && schedule_.NeedsReschedule()) {
      schedule_.ComputeNext(&time_text_);
      if (UIShown()) Ui().ShowTimelapsePage();
    }
    StartSnapStep();
    return TRUE;
  }

  // This runs only for a new sequence. It also clears movie_ready_, so the modes below create a
  // new movie and don't add to the last one.
  DropRecordings();
  sequence_started_ = TRUE;
  sequence_active_ = FALSE;
  real_time_rate_ = FALSE;
  const auto arm_and_prepare = [this] {
    ArmSound(true);
    if (audio_requested_) PrepareSoundFile();
  };
  // CreateMovie sets movie_ready_ only on success. After a failure here, StartSnapStep tries once
  // more if recording was requested.
  const auto movie_unless_ready = [this] {
    if (!movie_ready_) CreateMovie();
  };
  switch (mode) {
    case kNormal: {
      save_each_picture_ = FALSE;
      arm_and_prepare();
      ArmSound(false);
      if (IsAvi()) {
        real_time_rate_ = FALSE;
        movie_unless_ready();
        // With the sequence marked active, the next press takes the branch above, skips
        // DropRecordings and so adds its picture to the same movie.
        sequence_active_ = TRUE;
      }
      const BOOL result = StartSnapStep();
      if (UIShown()) Ui().LeavePreview();
      return result;
    }
    case kAuto:
      save_each_picture_ = FALSE;
      if (UIShown()) Ui().LeavePreview();
      arm_and_prepare();
      if (IsAvi()) {
        // The rate must be chosen before StartSnapStep, which passes it on when it starts the
        // movie's clocks.
        real_time_rate_ = TRUE;
        movie_unless_ready();
      } else {
        // For stills the sound is armed only while the note is prepared; a movie in this mode
        // leaves it armed.
        ArmSound(false);
      }
      MarkSequenceActive();
      return StartSnapStep();
    case kDelay:
      save_each_picture_ = FALSE;
      arm_and_prepare();
      ArmSound(false);
      if (IsAvi()) {
        real_time_rate_ = TRUE;
        movie_unless_ready();
        sequence_active_ = TRUE;
      }
      return StartSnapStep();
    case kMovie:
      save_each_picture_ = FALSE;
      arm_and_prepare();
      real_time_rate_ = TRUE;
      movie_unless_ready();
      MarkSequenceActive();
      movie_state_ = 0;
      // Preview sets no time-out while a movie records, but it doesn't stop one left from an
      // earlier preview, which would end the recording.
      KillControlTimer(kPreviewTimer);
      return Preview();
    case kTimelapse:
      schedule_.SetActive(true);
      schedule_.ComputeNext(&time_text_);
      if (UIShown()) Ui().ShowTimelapsePage();
      ArmSound(false);
      // A time-lapse records no sound note.
      audio_requested_ = FALSE;
      if (!IsAvi()) {
        // The compression within the save format's maximum, as its setter keeps it.
        SetSaveFileCompression(save_file_compression_);
        save_each_picture_ = TRUE;
      } else {
        real_time_rate_ = FALSE;
        movie_unless_ready();
      }
      MarkSequenceActive();
      return StartSnapStep();
    default:
      save_each_picture_ = FALSE;
      return StartSnapStep();
  }
}

// A normal snap happens at once. Automatic, delayed and time-lapse snaps only set a timer here,
// and OnControlTimer carries them on. Movie mode has no step of its own, since Snap goes to
// Preview instead.
BOOL FotrixCtrl::StartSnapStep() {
  if (recording_requested_ && !movie_ready_) CreateMovie();
  if (movie_ready_) StartMovieClock();
  UINT_PTR timer = 0;
  UINT period = 0;
  switch (automatic_snap_mode_) {
    case kNormal: return SnapNow();
    case kAuto:
      timer = kAutoTimer;
      period = 2000;
      break;
    case kDelay:
      // A countdown of no steps would count down past one for ever and never snap: it takes the
      // one shortest step.
      delay_counter_ = delay_snap_time_ > 0 ? delay_snap_time_ : SHORT(1);
      if (UIShown()) Ui().StartCountdown(delay_counter_);
      SoundCue("DelayCnt", SND_ASYNC | SND_NODEFAULT);
      timer = kDelayTimer;
      // The setting gives both the number of steps and their length in tenths of a second. A value
      // of 3 makes three ticks of 300 ms, 900 ms in all; a value of 10 makes ten ticks of 1000 ms,
      // 10 seconds in all.
      period = UINT(delay_counter_) * 100;
      break;
    case kTimelapse:
      time_text_ = FormatTime(schedule_.next());
      if (UIShown()) Ui().ShowStatusText(TimelapseStatus(time_text_).c_str());
      timer = kTimelapseTimer;
      // This is a polling interval and not the time between pictures: every 3 seconds
      // OnTimelapsePoll asks the schedule whether the next picture is due.
      period = 3000;
      break;
    default: return FALSE;
  }
  if (!SetControlTimer(timer, period)) {
    FireError(FTX_CTL_E_CANTSETTIMER, "Can't Set Timer");
    return FALSE;
  }
  return TRUE;
}

BOOL FotrixCtrl::SnapNow() {
  if (!acquire_) return FALSE;
  last_progress_phase_ = 0;
  HRESULT hr = S_OK;
  if (UIShown()) {
    hr = acquire_->Snap();
    Ui().ShowText12();
  } else {
    // Without the UI the device also processes, into an image buffer of its own, unless only
    // the raw frame is wanted.
    hr = snap_only_ ? acquire_->Snap() : acquire_->SnapInto(nullptr);
  }
  if (FAILED(hr)) {
    // A snap the device refuses ends the sequence, so the next press starts a new one.
    sequence_active_ = FALSE;
    busy_ = FALSE;
    if (UIShown()) {
      Ui().EndProgress();
      Ui().ShowSnap();
    }
    return FALSE;
  }
  // Once the snap has started, the preview counts as ended, so a later Preview starts the device's
  // preview again.
  previewing_ = FALSE;
  return TRUE;
}

BOOL FotrixCtrl::PrepareToSnap() { return port_ && SUCCEEDED(port_->PrepareToSnap()) ? TRUE : FALSE; }

BOOL FotrixCtrl::SnapOnly() {
  if (UIShown() || busy_) return FALSE;
  // Snap takes up this flag and clears it. The checks above come first so that a refused call
  // leaves no request behind for a later snap.
  snap_only_request_ = TRUE;
  return Snap();
}

// ---- Timers -----------------------------------------------------------------------------------

void FotrixCtrl::OnControlTimer(UINT_PTR id) {
  switch (id) {
    case kPreviewTimer:
      // Window timers repeat until killed, so a timer meant to fire once is killed on its first
      // tick.
      KillControlTimer(kPreviewTimer);
      FireEvent(kEventPreviewTimeout);
      // The flag is read after the event, so a preview that the container's handler has already
      // ended is not aborted again.
      if (previewing_) UserAbort();
      break;
    case kDelayTimer: OnDelayStep(); break;
    case kAutoTimer:
      KillControlTimer(kAutoTimer);
      // The sequence may have been aborted since the timer was set, and then no picture is taken.
      if (sequence_active_) SnapNow();
      break;
    case kTimelapseTimer: OnTimelapsePoll(); break;
    case kStatusTimer:
      Ui().RevertStatus();
      KillControlTimer(kStatusTimer);
      break;
    default: break;
  }
}

void FotrixCtrl::StartStatusTimer() { SetControlTimer(kStatusTimer, 1000); }

void FotrixCtrl::OnDelayStep() {
  // The old value decides the step. Starting from 3, the first tick leaves 2 and plays the count,
  // the second leaves 1 and prepares the camera, and the third finds 1 and snaps. Starting from 1,
  // the first tick snaps without the preparing step.
  const SHORT old = delay_counter_--;
  if (old != 1) {
    if (delay_counter_ != 1) {
      SoundCue("DelayCnt", SND_ASYNC | SND_NODEFAULT);
    } else {
      // The last step: the camera gets ready while the user hears that the picture comes.
      SoundCue("DelayDn", SND_ASYNC | SND_NODEFAULT);
      if (!PrepareToSnap()) KillControlTimer(kDelayTimer);
    }
    if (UIShown()) Ui().ShowCountdown(delay_counter_, delay_snap_time_);
    return;
  }
  KillControlTimer(kDelayTimer);
  if (UIShown()) {
    Ui().EndProgress();
    // A stop asked for on the panel during the countdown is honoured here, at the last moment
    // before the picture.
    if (Ui().IsAbortRequested()) {
      Abort();
      return;
    }
    Ui().LeavePreview();
  }
  SnapNow();
}

void FotrixCtrl::OnTimelapsePoll() {
  std::string next;
  // Tick both says whether a picture is due and fills in the time to show, so the status line
  // follows the schedule at every poll.
  const bool due = schedule_.Tick(nullptr, &next);
  time_text_ = next;
  if (!due) {
    if (UIShown()) Ui().ShowStatusText(TimelapseStatus(time_text_).c_str());
    return;
  }
  // Polling stops while the picture is taken. It starts again when Snap is called for the running
  // sequence and reaches StartSnapStep.
  KillControlTimer(kTimelapseTimer);
  if (UIShown()) {
    Ui().EndProgress();
    if (Ui().IsAbortRequested()) {
      Abort();
      return;
    }
  }
  if (sequence_active_) SnapNow();
}

// ---- Preview ----------------------------------------------------------------------------------

BOOL FotrixCtrl::Preview() {
  if (!acquire_) return FALSE;
  picture_.CreateEmpty();
  if (UIShown()) Ui().ShowPreviewPage();
  // The preview buffer as PreviewType asks (it stays when it already fits).
  SetPreviewType(preview_type_);
  if (preview_buffer_ == nullptr) return FALSE;

  // The old frame goes first and the new one is stored only after its bitmap exists, so a failure
  // below leaves no half-made frame behind.
  frame_picture_ = {};
  ComRef<IPixvertImage> frame;
  if (FAILED(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage,
                              reinterpret_cast<void**>(frame.put()))) ||
      !frame) {
    FireError(FTX_CTL_E_CANTCREATEOBJECT, "Bitmap Object Creation Failed");
    return FALSE;
  }
  RECT size{};
  if (ResourceLibrary* resources = ModuleResources(); resources != nullptr) resources->LoadRect(kStatusViewRect, &size);
  if (FAILED(frame->Create(size.right - size.left, size.bottom - size.top, pixvert::PF_RGB24))) {
    FireError(FTX_CTL_E_CANTCREATEBITMAP, "Unable to Allocate Bitmap");
    return FALSE;
  }
  frame_picture_ = std::move(frame);
  if (movie_ready_) StartMovieClock();
  // The time-out is kept in seconds and the timer wants milliseconds: 15 becomes 15000. Zero means
  // no time-out, and a movie being recorded gets none.
  if (preview_time_out_ != 0 && movie_state_ != 0)
    SetControlTimer(kPreviewTimer, UINT(preview_time_out_) * 1000);

  HRESULT started = S_OK;
  // A preview that already runs is not started a second time; the result then stays S_OK and the
  // call succeeds.
  if (!previewing_) {
    previewing_ = TRUE;
    busy_ = movie_state_ == 0 ? TRUE : FALSE;
    started = preview_->StartPreview();
  }
  if (started == FTX_E_BUSY) {
    busy_ = FALSE;
    // A busy device is remembered here, and RearmPreviewTimeout makes the next attempt.
    preview_restart_pending_ = TRUE;
  } else {
    preview_restart_pending_ = FALSE;
  }
  return SUCCEEDED(started) ? TRUE : FALSE;
}

void FotrixCtrl::RearmPreviewTimeout() {
  if (movie_state_ == 0) return;
  // A pending restart goes through Preview, which sets the time-out itself. While a snap sequence
  // is under way the preview is not restarted, and only the timer is renewed.
  if (preview_restart_pending_ && !sequence_started_) {
    Preview();
  } else if (preview_time_out_ != 0) {
    SetControlTimer(kPreviewTimer, UINT(preview_time_out_) * 1000);
  }
}

// ---- Stopping ---------------------------------------------------------------------------------

BOOL FotrixCtrl::Abort() {
  // The timers go first, so that no later tick can start a snap in work that is being torn down.
  for (UINT_PTR timer : {kPreviewTimer, kDelayTimer, kAutoTimer, kTimelapseTimer}) KillControlTimer(timer);
  sequence_started_ = FALSE;
  FinishRecordings();
  HideFullScreen();
  BOOL result = TRUE;
  if (acquire_) {
    // The result tells only whether the device took the abort. The rest of the clean-up runs
    // either way, and with no device the answer is TRUE.
    result = SUCCEEDED(acquire_->Abort()) ? TRUE : FALSE;
    StopSounds();
    busy_ = FALSE;
    if (UIShown()) {
      Ui().UnlockNavigation();
      Ui().EndProgress();
      Ui().ShowSnap();
      Ui().StopNoise();
    }
    previewing_ = FALSE;
    ReapplyAcquireSettings();
  } else {
    StopSounds();
  }
  // From here on the state is that of no sequence: the next Snap starts a new one, and the movie,
  // already finished above, can let its format go.
  sequence_active_ = FALSE;
  movie_state_ = 2;
  movie().ReleaseMovieFormat();
  frame_picture_ = {};
  movie_ready_ = FALSE;
  return result;
}

void FotrixCtrl::StopCapture() {
  // The time-lapse timer is left out on purpose of scope: unlike Abort, this method also leaves
  // sequence_active_ and the recordings alone, so a waiting time-lapse goes on.
  for (UINT_PTR timer : {kPreviewTimer, kDelayTimer, kAutoTimer}) KillControlTimer(timer);
  HideFullScreen();
  if (acquire_) {
    acquire_->Abort();
    busy_ = FALSE;
    ReapplyAcquireSettings();
  }
  previewing_ = FALSE;
  movie_state_ = 2;
  StopSounds();
}

BOOL FotrixCtrl::StopSequence() {
  // Only a movie being recorded is in state 0. It is finished here and moves to state 1, while
  // Abort and StopCapture set 2.
  if (movie_state_ == 0) {
    FinishRecordings();
    busy_ = FALSE;
    movie_state_ = 1;
    Ui().EnableSave(true);
  }
  const unsigned snapping = (1u << kDelayTimer) | (1u << kAutoTimer) | (1u << kTimelapseTimer);
  // This test must come before the loop below, which clears the bits it reads. The mask is 4 + 8 +
  // 16 = 28, so a preview timer alone doesn't end the busy state.
  if (running_timers_ & snapping) busy_ = FALSE;
  for (UINT_PTR timer : {kPreviewTimer, kDelayTimer, kAutoTimer, kTimelapseTimer}) KillControlTimer(timer);
  if (Ui().HasFrame()) {
    Ui().ShowStatusGraphic(true);
    sequence_stopped_ = TRUE;
    Ui().UnlockNavigation();
  }
  return TRUE;
}

void FotrixCtrl::UserAbort() {
  Abort();
  LeavePreviewForSnap();
}

// The picture is taken or the work stopped: the panel leaves its live preview, which starts
// again with the user's next move.
void FotrixCtrl::LeavePreviewForSnap() {
  // The page must be checked before the next call, which moves the panel off the preview.
  if (UIShown() && Ui().IsOnPreviewPage()) preview_restart_pending_ = TRUE;
  LeavePreviewForAbort();
}

void FotrixCtrl::OnFieldSnapped() {
  LeavePreviewForSnap();
  // The cue comes after LeavePreviewForSnap, which ends by stopping sounds. It is left out while a
  // sound note is being recorded.
  if (!RecordingSound()) SoundCue("SnapPic", SND_ASYNC | SND_NODEFAULT);
  FireEvent(kEventFieldSnapped);
}

// Each stored value is sent through its own setter again, so the device gets the control's
// settings back after an abort.
void FotrixCtrl::ReapplyAcquireSettings() {
  SetCameraSource(camera_source_);
  SetSnapMode(snap_mode_);
  SetColorSource(color_source_);
  SetNegative(negative_);
}

}  // namespace fotrix
