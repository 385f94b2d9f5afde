// What a headless play leaves behind, read back for end-to-end checks: the frames the display
// captured (one PNG per presented frame, named by its sequence number and the virtual time it
// was shown) and the sound the audio output recorded.
//
// Frames are judged at the holds, the stretches where one frame stays on screen, because those
// are the only frames whose content does not depend on where a transition's flips fall against
// the display's vertical blanks; transition frames can shift by a field from one run to the next.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "norv/ddraw_test.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"

namespace tellarionplayer::test {

namespace fs = std::filesystem;

// A file's whole text (a log, a record of started programs).
inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct CapturedFrame {
  std::int64_t shown_us = 0;  // virtual time the frame was shown, in microseconds
  fs::path file;
};

// The captured frames in the order they were shown ("flip-SEQUENCE-MICROSECONDS.png").
inline std::vector<CapturedFrame> CapturedFrames(const fs::path& folder) {
  norv::ddraw::wait_for_captured_frames();
  std::vector<std::pair<unsigned, CapturedFrame>> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    unsigned sequence = 0;
    long long micros = 0;
    if (std::sscanf(name.c_str(), "flip-%u-%lld.png", &sequence, &micros) != 2) continue;
    found.push_back({sequence, CapturedFrame{micros, entry.path()}});
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<CapturedFrame> frames;
  for (auto& [sequence, frame] : found) frames.push_back(std::move(frame));
  return frames;
}

// A frame that stayed on screen: from when it was shown until the next frame (the last frame
// of a play stays until the end; its length is then -1).
struct Hold {
  std::int64_t start_us = 0;
  std::int64_t length_us = -1;
  // The frame before it (the end of the transition that led to it) and the frame after it.
  std::int64_t transition_start_us = 0;
  fs::path file;
  double seconds() const { return double(length_us) / 1e6; }
};

// Every frame that stayed at least `min_us` on screen, and the last frame. A hold's transition
// start is the first frame after the previous hold.
inline std::vector<Hold> Holds(const std::vector<CapturedFrame>& frames, std::int64_t min_us = 300'000) {
  std::vector<Hold> holds;
  std::size_t transition_first = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const bool last = i + 1 == frames.size();
    const std::int64_t length = last ? -1 : frames[i + 1].shown_us - frames[i].shown_us;
    if (!last && length < min_us) continue;
    holds.push_back(Hold{frames[i].shown_us, length, frames[transition_first].shown_us, frames[i].file});
    transition_first = i + 1;
  }
  return holds;
}

// A 64-bit FNV-1a hash of a PNG's pixels (0xRRGGBB, rows top-down), independent of how the
// file was compressed; 0 when it cannot be read.
inline std::uint64_t PixelHash(const fs::path& png) {
  norv::desktop::Image image;
  if (!norv::desktop::load_png(png, &image)) return 0;
  std::uint64_t hash = 0xcbf29ce484222325ull;
  auto mix = [&hash](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      hash ^= (value >> (8 * i)) & 0xFF;
      hash *= 0x100000001b3ull;
    }
  };
  mix(std::uint32_t(image.width));
  mix(std::uint32_t(image.height));
  for (std::uint32_t pixel : image.pixels) mix(pixel & 0xFFFFFF);
  return hash;
}

inline std::string HashText(std::uint64_t hash) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// Whether every pixel of a captured frame lies within `tolerance` of a colour in each channel
// (a flat picture shown through the play depth's palette).
inline ::testing::AssertionResult FrameIsFlatColour(const fs::path& png, std::uint32_t rgb, int tolerance) {
  norv::desktop::Image image;
  if (!norv::desktop::load_png(png, &image)) return ::testing::AssertionFailure() << "cannot read " << png;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t pixel = image.at(x, y);
      for (int shift : {0, 8, 16}) {
        const int have = int((pixel >> shift) & 0xFF), want = int((rgb >> shift) & 0xFF);
        if (std::abs(have - want) > tolerance) {
          char text[96];
          std::snprintf(text, sizeof text, "pixel %d,%d is %06x, not near %06x", x, y, pixel & 0xFFFFFF, rgb);
          return ::testing::AssertionFailure() << png.filename() << ": " << text;
        }
      }
    }
  return ::testing::AssertionSuccess();
}

// The recorded sound, mixed to one channel by sox, at 44.1 kHz; `effects` are sox effects
// applied on the way (a band-pass that keeps speech and drops the low music, for instance).
class RecordedSound {
 public:
  static constexpr int kRate = 44100;

  explicit RecordedSound(const fs::path& wav, const std::vector<std::string>& effects = {}) {
    std::string raw;
    std::vector<std::string> command{"sox", wav.string(), "-t", "raw", "-e", "signed-integer", "-b", "16", "-c", "1",
                                     "-r", "44100", "-"};
    command.insert(command.end(), effects.begin(), effects.end());
    status_ = norv::test::run_tool(command, &raw);
    samples_.resize(raw.size() / 2);
    for (std::size_t i = 0; i < samples_.size(); ++i) {
      const auto low = static_cast<unsigned char>(raw[2 * i]), high = static_cast<unsigned char>(raw[2 * i + 1]);
      samples_[i] = float(std::int16_t(std::uint16_t(low | (high << 8)))) / 32768.0f;
    }
  }

  bool read() const { return status_ == 0 && !samples_.empty(); }
  double seconds() const { return double(samples_.size()) / kRate; }

  // The root mean square of the samples in [start, start + length) seconds; 0 outside.
  double Rms(double start, double length) const {
    const auto from = std::size_t(std::clamp(start, 0.0, seconds()) * kRate);
    const auto to = std::size_t(std::clamp(start + length, 0.0, seconds()) * kRate);
    if (to <= from) return 0;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(samples_[i]) * samples_[i];
    return std::sqrt(sum / double(to - from));
  }

