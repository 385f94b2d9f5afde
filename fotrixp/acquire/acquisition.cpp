/*
 * Reads the video fields of one picture from the transport into the raw frame store, line by line.
 * Raw passes store a field's samples; difference passes combine them with the same field of a
 * later frame into luma and chroma. The pass loop asks for a field of the right parity, reads it,
 * and lets the returned Step decide whether to go on, repeat, start over, finish early or fail.
 * Finishing decodes the lines if they are still raw, fills in a missing last field and corrects
 * negatives. The transport stays locked throughout, and the closing step runs for failures too.
 */
#include "acquire/acquisition.h"

#include <array>
#include <cmath>
#include <cstring>

#include "acquire/burst_tracker.h"
#include "acquire/chroma_demodulator.h"
#include "acquire/composite_decoder.h"
#include "acquire/frame_difference.h"
#include "acquire/line_filters.h"
#include "acquire/line_interpolation.h"
#include "acquire/negative_colour.h"
#include "acquire/sample_stream.h"
#include "device/fotrix_device.h"
#include "frame/raw_frame.h"
#include "frame/snap_dump.h"
#include "transport/transport.h"
#include "win/sysinfo.h"
#include "win/timing.h"
#include "win/user.h"

namespace fotrixp {
namespace {

constexpr int kMostTries = 8;
constexpr int kLowestBurstLevel = 48;
constexpr int kOffsetLines = 3;
constexpr int kFieldLines = 280;
// The cap limits how long lost colour lasts: from 8, six lines with a burst bring the count to 2,
// below kColourKilled.
constexpr int kMostColourKiller = 8;
constexpr int kColourKilled = 3;
constexpr int kBurstPosition = 117;
constexpr int kRawSamples = 1292;
constexpr int kRawBytes = 2 + kRawSamples + 4;  // timing deviation, samples, two spare words
constexpr WORD kFieldParityKnown = 0x08;
constexpr WORD kFieldNoColour = 0x20;
constexpr DWORD kNtSleepAfterFirstLine = 100;
constexpr WORD kFieldPreroll = 1900;

static_assert(kRawBytes <= FotrixRawFrame::kSlotBytes);
static_assert(kRawSamples >= kRawLineReach);

// The transport's lock for the whole acquisition.
class TransportLock {
 public:
  // The destructor unlocks on whichever path run is left; copying is deleted because a copy would
  // unlock a second time.
  explicit TransportLock(FotrixTransport& transport) : transport_(transport) { transport_.Lock(); }
  ~TransportLock() { transport_.Unlock(); }
  TransportLock(const TransportLock&) = delete;
  TransportLock& operator=(const TransportLock&) = delete;

 private:
  FotrixTransport& transport_;
};

// next advances the pass, restart_field repeats it, and restart_attempt goes back to pass 0 and
// counts towards kMostTries. finish accepts the passes completed so far. Whoever returns fail must
// set failure_ first.
enum class Step { next, finish, restart_field, restart_attempt, fail };

// Serves a single run. It holds references to the device, store and transport, which must outlive
// it, and it changes the store as it goes.
class Acquisition {
 public:
  Acquisition(FotrixDevice& device, FotrixRawFrame& store, FotrixTransport& transport);
  int run();

 private:
  // The passes of every attempt until one ends.
  int run_attempts();
  void begin_attempt();
  // Waits for the field of `pass`, asking the client when the camera keeps failing.
  Step start_field(int pass);
  bool await_field();
  Step read_field(int pass);
  void store_raw_line(BYTE* slot);
  void frame_difference_line(int pass, int index, const BurstMeasure& burst, BYTE* slot);
  void take_burst(const BurstMeasure& burst);
  int finish();
  void end(int result);

