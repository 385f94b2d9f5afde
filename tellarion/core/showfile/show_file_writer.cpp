// Writing a show file: defaults left out, file names relative to the show's folder, written to
// a temporary file that replaces the show only when every write succeeded.
#include <cstdio>
#include <string>

#include "tellarion/program_base.h"
#include "tellarion/settings_file.h"
#include "tellarion/tellarion_show.h"
#include "tellarion/text_file.h"
#include "tellarion/warning_dialogs.h"
#include "win/timing.h"

namespace tellarion {
namespace {

std::string Format(const char* format, double value) {
  char text[512];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

const char* BoolText(bool value) { return value ? "true" : "false"; }

bool HoldsLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// A text field that would break its line (and so inject keys) is refused.
bool Writable(const ShowObject& object) {
  if (HoldsLineBreak(object.main_file()) || HoldsLineBreak(object.sound_file)) return false;
  for (const auto& aux : object.AuxSource)
    if (HoldsLineBreak(aux)) return false;
  return true;
}

}  // namespace

// The keys of one section in table order, leaving out every value equal to its default.
static void WriteKeys(TextWriter* out, const ShowObject& object, const std::string* file_name,
                      const std::string* sound_name) {
  const ShowObject& defaults = ShowObject::Defaults();
  char text[600];
  for (int i = 0; i < 4; ++i) {
    if (!object.AuxSource[std::size_t(i)].empty()) {
      std::snprintf(text, sizeof text, "AuxSource%d=%s\n", i + 1, object.AuxSource[std::size_t(i)].c_str());
      out->Write(text);
    }
  }
  if (object.BackgroundColor != 0) {
    std::snprintf(text, sizeof text, "BackgroundColor=%u\n", unsigned(object.BackgroundColor));
    out->Write(text);
  }
  for (int i = 0; i < 9; ++i) {
    if (object.indexed_background[std::size_t(i)] != 0) {
      std::snprintf(text, sizeof text, "BackgroundColor%d=%ld\n", i, long(object.indexed_background[std::size_t(i)]));
      out->Write(text);
    }
  }
  if (object.Balance != defaults.Balance) out->Write(Format("Balance=%lf\n", object.Balance));
  if (object.Delay != defaults.Delay) out->Write(Format("Delay=%lf\n", object.Delay));
  if (object.DelayEnable != defaults.DelayEnable) out->Write(std::string("DelayEnable=") + BoolText(object.DelayEnable) + "\n");
  if (object.Direction != defaults.Direction) out->Write("Direction=" + std::to_string(object.Direction) + "\n");
  if (object.Duration != defaults.Duration) out->Write(Format("Duration=%lf\n", object.Duration));
  if (object.DurationEnable != defaults.DurationEnable)
    out->Write(std::string("DurationEnable=") + BoolText(object.DurationEnable) + "\n");
  if (file_name != nullptr) out->Write("Filename=" + *file_name + "\n");
  if (object.Loop != defaults.Loop) out->Write(std::string("Loop=") + BoolText(object.Loop) + "\n");
  if (object.LoopBackgroundAudio != defaults.LoopBackgroundAudio)
    out->Write(std::string("LoopBackgroundAudio=") + BoolText(object.LoopBackgroundAudio) + "\n");
  if (object.Scale != defaults.Scale) out->Write(Format("Scale=%lf\n", object.Scale));
  if (sound_name != nullptr) out->Write("SoundFilename=" + *sound_name + "\n");
  if (object.Speed != defaults.Speed) out->Write(Format("Speed=%lf\n", object.Speed));
  if (object.type != defaults.type) out->Write("Type=" + std::to_string(object.type) + "\n");
  out->Write(Format("Volume=%lf\n", object.Volume));
  if (object.WaitForInput != defaults.WaitForInput)
    out->Write(std::string("WaitForInput=") + BoolText(object.WaitForInput) + "\n");
  if (object.X != defaults.X) out->Write(Format("X=%lf\n", object.X));
  if (object.Y != defaults.Y) out->Write(Format("Y=%lf\n", object.Y));
}

bool TellarionShow::WriteShowFile() {
  if (show_names_.path.empty() || items_.empty()) return false;
  // Only plain-text shows are written; a container show is read, never overwritten as text.
  if (EndsWithNoCase(show_names_.path, ".rjv")) return false;
  if (!Writable(*show_object_)) return false;
  for (const auto& item : items_)
    if (!Writable(item)) return false;
  if (program_ != nullptr && program_->warning_enabled(5) && FileExists(show_names_.path) &&
      ShowWarningDialog(*program_, 5) == 0) {
    // The user chose to keep the file: the caller tells that apart from a failure.
    SetLastError(kSaveDeclinedByUser);
    return false;
  }

  // Names are made relative to the show's own folder, never to a base folder.
  std::string saved_base;
  saved_base.swap(base_folder_);
  auto relative = [this](const std::string& path) {
    std::string text;
    return MakeRelativePath(path.c_str(), &text) ? text : path;
  };

  TextWriter out;
  SYSTEMTIME today{};
  GetLocalTime(&today);
  char header[200];
  std::snprintf(header, sizeof header, "[File ID]\nType=Tellarion\nVersion=%d.%d\nDate=%04d/%02d/%02d\n",
                program_ != nullptr ? program_->major_version() : 1, program_ != nullptr ? program_->minor_version() : 1,
                today.wYear, today.wMonth, today.wDay);
  out.Write(header);
  out.Write("\n[Show Object]\n");
  std::string show_sound = relative(show_object_->sound_file);
  WriteKeys(&out, *show_object_, nullptr, HasBaseName(show_sound) ? &show_sound : nullptr);
  int number = 0;
  for (const auto& item : items_) {
    out.Write("\n[Object " + std::to_string(number++) + "]\n");
    std::string file = item.main_file().empty() ? std::string() : relative(item.main_file());
    std::string sound = relative(item.sound_file);
    WriteKeys(&out, item, &file, HasBaseName(item.sound_file) ? &sound : nullptr);
  }
  base_folder_.swap(saved_base);

  if (!SaveFileReplacing(show_names_.path.c_str(), out.DiskBytes())) return false;
  MarkModified(false);
  return true;
}

}  // namespace tellarion