  // Where the show's own sound begins: the first stretch of sound that goes on for `span`
  // seconds without `gap` seconds of silence. Before it the engine, while it starts, may run its
  // sound output once to see that it works: a short sound that ends in silence. Silent stretches
  // are not recorded while nothing plays, but the show's looping sound keeps the recording going.
  // Empty when there is none.
  std::optional<double> ShowSoundStart(double span = 2.0, double gap = 0.25) const {
    constexpr double kStep = 0.01;
    constexpr double kSilent = 1e-4;
    std::optional<double> onset;
    double silent_for = 0;
    for (double at = 0; at + kStep <= seconds(); at += kStep) {
      if (Rms(at, kStep) < kSilent) {
        silent_for += kStep;
        if (silent_for >= gap) onset.reset();
        continue;
      }
      silent_for = 0;
      if (!onset) onset = at;
      if (at + kStep - *onset >= span) return onset;
    }
    return std::nullopt;
  }

  // The first time in [from, to) where `window` seconds of sound reach `level` RMS.
  std::optional<double> FirstAbove(double level, double from, double to, double window = 0.02) const {
    for (double at = from; at + window <= std::min(to, seconds()); at += window / 2)
      if (Rms(at, window) >= level) return at;
    return std::nullopt;
  }

 private:
  int status_ = -1;
  std::vector<float> samples_;
};

// A picture item of a generated show: a flat 640x480 colour, shown for a duration, with a
// sound file of the show's folder or none.
struct FlatPicture {
  std::uint32_t rgb;
  double duration;
  const char* sound;
};

// Writes a show of flat pictures (made by ImageMagick) over an optional looping show sound into
// `folder`; returns its path.
inline fs::path WriteFlatShow(const fs::path& folder, const std::vector<FlatPicture>& pictures,
                              const char* show_sound) {
  fs::create_directories(folder / "Pics");
  std::string text = "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\n";
  if (show_sound) text += std::string("SoundFilename=") + show_sound + "\n";
  text += "Type=1\n";
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const std::string name = std::string("p").append(std::to_string(i)) + ".bmp";
    char colour[16], duration[32];
    std::snprintf(colour, sizeof colour, "xc:#%06x", pictures[i].rgb);
    std::snprintf(duration, sizeof duration, "%f", pictures[i].duration);
    EXPECT_EQ(norv::test::run_tool({"convert", "-size", "640x480", colour, "BMP3:" + (folder / "Pics" / name).string()}),
              0);
    text += "\n[Object " + std::to_string(i) + "]\nDuration=" + duration + "\nFilename=Pics\\" + name + "\n";
    if (pictures[i].sound) text += std::string("SoundFilename=") + pictures[i].sound + "\n";
    text += "Type=2\n";
  }
  const fs::path show = folder / "show.tlv";
  std::ofstream(show) << text;
  return show;
}

// Runs the player of `program_folder` on a show, headless on the virtual clock, with the working
// folder `start_folder` and further settings ("NORV_CAPTURE=...", ...); returns its exit status.
inline int PlayHeadless(const fs::path& program_folder, const fs::path& show, const fs::path& start_folder,
                        const std::vector<std::string>& settings) {
  std::vector<std::string> command{"env", "-C", start_folder.string(), "NORV_DISPLAY=headless", "NORV_CLOCK=virtual"};
  command.insert(command.end(), settings.begin(), settings.end());
  command.push_back((program_folder / "TellarionPlayer").string());
  command.push_back(show.string());
  return norv::test::run_tool(command);
}

// Sets up `folder` as a player's program folder: a copy of the player (it keeps its log and
// settings beside itself), and the engine and picture library of this build registered in the
// test's own registry (NORV_ROOT) as the installer and the demo command do. The engine keeps
// its display analysis beside itself too; it analyses the display the first time it starts,
// presenting frames and switching modes of its own, so a first short play here leaves the
// plays that follow with the show's own frames and modes.
inline ::testing::AssertionResult InstallPlayer(const fs::path& folder) {
  for (const char* tool : {"sox", "convert", "env"})
    if (!norv::test::have_tool(tool)) return ::testing::AssertionFailure() << tool << " is missing";
  std::error_code error;
  fs::copy_file(norv::test::bin_dir() / "TellarionPlayer", folder / "TellarionPlayer",
                fs::copy_options::overwrite_existing, error);
  if (error) return ::testing::AssertionFailure() << "cannot copy the player: " << error.message();
  for (const char* server : {"vireo.so", "pixvert2.so", "zxr_mmx.so"}) {
    const fs::path built = norv::test::bin_dir() / server;
    if (!fs::exists(built)) return ::testing::AssertionFailure() << built << " was not built";
    fs::copy_file(built, folder / server, fs::copy_options::overwrite_existing, error);
    if (error) return ::testing::AssertionFailure() << "cannot copy " << built << ": " << error.message();
    const int status =
        norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s", (folder / server).string()});
    if (status != 0) return ::testing::AssertionFailure() << "regsvr32 " << server << " exited with " << status;
  }
  const fs::path prime = WriteFlatShow(folder / "Prime", {{0x000000, 0.1, nullptr}}, nullptr);
  const int status = PlayHeadless(folder, prime, prime.parent_path(), {"NORV_AUDIO=null"});
  if (status != 0) return ::testing::AssertionFailure() << "the first play ended with " << status;
  return ::testing::AssertionSuccess();
}

}  // namespace tellarionplayer::test
