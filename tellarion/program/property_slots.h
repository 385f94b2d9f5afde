// The controls of the open property panel by role. The panel builder fills the roles its kind
// has; the refresh sets the state of what is there and skips the empty ones. No references are
// held: the panel, kept by its window, holds the controls.
#pragma once

#include <array>

struct INorvControl;

namespace tellarion::app {

struct PropertyPanelSlots {
  INorvControl* eight_bit_button = nullptr;
  INorvControl* eight_bit_label = nullptr;
  INorvControl* high_colour_button = nullptr;
  INorvControl* high_colour_label = nullptr;
  INorvControl* sound_length_box = nullptr;
  INorvControl* sound_level_label = nullptr;
  INorvControl* sound_properties_button = nullptr;
  INorvControl* sound_settings_button = nullptr;
  INorvControl* sound_test_button = nullptr;
  INorvControl* backward_button = nullptr;
  INorvControl* balance_knob = nullptr;
  INorvControl* master_balance_knob = nullptr;
  std::array<INorvControl*, 9> colour_buttons{};
  INorvControl* delay_box = nullptr;
  INorvControl* delay_enable_button = nullptr;
  INorvControl* wait_label = nullptr;
  INorvControl* seconds_label = nullptr;
  INorvControl* delete_button = nullptr;
  INorvControl* delete_sound_button = nullptr;
  INorvControl* duration_box = nullptr;
  INorvControl* duration_enable_button = nullptr;
  INorvControl* file_name_label = nullptr;
  INorvControl* forward_button = nullptr;
  INorvControl* loop_button = nullptr;
  INorvControl* loop_background_button = nullptr;
  INorvControl* repeat_sound_label = nullptr;
  INorvControl* package_button = nullptr;
  INorvControl* next_button = nullptr;
  INorvControl* previous_button = nullptr;
  INorvControl* one_to_one_button = nullptr;
  INorvControl* full_size_button = nullptr;
  INorvControl* fill_screen_button = nullptr;
  INorvControl* cd_track_button = nullptr;
  INorvControl* sound_name_label = nullptr;
  INorvControl* play_button = nullptr;
  INorvControl* record_button = nullptr;
  INorvControl* music_quality_button = nullptr;
  INorvControl* narration_quality_button = nullptr;
  INorvControl* stop_button = nullptr;
  INorvControl* speed_box = nullptr;
  INorvControl* slow_button = nullptr;
  INorvControl* medium_button = nullptr;
  INorvControl* fast_button = nullptr;
  INorvControl* video_mode_button = nullptr;
  INorvControl* video_properties_button = nullptr;
  INorvControl* volume_knob = nullptr;
  INorvControl* master_volume_knob = nullptr;
  INorvControl* wait_for_input_button = nullptr;
};

}  // namespace tellarion::app
