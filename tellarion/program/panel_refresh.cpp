// The refresh of the panels' states: which main-panel buttons can be used, and what the open
// property panel shows of the current object, the show, the engine's master audio and the
// sounds. Nothing is changed but control states, texts and values.
#include <cstdio>
#include <string>

#include "ctlkit/com_ref.h"
#include "ctlkit/control.h"
#include "program/tellarion_program.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"

namespace tellarion::app {

namespace {

constexpr DWORD kStateDown = 0x1;
// Holds the inert bit 0x40 as well as the grey one 0x20, so that as a mask it lets Greyed, Enabled
// and Inert each replace the whole state the other two may have left.
constexpr DWORD kGreyAndInert = 0x60;
constexpr DWORD kInert = 0x40;
constexpr long kAttrColourValue = 28;

// Like the helpers below, passes over a null control, so the refresh can name a slot without
// checking that it is filled.
void Greyed(INorvControl* c) {
  if (c != nullptr) c->SetState(kGreyAndInert, kGreyAndInert);
}
void Enabled(INorvControl* c) {
  if (c != nullptr) c->SetState(0, kGreyAndInert);
}
// Sets the inert bit and clears the grey one: the control ignores presses without being greyed.
void Inert(INorvControl* c) {
  if (c != nullptr) c->SetState(kInert, kGreyAndInert);
}
void EnabledIf(INorvControl* c, bool on) { on ? Enabled(c) : Greyed(c); }
// The mask covers the down bit alone, so this can come before or after a greying call without
// undoing it.
void Down(INorvControl* c, bool down) {
  if (c != nullptr) c->SetState(down ? kStateDown : 0, kStateDown);
}
void Value(INorvControl* c, double value) {
  if (c != nullptr) c->SetDouble(value);
}
void LabelText(INorvControl* c, const std::string& text) {
  if (c != nullptr) c->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(text.c_str()));
}

// The file part of a path (after its last separator).
std::string FilePart(const std::string& path) {
  // The colon counts as a separator too, so "C:song.wav" gives "song.wav". A path that ends in a
  // separator gives an empty name, which callers take as no file.
  const std::size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Expects a bare file name: with folders still in front, a dot in a folder's name could be taken
// for the extension's.
std::string WithoutExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The current object's properties with the defaults the panels show when it cannot give one.
struct Shown {
  // Keeps a reference, not a copy, so the object must outlive this reader.
  explicit Shown(const ShowObject& o) : object(o) {}
  bool Bool(int id, bool fallback) const {
    bool value = fallback;
    // The fallback is returned again on failure, so whatever a failed getter left in the variable
    // is never shown.
    return object.GetBoolProperty(id, &value) ? value : fallback;
  }
  double Double(int id, double fallback) const {
    double value = fallback;
    return object.GetDoubleProperty(id, &value) ? value : fallback;
  }
  const ShowObject& object;
};

// Gives the string resource that stands in for the name of an item without a main file; kinds not
// listed share 31.
UINT KindStringId(int kind) {
  switch (kind) {
    case kContentShow: return 30;
    case kContentPicture: return 29;
    case kContentColour: return 26;
    case kContentFade: return 28;
    case kContentEffect: return 27;
    default: return 31;
  }
}

}  // namespace

// A ranking of 0 means the mode cannot be used. ModeRanking also gives 0 when there is no
// playback, so every mode is unavailable then.
bool TellarionProgram::IsModeUnavailable(int mode) { return ModeRanking(mode) == 0; }

bool TellarionProgram::UpdateMainPanelButtons() {
  // The panel hands each control out with a reference of its own.
  auto control = [this](long id) {
    // The ComRef takes over that reference and drops it. In control(id).get() the temporary lives
    // to the end of the full expression, long enough for the call it is passed to; a control
    // needed longer must be kept in a variable, as remove_ref is.
    return ctlkit::ComRef<INorvControl>(main_panel_ != nullptr ? main_panel_->FindControlById(id) : nullptr);
  };
  // True only when the sound's name was read and is empty. A missing object or a property that
  // cannot be read gives false, which leaves the Remove button usable.
  auto sound_has_no_name = [](const ShowObject* object) {
    std::string sound;
    return object != nullptr && object->GetStringProperty(property::kSoundFilename, &sound) && FilePart(sound).empty();
  };

  const auto remove_ref = control(1158);
  INorvControl* remove = remove_ref.get();
  ShowObject* current = GetCurrentObject();
  if (current == nullptr) {
    Greyed(remove);
  } else if (storyboard_ != nullptr && storyboard_->HasSelection() && storyboard_->IsAudioCellSelected() &&
             sound_has_no_name(current)) {
    Greyed(remove);
  } else if (show_tile_ != nullptr && show_tile_->HasSelection()) {
    // On the show tile only the sound can be removed: the button is grey unless the audio cell is
    // selected and does not lack a sound name.
    const bool audio = show_tile_->IsAudioCellSelected();
    EnabledIf(remove, audio && !sound_has_no_name(current));
  } else {
    Enabled(remove);
  }

  Down(control(1171).get(), property_panel_open);

  // Equality counts as scrolling: 5 items in 5 visible slots already enable these buttons.
  const bool scrolls = storyboard_ != nullptr && storyboard_->ItemCount() >= storyboard_->VisibleSlotCount();
  for (long id : {1161L, 1162L, 1183L}) EnabledIf(control(id).get(), scrolls);

  EnabledIf(control(1174).get(), storyboard_ != nullptr && storyboard_->HasSelection());

  const bool has_items = show() != nullptr && show()->GetObjectCount() > 0;
  EnabledIf(control(1173).get(), has_items);
  EnabledIf(control(1179).get(), has_items);
  return true;
}

bool TellarionProgram::UpdatePropertyPanel() {
  // Without a property window or a current object the refresh ends here with false and no control
  // is touched.
  ShowObject* current = property_window != nullptr ? GetCurrentObject() : nullptr;
  if (current == nullptr) return false;
  const PropertyPanelSlots& s = property_slots;
  const Shown shown(*current);
  // The sound threads change these as they go: each is read once for the whole refresh.
  const bool sound = sound_busy;
  const bool test_sound = test_sound_busy;
  const bool recording = narration_active;
  const bool recorded = narration_pending;

  // Greyed up front for a storyboard item; the branch for the show as a whole enables both again,
  // so this has to come before it.
  Greyed(s.loop_background_button);
  Greyed(s.repeat_sound_label);

  if (storyboard_ == nullptr || !storyboard_->HasSelection()) {
    // These values are what the knobs show when there is no playback to ask.
    double master_volume = 1.0, master_balance = 0.5;
    GetMasterAudio(&master_volume, &master_balance);

    EnabledIf(s.eight_bit_button, !IsModeUnavailable(0));
    EnabledIf(s.eight_bit_label, !IsModeUnavailable(0));
    const int best = GetBestModeDepth();
    // GetBestModeDepth gives bits: 16, 15, 8, or -1 when the engine is not started or ranks no
    // mode. The range therefore matches 8 alone, and the button is down when 8 bits is the best
    // there is, whatever the stored choice.
    Down(s.eight_bit_button, (best >= 0 && best <= 14) || DepthChoice() == 0);

    const bool no_high_colour = IsModeUnavailable(1) && IsModeUnavailable(2);
    EnabledIf(s.high_colour_button, !no_high_colour);
    EnabledIf(s.high_colour_label, !no_high_colour);
    Down(s.high_colour_button, DepthChoice() >= 1);
    const int rank15 = ModeRanking(1), rank16 = ModeRanking(2);
    // The lower nonzero ranking wins and a tie goes to 16 bits: rankings 1 and 2 read 32,768
    // colors, 2 and 1 read 65,536. HighColourChoice in the panel sink applies the same test, so
    // the label names the mode that a press chooses; change both together.
    LabelText(s.high_colour_label, rank15 != 0 && (rank16 == 0 || rank16 > rank15)
                                       ? "Use 32,768 colors (High Color)"
                                       : "Use 65,536 colors (High Color)");

    Value(s.master_balance_knob, master_balance);

    std::int32_t background = 0;
    // When the background cannot be read, the colour buttons keep the state they have.
    if (current->GetLongProperty(property::kBackgroundColor, &background)) {
      for (INorvControl* button : s.colour_buttons) {
        std::int32_t colour = 0;
        if (button != nullptr && SUCCEEDED(button->GetAttribute(kAttrColourValue, &colour)))
          Down(button, colour == background);
      }
    }
    for (INorvControl* c : {s.delay_box, s.delay_enable_button, s.wait_label, s.seconds_label}) Greyed(c);
    Down(s.loop_button, shown.Bool(property::kLoop, false));
    const bool loop_background = shown.Bool(property::kLoopBackgroundAudio, true);
    for (INorvControl* c : {s.loop_background_button, s.repeat_sound_label}) {
      Enabled(c);
      Down(c, loop_background);
    }
    Greyed(s.next_button);
    Greyed(s.previous_button);
    Value(s.master_volume_knob, master_volume);
    EnabledIf(s.package_button, show()->GetObjectCount() > 0);
  }

  // While a sound plays or is recorded the box keeps its present text. Otherwise 3725 seconds
  // reads "1:02:05".
  if (!sound && !recording && s.sound_length_box != nullptr) {
    const int seconds = GetSoundSeconds();
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    s.sound_length_box->SetText(text);
  }

  if (sound || recording) {
    Greyed(s.sound_test_button);
  } else if (test_sound) {
    Inert(s.sound_test_button);
  } else {
    Enabled(s.sound_test_button);
  }
  // While the test sound plays the button stays down and ignores presses; otherwise only its
  // down state is cleared, so that a button greyed above stays inert as well as greyed.
  if (s.sound_test_button != nullptr) {
    if (test_sound) {
      s.sound_test_button->SetState(kStateDown | kInert, kStateDown | kInert);
    } else {
      s.sound_test_button->SetState(0, kStateDown);
    }
  }

  Down(s.backward_button, shown.Bool(property::kDirectionBackward, false));
  Value(s.balance_knob, shown.Double(property::kBalance, 0.5));

  Value(s.delay_box, shown.Double(property::kDelay, 1.0));
  const bool delay_on = shown.Bool(property::kDelayEnable, false);
  Down(s.delay_enable_button, delay_on);
  delay_on ? Enabled(s.delay_box) : Inert(s.delay_box);

  std::string sound_file;
  const bool sound_readable = current->GetStringProperty(property::kSoundFilename, &sound_file);
  const std::string sound_name = sound_readable ? FilePart(sound_file) : std::string();
  // A recording still pending can be deleted even when the object has no sound file yet.
  EnabledIf(s.delete_sound_button, recorded || (sound_readable && !sound_file.empty()));

  Value(s.duration_box, shown.Double(property::kDuration, 2.0));
  const bool duration_on = shown.Bool(property::kDurationEnable, true);
  Down(s.duration_enable_button, duration_on);
  // Inert rather than greyed while the switch is off, so the stored duration stays visible but
  // cannot be edited.
  duration_on ? Enabled(s.duration_box) : Inert(s.duration_box);

  if (s.file_name_label != nullptr) {
    std::string name = FilePart(current->main_file());
    // An item without a file shows the name of its kind, cut to 19 characters. Pictures keep their
    // extension; the other kinds lose it.
    if (current->main_file().empty()) {
      name = LoadText(KindStringId(current->type)).substr(0, 19);
    } else if (current->type != kContentPicture) {
      name = WithoutExtension(name);
    }
    LabelText(s.file_name_label, name);
  }

  if (storyboard_ != nullptr && storyboard_->HasSelection()) {
    const int index = storyboard_->SelectedIndex();
    // At either end of the storyboard the button that would step past it is greyed.
    EnabledIf(s.next_button, index + 1 != storyboard_->ItemCount());
    EnabledIf(s.previous_button, index != 0);
  }

  const double scaling = shown.Double(property::kScale, 0.0);
  // Exact comparison works because the panel sink stores these same constants, which a double
  // holds exactly. Another scale leaves all three buttons up.
  Down(s.one_to_one_button, scaling == 1.0);
  Down(s.full_size_button, scaling == 0.0);
  Down(s.fill_screen_button, scaling == -1.0);

  // A pending recording takes precedence over the name of the stored file.
  if (recorded) {
    LabelText(s.sound_name_label, LoadText(33).substr(0, 39));
  } else if (!sound_name.empty()) {
    LabelText(s.sound_name_label, sound_name);
  } else {
    LabelText(s.sound_name_label, LoadText(32).substr(0, 39));
  }

  // Only a name that was read and found empty greys the button here; an unreadable one falls
  // through to the sound states below.
  if (sound_readable && sound_name.empty() && !recorded) {
    Greyed(s.play_button);
  } else if (test_sound || recording) {
    Greyed(s.play_button);
  } else if (sound) {
    Inert(s.play_button);
  } else {
    Enabled(s.play_button);
  }
  Down(s.play_button, sound);

  if (test_sound || sound) {
    Greyed(s.record_button);
  } else if (recording) {
    Inert(s.record_button);
  } else {
    Enabled(s.record_button);
  }
  Down(s.record_button, recording);

  Down(s.music_quality_button, narration_quality == 0);
  Down(s.narration_quality_button, narration_quality == 1);
  // Stop is usable exactly while one of the three sound activities runs.
  EnabledIf(s.stop_button, test_sound || recording || sound);

  const double speed = shown.Double(property::kSpeed, 1.25);
  // The box the sink stores typed speeds from shows the speed too, not only the three buttons.
  Value(s.speed_box, speed);
  // The same constants as the sink's speed rows. A typed speed such as 2.0 leaves all three
  // buttons up and shows only in the box.
  Down(s.slow_button, speed == 3.125);
  Down(s.medium_button, speed == 1.25);
  Down(s.fast_button, speed == 0.5);
  Value(s.volume_knob, shown.Double(property::kVolume, 0.5));
  Down(s.wait_for_input_button, shown.Bool(property::kWaitForInput, false));
  return true;
}

}  // namespace tellarion::app