  // The table entry of line `index` of `pass`: in the two-field modes the first field of a
  // frame goes to the odd entries and the second to the even ones.
  int entry_of(int pass, int index) const { return two_field_ ? 2 * index + ((pass & 1) ? 0 : 1) : index; }
  BYTE* slot_of(int pass, int index) {
    const std::size_t entry = std::size_t(entry_of(pass, index));
    return pass >= 4 ? store_.c_slots()[entry] : store_.slots()[entry];
  }
  // Bit 1 is set in passes 2, 3, 6 and 7.
  static bool is_difference_pass(int pass) { return (pass & 2) != 0; }
  // The one-field modes skip the odd pass numbers and run 0, 2, 4 and 6, so the pass tests hold
  // for both kinds of mode.
  int step() const { return two_field_ ? 1 : 2; }
  // Whether the field of `pass` has to be the odd one (the one-field modes take whichever the
  // first pass found).
  bool wants_odd_field(int pass) const { return two_field_ ? (pass & 1) == 0 : first_field_odd_; }
  HRESULT ask_client(bool field_lost);
  void progress(int phase);

  FotrixDevice& device_;
  FotrixRawFrame& store_;
  FotrixTransport& transport_;
  const int mode_;
  const bool two_field_;
  const bool second_sampling_;
  const bool colour_negative_;
  const int line_count_;
  const int lines_per_pass_;

  // The pass number to stop before: 2, 4 or 8. start_field can raise it from 2 to 4 while the loop
  // runs.
  int planned_ = 2;
  // The number of the pass that would come next, not a count of fields: after pass 0 it is 1 in a
  // two-field mode and 2 in a one-field mode. Up to 2, the store holds raw lines.
  int completed_ = 0;
  // These three counters are not cleared by begin_attempt, so they add up across attempts until
  // start_field sets them back.
  int attempts_ = 0;
  int waits_ = 0;
  int starts_ = 0;
  int failure_ = kAcquired;
  bool field_known_ = false;
  bool field_odd_ = false;
  bool parity_flag_seen_ = false;
  bool first_field_odd_ = false;
  WORD field_status_ = 0;
  int colour_killer_ = 0;
  short progress_done_ = 0;
  short progress_total_ = 0;

