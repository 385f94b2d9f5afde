// Reading a show: the plain-text show file, the same text inside an RJV container, and the
// player list with its file-list sections.
#include <cstdlib>
#include <string>

#include "showfile/show_keys.h"
#include "tellarion/program_base.h"
#include "tellarion/result_codes.h"
#include "tellarion/settings_file.h"
#include "tellarion/tellarion_show.h"
#include "tellarion/text_file.h"
#include "win/crt.h"
#include "win/file.h"

namespace tellarion {
namespace {

using SectionEnd = TellarionShow::SectionEnd;

// Show lines are read in pieces of at most 511 characters.
constexpr std::size_t kShowLineBuffer = 512;

// The status of a file a show names: readable, present but unreadable, or missing.
int ReadableStatus(const std::string& path) {
  if (!FileExists(path)) return kStatusMissing;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return kStatusUnreadable;
  CloseHandle(file);
  return kStatusPresent;
}

// A section's lines end at an empty line or at a header. A file's section consumes that line;
// a container's leaves it under the cursor, so a header there starts the next section.
template <typename ProcessLine>
bool ReadSection(TextReader* file, SectionEnd end, ProcessLine process) {
  std::string line;
  for (;;) {
    if (end == SectionEnd::kLeft && (file->Peek() == '\n' || file->Peek() == '[')) return true;
    if (!file->ReadRawLine(&line, kShowLineBuffer)) return true;
    if (line.empty() || line[0] == '\n' || line[0] == '[') return true;
    if (line.back() == '\n') line.pop_back();
    if (!process(line)) return false;
  }
}

}  // namespace

void TellarionShow::AppendReadItem(const ShowObject& read) {
  // Read items are added as records: an item of kind show stays an item and opens nothing. The
  // statuses the reader found (present but unreadable among them) are kept; the others are
  // determined now.
  cursor_ = items_.insert(items_.end(), read);
  cursor_->file_status = read.file_status;
  cursor_->sound_file_status = read.sound_file_status;
  if (cursor_->file_status == kStatusUnknown) cursor_->CheckFileStatus();
  if (cursor_->sound_file_status == kStatusUnknown) cursor_->CheckSoundFileStatus();
  MarkModified(true);
}

bool TellarionShow::ReadShowFileID(TextReader* file, SectionEnd end) {
  return ReadSection(file, end, [this](const std::string& line) { return ReadShowFileID_ProcessLine(line); });
}

bool TellarionShow::ReadObject(TextReader* file, ShowObject* object, SectionEnd end) {
  if (object == nullptr) return false;
  return ReadSection(file, end, [this, object](const std::string& line) {
    ReadObject_ProcessLine(line, object);
    return true;
  });
}

bool TellarionShow::ReadShowFileID_ProcessLine(const std::string& line) {
  if (line.empty()) return true;
  std::size_t equals = line.find('=');
  if (equals == std::string::npos) return true;
  std::string key = line.substr(0, equals);
  std::string value = line.substr(equals + 1);
  const char* function = "TellarionShow::ReadShowFileID_ProcessLine";
  if (key == "Type") {
    if (value != "Tellarion" && program_ != nullptr)
      program_->ReportError(HRESULT(codes::kShowTypeWrong), function, codes::kShowSource, __LINE__, nullptr, true,
                            false, false);
    return true;
  }
  if (key == "Version" && program_ != nullptr) {
    long major = std::atol(value.c_str());
    std::size_t dot = value.find('.');
    long minor = dot == std::string::npos ? 0 : std::atol(value.c_str() + dot + 1);
    if (major > program_->major_version()) {
      program_->ReportError(HRESULT(codes::kShowMajorVersionHigh), function, codes::kShowSource, __LINE__, nullptr,
                            true, false, false);
      return false;
    }
    if (major == program_->major_version() && minor > program_->minor_version())
      program_->ReportError(HRESULT(codes::kShowMinorVersionHigh), function, codes::kShowSource, __LINE__, nullptr,
                            true, false, false);
  }
  return true;
}

bool TellarionShow::ReadObject_ProcessLine(const std::string& line, ShowObject* object) {
  if (object == nullptr) return false;
  if (line.empty()) return true;
  std::size_t equals = line.find('=');
  // A line without "=" carries no value, and an empty key names no field: both are ignored.
  if (equals == std::string::npos || equals == 0) return true;
  std::string_view key = std::string_view(line).substr(0, equals);
  std::string value = line.substr(equals + 1);
  bool any_aux = false;
  for (int number = 1; number <= 4; ++number) {
    if (showkeys::MatchesAux(key, number) && value.size() <= kMaxFileText) {
      object->AuxSource[std::size_t(number - 1)] = value;
      any_aux = true;
    }
  }
  if (any_aux) return true;
  using showkeys::Key;
  const char* text = value.c_str();
  switch (showkeys::Match(key)) {
    case Key::kBackgroundColor: object->BackgroundColor = static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)); break;
    case Key::kIndexedBackgroundColor: {
      std::string number(key.substr(15));
      long index = std::atol(number.c_str());
      if (!number.empty() && index >= 0 && index <= 8)
        object->indexed_background[std::size_t(index)] = static_cast<std::int32_t>(std::atol(text));
      break;
    }
    case Key::kBalance: object->Balance = std::atof(text); break;
    case Key::kDelay: object->Delay = std::atof(text); break;
    case Key::kDelayEnable: object->DelayEnable = value == "true"; break;
    case Key::kDirection: object->Direction = static_cast<int>(std::atol(text)); break;
    case Key::kDuration: object->Duration = std::atof(text); break;
    case Key::kDurationEnable: object->DurationEnable = value == "true"; break;
    case Key::kFilename: {
      // An empty name is an item without a file, not the show's folder.
      std::string resolved;
      if (value.empty()) {
        object->SetMainFile("");
      } else if (ResolvePath(text, &resolved) && object->SetMainFile(resolved.c_str()))
        object->file_status = ReadableStatus(resolved);
      break;
    }
    case Key::kLoop: object->Loop = value == "true"; break;
    case Key::kLoopBackgroundAudio: object->LoopBackgroundAudio = value == "true"; break;
    case Key::kScale: object->Scale = std::atof(text); break;
    case Key::kSoundFilename: {
      std::string resolved;
      if (value.empty()) {
        object->sound_file.clear();
      } else if (ResolvePath(text, &resolved)) {
        object->sound_file = resolved;
        if (HasBaseName(resolved)) object->sound_file_status = ReadableStatus(resolved);
      }
      break;
    }
    case Key::kSpeed: object->Speed = std::atof(text); break;
    case Key::kType: object->type = static_cast<int>(std::atol(text)); break;
    case Key::kVolume: object->Volume = std::atof(text); break;
    case Key::kWaitForInput: object->WaitForInput = value == "true"; break;
    case Key::kX: object->X = std::atof(text); break;
    case Key::kY: object->Y = std::atof(text); break;
    case Key::kAuxSource1: case Key::kAuxSource2: case Key::kAuxSource3: case Key::kAuxSource4:
    case Key::kNone: break;
  }
  return true;
}

