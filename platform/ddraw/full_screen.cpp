/*
 * Tracks whether a program owns the screen and whether a frame has been put on it, and passes
 * frames to the current display only while it is owned.
 */
#include "ddraw/full_screen.h"

#include <atomic>
#include <memory>
#include <utility>

#include "ddraw/display_modes.h"
#include "display/display.h"

namespace norv::ddraw {
namespace {

std::atomic<bool> g_owned{false};
std::atomic<bool> g_showing{false};

}  // namespace

void set_full_screen_owned(bool owned) {
  if (g_owned.exchange(owned) != owned) play_mode_changed(owned);
  if (!owned) leave_full_screen();
}

bool full_screen_owned() { return g_owned; }

bool full_screen_shown() { return g_owned && platform::display::current().shows_full_screen(); }

void show_flipped_frame(std::shared_ptr<const desktop::Image> frame) {
  if (!g_owned) return;
  g_showing = true;
  platform::display::current().show_full_screen(std::move(frame));
}

void leave_full_screen() {
  // The exchange lets one caller end it, and none if no frame was shown since.
  if (g_showing.exchange(false)) platform::display::current().end_full_screen();
}

}  // namespace norv::ddraw