  SampleStream stream_;
  SnapDump dump_;
  LevelStatistics levels_;
  NoiseFilter noise_filter_;
  ChromaDemodulator demodulator_;
  NegativeColour negative_;
  std::array<BurstTracker, 8> trackers_{};
  // The burst of each pass's first line, which the pass two later is compared with.
  std::array<BurstVector, 8> first_bursts_{};
  std::array<BYTE, FotrixRawFrame::kSlotBytes> earlier_{};
  std::array<BYTE, kFotrixLineLength> spare_chroma_{};
  CompositeDecoder composite_;
};

Acquisition::Acquisition(FotrixDevice& device, FotrixRawFrame& store, FotrixTransport& transport)
    : device_(device),
      store_(store),
      transport_(transport),
      mode_(store.snap_mode()),
      two_field_(store.snap_mode() >= kFotrixSnapHQ),
      second_sampling_(store.has_plane_c()),
      colour_negative_(store.negative && store.colour_source),
      line_count_(store.line_count()),
      lines_per_pass_(two_field_ ? store.line_count() / 2 : store.line_count()) {}

void Acquisition::progress(int phase) {
  const short done = ++progress_done_, total = progress_total_;
  device_.NotifySinks([phase, done, total](IFotrixNotify* sink) { sink->ProgressChanged(phase, done, total); });
}

// The queued sink is preferred to the direct one. The reference obtained here is released after
// the call.
HRESULT Acquisition::ask_client(bool field_lost) {
  IFotrixNotify* sink = device_.QueuedSinkReference();
  if (!sink) sink = device_.DirectSinkReference();
  // Nobody to ask: as a client that leaves it to the device.
  if (!sink) return S_OK;
  const HRESULT answer = sink->QueryNotify(field_lost);
  sink->Release();
  return answer;
}

int Acquisition::run() {
  TransportLock lock(transport_);
  if (mode_ != kFotrixSnapMoving) transport_.SetPower(TRUE, 2);
  // Four passes of 240 lines in a two-field mode of 480 lines make 960 steps, twice line_count;
  // eight passes make four times. Correcting a negative adds one more line_count.
  progress_total_ = short(((mode_ < kFotrixSnapHQ35ns ? 2 : 4) + (colour_negative_ ? 1 : 0)) * line_count_);
  const short total = progress_total_;
  device_.NotifySinks([total](IFotrixNotify* sink) { sink->ProgressChanged(0, 0, total); });

  int result = kAcquired;
  // The high bit says that the key is down now, so Ctrl and Shift must both be held as the
  // acquisition starts. If the dump cannot be opened, no field is read.
  const bool dump_wanted = (GetAsyncKeyState(VK_CONTROL) & 0x8000) && (GetAsyncKeyState(VK_SHIFT) & 0x8000);
  if (dump_wanted && !dump_.open(SnapDump::kFileName)) {
    result = kAcquireNoDump;
  } else {
    result = run_attempts();
    if (result == kAcquired) result = finish();
  }
  // Runs for failures as well, and before the lock is released on return.
  end(result);
  return result;
}

void Acquisition::begin_attempt() {
  levels_.reset();
  negative_.reset();
  colour_killer_ = 0;
  stream_.reset_sync();
  for (BurstTracker& tracker : trackers_) tracker.reset();
  // A field held for a moving picture is read out by start_field, so the auto-feed line is then
  // left alone.
  if (!(store_.moving && transport_.GetStatusHold())) transport_.SetAutoFeedLine(TRUE);
  field_known_ = false;
  parity_flag_seen_ = false;
  // A plain acquisition begins with the raw passes alone; whether difference passes follow depends
  // on the field status, which is not known yet.
  planned_ = second_sampling_ ? 8 : 2;
  completed_ = 0;
  progress_done_ = 0;
}

int Acquisition::run_attempts() {
  for (;;) {
    begin_attempt();
    int pass = 0;
    bool restart = false;
    while (pass < planned_ && !restart) {
      transport_.SetShortLine(pass >= 4 ? TRUE : FALSE);
      // Passes from 4 on are read with the short line setting, so the sync found in the earlier
      // ones is dropped.
      if (pass == 4) stream_.reset_sync();
      Step step = start_field(pass);
      if (step == Step::next) step = read_field(pass);
      switch (step) {
        case Step::next:
          completed_ = pass + this->step();
          transport_.ResetStatusHold();
          pass += this->step();
          break;
        // The pass number stays as it is. start_field counts the repeat in starts_, which keeps
        // the repeats from going on without end.
        case Step::restart_field: break;
        case Step::restart_attempt:
          ++attempts_;
          restart = true;
          break;
        case Step::finish: return kAcquired;
        case Step::fail: return failure_;
      }
    }
    if (!restart) return kAcquired;
  }
}

bool Acquisition::await_field() {
  ++waits_;
  if (!transport_.WaitForField()) return false;
  field_status_ = transport_.GetFieldStatus();
  // The camera marks its odd field; the flag then stays with the status (until the auto-feed
  // line is set again), and the fields alternate from there.
  if ((field_status_ & kFieldParityKnown) && !parity_flag_seen_) {
    parity_flag_seen_ = true;
    field_odd_ = true;
  } else {
    // Until the camera marks a field, the first one is taken as even and the rest alternate: even,
    // odd, even. Each wait must therefore stand for one field.
    field_odd_ = field_known_ ? !field_odd_ : false;
  }
  field_known_ = true;
  return true;
}

Step Acquisition::start_field(int pass) {
  for (;;) {
    if (attempts_ > kMostTries || waits_ > kMostTries || starts_ > kMostTries) {
      // True when waits or starts ran out, false when whole attempts did. It is passed to the
      // client and also picks the failure code.
      const bool field_lost = attempts_ <= kMostTries;
      const HRESULT answer = ask_client(field_lost);
      // An answer of 1 means try again: parity is forgotten and the counters start from zero. With
      // S_OK or E_NOTIMPL the decision is made here, and completed passes are accepted before
      // giving up is considered.
      if (answer == 1) {
        transport_.ResetStatusHold();
        transport_.SetAutoFeedLine(TRUE);
        parity_flag_seen_ = false;
        field_known_ = false;
        attempts_ = waits_ = starts_ = 0;
      } else if (answer != S_OK && answer != E_NOTIMPL) {
        failure_ = field_lost ? kAcquireStopped : kAcquireGaveUp;
        return Step::fail;
      } else if (completed_ > 0) {
        return Step::finish;
      } else if (!store_.camera_source || attempts_ >= kMostTries) {
        failure_ = kAcquireGaveUp;
        return Step::fail;
      } else {
        // Perhaps no camera but a video source: its status means nothing.
        store_.camera_source = false;
        // With camera_source off, the status test below no longer turns fields away. If the
        // counters run out again without a completed pass, the branch above gives up.
        attempts_ = waits_ = starts_ = 0;
      }
    }
    if (store_.moving && transport_.GetStatusHold()) {
      // The field the preview left in the camera's memory, from where a field's lines begin.
      transport_.RestartReadout();
      transport_.ReadData(nullptr, kFieldPreroll);
      field_status_ = transport_.GetFieldStatus();
    } else {
      if (!await_field()) {
        if (completed_ > 0) return Step::finish;
        failure_ = kAcquireNoField;
        return Step::fail;
      }
      // The first pass of a one-field mode takes whichever field comes; its parity is noted below
      // and the later passes must match it.
      const bool parity_matters = two_field_ || pass > 0;
      if (parity_matters && field_odd_ != wants_odd_field(pass)) {
        if (!await_field()) {
          if (completed_ > 0) return Step::finish;
          failure_ = kAcquireNoField;
          return Step::fail;
        }
        // One more wait normally brings the other parity. It does not when the camera's first odd
        // mark arrives on that second wait: the field is then odd again although an even one was
        // wanted.
        if (field_odd_ != wants_odd_field(pass)) {
          ++starts_;
          continue;
        }
      }
      if (pass == 0) first_field_odd_ = field_odd_;
    }
    // Good starts count too, so fields that read_field sends back also use up the tries.
    ++starts_;
    if (field_status_ & kFieldParityKnown) {
      if (!(field_status_ & kFieldNoColour)) transport_.ClearFieldStatus();
    } else if (field_status_ != 0 && store_.camera_source) {
      continue;
    }
    const bool frame_complete = two_field_ ? (pass & 1) != 0 : pass == 0;
    const bool camera_colour =
        (field_status_ & kFieldParityKnown) ? !(field_status_ & kFieldNoColour) : field_status_ == 0;
    // Reached while the last raw pass starts: the passes grow from 2 to 4 for a still colour
    // picture whose field status reports colour. Otherwise planned_ stays at 2 and finish decodes
    // the raw lines.
    if (frame_complete && planned_ == 2 && !store_.moving && store_.colour_source && camera_colour) planned_ = 4;
    return Step::next;
  }
}

// A line without a burst raises the count and a line with one lowers it, so colour is dropped
// after a run of misses, not after a single one.
void Acquisition::take_burst(const BurstMeasure& burst) {
  if (burst.present) {
    if (colour_killer_ > 0) --colour_killer_;
  } else if (colour_killer_ < kMostColourKiller) {
    ++colour_killer_;
  }
}

Step Acquisition::read_field(int pass) {
  dump_.begin_record(pass, transport_.GetFieldStatus(), std::uint32_t(transport_.GetBytesRemaining()));
  stream_.begin(transport_, &dump_);
  for (int i = 0; i < kOffsetLines; ++i) {
    if (!stream_.next_line()) break;
    stream_.measure_offset();
  }
  // Centres the wanted lines in the field: with 240 lines a pass, (280 - 240) / 2 = 20 lines are
  // passed over after the offset lines.
  for (int i = 0; i < (kFieldLines - lines_per_pass_) / 2; ++i) stream_.next_line();

  for (int index = 0; index < lines_per_pass_; ++index) {
    if (transport_.IsFieldFlag40() || !stream_.next_line()) {
      // A lost field. What the earlier passes stored is kept, unless this pass has already
      // overwritten lines that the finish would decode as raw ones: then the frame starts over.
      if (is_difference_pass(pass) && index > 0 && completed_ <= 2) return Step::restart_attempt;
      // Losing pass 3 of a two-field mode ends up here with completed_ at 3, and finish then
      // interpolates the missing lines.
      if (completed_ > 0) return Step::finish;
      failure_ = kAcquireNoField;
      return Step::fail;
    }
    // Raw passes look at the burst of their first line only.
    BurstMeasure burst;
    if (index == 0 || is_difference_pass(pass)) {
      burst = stream_.measure_burst();
      take_burst(burst);
    }
    if (index == 0) {
      // A weak burst on the first line starts the attempt over only while no pass is complete;
      // after that it ends the acquisition.
      if (burst.level < kLowestBurstLevel) {
        if (completed_ > 0) {
          failure_ = kAcquireGaveUp;
          return Step::fail;
        }
        return Step::restart_attempt;
      }
      first_bursts_[std::size_t(pass)] = {burst.cos_phase, burst.sin_phase};
      if (is_difference_pass(pass) && (field_status_ & kFieldParityKnown) && colour_killer_ < kColourKilled) {
        // The earlier frame's burst must be this one's opposite, or the difference cancels no
        // luma: wait for another field.
        const BurstVector& earlier = first_bursts_[std::size_t(pass - 2)];
        // Opposite bursts such as (30, 40) and (-30, -40) add up to 0 and pass; equal ones add up
        // to 140. The test comes before the slot is written, so a repeated pass still finds the
        // earlier line there.
        if (std::abs(burst.cos_phase + earlier.x) + std::abs(burst.sin_phase + earlier.y) > BurstTracker::kSameBurst)
          return Step::restart_field;
      }
    }
    BYTE* slot = slot_of(pass, index);
    if (is_difference_pass(pass)) {
      frame_difference_line(pass, index, burst, slot);
    } else {
      store_raw_line(slot);
    }
    // Asked after each stored line, so an abort takes effect within a field.
    if (device_.AbortRequested()) {
      failure_ = kAcquireStopped;
      return Step::fail;
    }
    progress(0);
    if (index == 0) {
      device_.NotifySinks([](IFotrixNotify* sink) { sink->FieldSnapped(); });
      if (device_.Platform() == VER_PLATFORM_WIN32_NT) Sleep(kNtSleepAfterFirstLine);
    }
  }
  stream_.drain_to_dump();
  return Step::next;
}

void Acquisition::store_raw_line(BYTE* slot) {
  // The deviation goes first, low byte first: -2 is stored as 0xFE, 0xFF. The four spare bytes at
  // the end are zeroed.
  const std::int16_t deviation = stream_.deviation();
  slot[0] = BYTE(deviation);
  slot[1] = BYTE(std::uint16_t(deviation) >> 8);
  std::memcpy(slot + 2, stream_.line(), kRawSamples);
  std::memset(slot + 2 + kRawSamples, 0, kRawBytes - 2 - kRawSamples);
}

void Acquisition::frame_difference_line(int pass, int index, const BurstMeasure& burst, BYTE* slot) {
  // The luma and chroma are written over the raw line in the same slot, so its samples must be
  // copied out first.
  std::memcpy(earlier_.data(), slot, kRawBytes);
  BurstTracker& tracker = trackers_[std::size_t(pass)];
  // The tracker follows the burst even on lines without colour, so it is up to date when colour
  // returns. It has to be updated before begin_line uses it.
  tracker.update({burst.cos_phase, burst.sin_phase}, burst.gain, stream_.line_length() - stream_.deviation(),
                 kBurstPosition - 2);
  const bool colour = store_.colour_source && colour_killer_ < kColourKilled;
  if (colour) demodulator_.begin_line(tracker);
  const bool plane_c = pass >= 4;
  const std::span<BYTE> luma(slot, kFotrixLineLength);
  const std::span<BYTE> chroma = plane_c ? std::span<BYTE>(spare_chroma_) : std::span<BYTE>(slot + kFotrixLineLength, kFotrixLineLength);
  const int level = FrameDifferenceLine(std::span<const BYTE>(earlier_.data() + 2, kRawSamples),
                                        std::span<const BYTE>(stream_.line(), std::size_t(SampleStream::kLineReach)),
                                        colour ? &demodulator_ : nullptr, luma, chroma);
  // The second sampling keeps its luma alone; its chroma went to the spare buffer, and the levels,
  // the negative and the noise filter do not take it in.
  if (plane_c) return;
  levels_.add(level);
  if (colour_negative_) negative_.add_line(luma, chroma);
  // The line above this one now has both its neighbours in this pass.
  if (index >= 2) {
    BYTE* centre = slot_of(pass, index - 1);
    const BYTE* above = slot_of(pass, index - 2);
    constexpr std::size_t n = kFotrixLineLength;
    noise_filter_.filter(std::span<BYTE>(centre, n), std::span<const BYTE>(above, n), std::span<const BYTE>(slot, n),
                         std::span<BYTE>(centre + n, n), std::span<const BYTE>(above + n, n),
                         std::span<const BYTE>(slot + n, n));
  }
}

int Acquisition::finish() {
  stream_.drain_to_dump();
  if (store_.moving) transport_.SetPower(FALSE, 1);
  if (completed_ <= 2) {
    // The lines are raw composite video: they are decoded in place.
    CompositeFrame frame;
    frame.line_length = stream_.line_length();
    frame.sync_level = stream_.sync_offset();
    frame.sync_variant = stream_.sync_variant();
    frame.passes = completed_;
    frame.colour = store_.colour_source;
    frame.colour_killer = colour_killer_;
    frame.levels = &levels_;
    frame.negative = colour_negative_ ? &negative_ : nullptr;
    frame.progress = [this] { progress(1); };
    frame.aborted = [this] { return device_.AbortRequested(); };
    // An aborted decode returns before complete is set, so the store stays marked as unfinished.
    if (!composite_.Decode(store_, frame)) return kAcquireStopped;
  } else if (completed_ == 3 && planned_ > 3) {
    // The last field of the second frame is missing: its lines come from the lines around them,
    // and the first, which has no line above, is the line below it.
    InterpolateEveryOtherLine(store_, 2, [&] { progress(1); });
    // The missing field owns the even entries, so interpolation starts at entry 2 and entry 0 is
    // copied from entry 1.
    std::memcpy(store_.slots()[0], store_.slots()[1], FotrixRawFrame::kSlotBytes);
  }
  if (colour_negative_) {
    // Comes last, since it needs the finished lines and the levels gathered from the whole
    // picture.
    negative_.correct(store_, levels_.low(), levels_.high(), [&] { progress(1); });
  }
  store_.complete = true;
  return kAcquired;
}

void Acquisition::end(int result) {
  transport_.ResetStatusHold();
  // The pass count and levels are recorded for failures too; complete is what tells a usable
  // frame.
  store_.passes = std::uint8_t(completed_);
  store_.level_median = levels_.median();
  store_.level_high = levels_.high();
  store_.level_low = levels_.low();
  store_.stream_buffer.reset();
  if (result == kAcquired) {
    dump_.close();
  } else {
    // A dump is kept only when the acquisition succeeded.
    dump_.discard();
  }
  transport_.SetPower(FALSE, 1);
}

}  // namespace

int AcquireRawFrame(FotrixDevice& device, FotrixRawFrame& store, FotrixTransport& transport) {
  // Cleared before anything can fail; finish sets it again as its last step.
  store.complete = false;
  return Acquisition(device, store, transport).run();
}

}  // namespace fotrixp