bool TellarionShow::ReadShowText(TextReader* file, TextKind kind) {
  ClearObjects();
  show_object_ = std::make_unique<ShowObject>();
  const SectionEnd end = kind == TextKind::kContainer ? SectionEnd::kLeft : SectionEnd::kConsumed;
  std::string line;
  while (file->ReadLine(&line, kShowLineBuffer)) {
    if (line.rfind("[File ID]", 0) == 0) {
      if (!ReadShowFileID(file, end)) return false;
    } else if (line.rfind("[Object", 0) == 0 || line.rfind("[Show Object]", 0) == 0) {
      bool is_show_object = line[1] == 'S';
      ShowObject item;
      ReadObject(file, is_show_object ? show_object_.get() : &item, end);
      show_object_->SetMainFile(show_names_.name.c_str());
      if (!is_show_object) AppendReadItem(item);
    } else if (kind != TextKind::kContainer) {
      // The rest of the file is its file-list part. Only the player list may name files there:
      // a show from elsewhere must not make a package carry arbitrary local files. Containers
      // carry no file lists and skip such lines.
      if (kind == TextKind::kPlayerList && !ReadFileLists(file, line)) return false;
      break;
    }
  }
  MarkModified(false);
  return true;
}

bool TellarionShow::ReadFileLists(TextReader* file, const std::string& first_line) {
  bool system_list = false;
  std::string line = first_line;
  do {
    if (EqualsNoCase(line, "[Tellarion files]")) {
      system_list = false;
    } else if (EqualsNoCase(line, "[System files]")) {
      system_list = true;
    } else if (StartsWithNoCase(line, "Filename=")) {
      std::string name = line.substr(9);
      bool absolute = name.find(':') != std::string::npos || (!name.empty() && (name[0] == '\\' || name[0] == '/'));
      if (name.empty() || absolute || name.find("..") != std::string::npos) return false;
      std::string path;
      std::string program_folder = program_ != nullptr ? program_->program_folder() : std::string();
      if (!program_folder.empty() && program_folder.back() != '\\') program_folder += '\\';
      if (!system_list) {
        path = program_folder + name;
      } else {
        char system[MAX_PATH] = {}, windows[MAX_PATH] = {};
        if (system_folder_.empty()) GetSystemDirectoryA(system, sizeof system);
        if (windows_folder_.empty()) GetWindowsDirectoryA(windows, sizeof windows);
        std::string system_text = system_folder_.empty() ? system : system_folder_;
        std::string windows_text = windows_folder_.empty() ? windows : windows_folder_;
        for (std::string folder : {system_text + "\\", windows_text + "\\", program_folder}) {
          if (FileExists(folder + name)) {
            path = folder + name;
            break;
          }
        }
        if (path.empty()) return false;
      }
      ShowObject item;
      if (!item.SetMainFile(path.c_str())) return false;
      // As every appended item, with both file statuses known.
      AppendReadItem(item);
    }
  } while (file->ReadLine(&line, kShowLineBuffer));
  return true;
}

bool TellarionShow::ReadShowFileText() {
  auto file = TextReader::Open(show_names_.path.c_str());
  return file && ReadShowText(&*file, TextKind::kShowFile);
}

bool TellarionShow::ReadPlayerList() {
  auto file = TextReader::Open(show_names_.path.c_str());
  if (!file) return false;
  const bool result = ReadShowText(&*file, TextKind::kPlayerList);
  // As after reading a show: the show's own sound file has its status too.
  CheckAllFiles();
  return result;
}

bool TellarionShow::ReadShowContainer() {
  if (engine_ == nullptr) return false;
  std::string bytes;
  if (FAILED(engine_->LoadContainerStream(show_names_.path.c_str(), "show.txt", &bytes))) return false;
  // CR LF and LF line ends read alike.
  TextReader text(bytes);
  return ReadShowText(&text, TextKind::kContainer);
}

bool TellarionShow::ReadShowFile() {
  if (program_ != nullptr && program_->logging_level() > 1)
    program_->AppendLogLine("Command - ReadShowFile:  " + show_names_.path);
  bool result = EndsWithNoCase(show_names_.path, ".rjv") ? ReadShowContainer() : ReadShowFileText();
  CheckAllFiles();
  return result;
}

}  // namespace tellarion
