/*
 * Holds the record of one show item: its main file, kind, sound and auxiliary files, and play
 * settings. Construction and assignment first run SetDefaults and then fill in what is given, so a
 * field has a defined value before anything is copied. Outside code can reach many of the fields
 * by numeric id through typed getters and setters, and these share Screen, which decides whether
 * the record is touched at all. Setting the main file does not classify it; the kind is set
 * separately. The file statuses are remembered results of the last check and go back to unknown
 * when a record is copied.
 */
#include "tellarion/show_object.h"

#include <cstring>

#include "win/crt.h"
#include "win/file.h"

namespace tellarion {
namespace {

// Texts longer than a field are refused rather than cut: a cut path names another file.
bool FitsField(const char* text) { return text == nullptr || std::strlen(text) <= kMaxFileText; }

}  // namespace

// Built through DefaultsTag because the default constructor runs SetDefaults, which calls Defaults
// again while the static object is still being made.
const ShowObject& ShowObject::Defaults() {
  // The record's member initialisers are the defaults; made once, on first use.
  static const ShowObject defaults{DefaultsTag{}};
  return defaults;
}

ShowObject::ShowObject() { SetDefaults(); }

// A name that is too long is refused by SetMainFile, and the object then has no main file.
ShowObject::ShowObject(const char* main_file) {
  SetDefaults();
  SetMainFile(main_file);
}

ShowObject::ShowObject(const ShowObject& other) {
  SetDefaults();
  CopyFrom(other);
}

ShowObject& ShowObject::operator=(const ShowObject& other) {
  // Without this test, assigning an object to itself would clear the name before it is copied.
  if (this != &other) {
    // SetDefaults leaves the main file and kind alone, so they are reset here.
    main_file_.clear();
    type = kContentNoFile;
    SetDefaults();
    CopyFrom(other);
  }
  return *this;
}

// Copies field by field, so a new setting has to be added here and in SetDefaults, or copies will
// lack it.
void ShowObject::CopyFrom(const ShowObject& other) {
  SetMainFile(other.main_file_.c_str());
  type = other.type;
  DelayEnable = other.DelayEnable;
  DurationEnable = other.DurationEnable;
  Loop = other.Loop;
  LoopBackgroundAudio = other.LoopBackgroundAudio;
  WaitForInput = other.WaitForInput;
  AuxSource = other.AuxSource;
  sound_file = other.sound_file;
  BackgroundColor = other.BackgroundColor;
  indexed_background = other.indexed_background;
  ExternalIndex = other.ExternalIndex;
  Balance = other.Balance;
  Delay = other.Delay;
  Duration = other.Duration;
  Scale = other.Scale;
  Speed = other.Speed;
  Volume = other.Volume;
  X = other.X;
  Y = other.Y;
  Direction = other.Direction;
  // The statuses are not taken over: the files may have come or gone since the other record was
  // checked.
  file_status = kStatusUnknown;
  sound_file_status = kStatusUnknown;
}

// Resets the settings and the auxiliary and sound files, but not the main file, the kind or the
// statuses.
void ShowObject::SetDefaults() {
  for (auto& aux : AuxSource) aux.clear();
  sound_file.clear();
  const ShowObject* defaults = &Defaults();
  if (this == defaults) return;
  DelayEnable = defaults->DelayEnable;
  DurationEnable = defaults->DurationEnable;
  Loop = defaults->Loop;
  LoopBackgroundAudio = defaults->LoopBackgroundAudio;
  WaitForInput = defaults->WaitForInput;
  BackgroundColor = defaults->BackgroundColor;
  indexed_background = defaults->indexed_background;
  ExternalIndex = defaults->ExternalIndex;
  Balance = defaults->Balance;
  Delay = defaults->Delay;
  Duration = defaults->Duration;
  Scale = defaults->Scale;
  Speed = defaults->Speed;
  Volume = defaults->Volume;
  X = defaults->X;
  Y = defaults->Y;
  Direction = defaults->Direction;
}

// Null clears the name and the kind yet returns false. A name that is too long also returns false
// but leaves both as they were. An accepted name, even an empty one, keeps the old kind, so the
// caller has to set that.
bool ShowObject::SetMainFile(const char* name) {
  if (name == nullptr) {
    main_file_.clear();
    type = kContentNoFile;
    return false;
  }
  if (!FitsField(name)) return false;
  main_file_ = name;
  return true;
}

// Returns true even when the kind comes out as unknown; the main file is not changed.
bool ShowObject::SetKindFromFile(const char* name) {
  type = ClassifyContentFile(name);
  return true;
}

bool HasBaseName(const std::string& path) {
  // _splitpath fills fixed buffers, so an overlong path is turned away first and counts as having
  // no name. A path ending in a folder, such as "C:\Shows\", has none either.
  if (path.empty() || path.size() >= _MAX_PATH) return false;
  char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {}, name[_MAX_FNAME] = {}, ext[_MAX_EXT] = {};
  _splitpath(path.c_str(), drive, dir, name, ext);
  return name[0] != '\0';
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  // A folder of that name does not count as a file.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

namespace {

int StatusOf(const std::string& path) {
  // An empty or nameless path is answered without asking the disk.
  if (!HasBaseName(path)) return kStatusNoFile;
  return FileExists(path) ? kStatusPresent : kStatusMissing;
}

}  // namespace

int ShowObject::CheckFileStatus() { return file_status = StatusOf(main_file_); }
int ShowObject::CheckSoundFileStatus() { return sound_file_status = StatusOf(sound_file); }

// ---- Typed properties -------------------------------------------------------------------------

namespace {

enum class PropertyType { kNone, kBool, kText, kLong, kDouble };

// The type decides which getter and setter pair serves an id. The four auxiliary sources have
// consecutive ids, which the string accessors turn into an index.
PropertyType TypeOf(int id) {
  switch (id) {
    case property::kAuxSource1: case property::kAuxSource1 + 1: case property::kAuxSource1 + 2:
    case property::kAuxSource1 + 3: case property::kSoundFilename:
      return PropertyType::kText;
    case property::kDirectionBackward: case property::kDelayEnable: case property::kDurationEnable:
    case property::kDirectionForward: case property::kLoop: case property::kLoopBackgroundAudio:
    case property::kWaitForInput:
      return PropertyType::kBool;
    case property::kBackgroundColor: case property::kExternalIndex:
      return PropertyType::kLong;
    case property::kBalance: case property::kDelay: case property::kDuration: case property::kX:
    case property::kY: case property::kScale: case property::kSpeed: case property::kVolume:
      return PropertyType::kDouble;
    default:
      return PropertyType::kNone;
  }
}

// true: the operation answers `*answer` without touching the record.
bool Screen(int id, PropertyType wanted, bool* answer) {
  // An id outside the range, or one in it without a type, is answered with true and ignored; only
  // a known id of another type gives false. So true from a getter does not prove that *out was
  // written: an id above kLast leaves it unchanged, while GetBoolProperty with the id of Volume
  // gives false.
  if (id < property::kFirst || id > property::kLast) return *answer = true;
  PropertyType type = TypeOf(id);
  if (type == PropertyType::kNone) return *answer = true;
  if (type != wanted) {
    *answer = false;
    return true;
  }
  return false;
}

}  // namespace

bool ShowObject::GetBoolProperty(int id, bool* out) const {
  bool answer;
  if (Screen(id, PropertyType::kBool, &answer)) return answer;
  if (out == nullptr) return false;
  switch (id) {
    // Forward and backward are two views of the one Direction field, 0 and 1.
    case property::kDirectionBackward: *out = Direction == 1; break;
    case property::kDirectionForward: *out = Direction == 0; break;
    case property::kDelayEnable: *out = DelayEnable; break;
    case property::kDurationEnable: *out = DurationEnable; break;
    case property::kLoop: *out = Loop; break;
    case property::kLoopBackgroundAudio: *out = LoopBackgroundAudio; break;
    case property::kWaitForInput: *out = WaitForInput; break;
  }
  return true;
}

bool ShowObject::SetBoolProperty(int id, bool value) {
  bool answer;
  if (Screen(id, PropertyType::kBool, &answer)) return answer;
  switch (id) {
    // Setting one direction to false selects the other, so backward=false and forward=true both
    // store 0. When both are set, the later call wins.
    case property::kDirectionBackward: Direction = value ? 1 : 0; break;
    case property::kDirectionForward: Direction = value ? 0 : 1; break;
    case property::kDelayEnable: DelayEnable = value; break;
    case property::kDurationEnable: DurationEnable = value; break;
    case property::kLoop: Loop = value; break;
    case property::kLoopBackgroundAudio: LoopBackgroundAudio = value; break;
    case property::kWaitForInput: WaitForInput = value; break;
  }
  return true;
}

bool ShowObject::GetStringProperty(int id, std::string* out) const {
  // Tested before Screen, unlike in the other getters: a null out fails here even for an id that
  // would be ignored.
  if (out == nullptr) return false;
  bool answer;
  if (Screen(id, PropertyType::kText, &answer)) return answer;
  *out = id == property::kSoundFilename ? sound_file : AuxSource[std::size_t(id - property::kAuxSource1)];
  return true;
}

bool ShowObject::SetStringProperty(int id, const char* value) {
  bool answer;
  if (Screen(id, PropertyType::kText, &answer)) return answer;
  // A refused text leaves the field as it was; null is accepted and empties it.
  if (!FitsField(value)) return false;
  // The index stays within 0 to 3 because Screen lets only text ids through. A further text
  // property needs its own branch here, or its id would be used as an index.
  std::string& field = id == property::kSoundFilename ? sound_file : AuxSource[std::size_t(id - property::kAuxSource1)];
  field = value == nullptr ? "" : value;
  return true;
}

bool ShowObject::GetLongProperty(int id, std::int32_t* out) const {
  bool answer;
  if (Screen(id, PropertyType::kLong, &answer)) return answer;
  if (out == nullptr) return false;
  *out = id == property::kBackgroundColor ? static_cast<std::int32_t>(BackgroundColor) : ExternalIndex;
  return true;
}

bool ShowObject::SetLongProperty(int id, std::int32_t value) {
  bool answer;
  if (Screen(id, PropertyType::kLong, &answer)) return answer;
  if (id == property::kBackgroundColor) {
    // The cast keeps the 32 bits: -1 is stored as 0xFFFFFFFF and GetLongProperty returns it as -1.
    BackgroundColor = static_cast<std::uint32_t>(value);
  } else {
    ExternalIndex = value;
  }
  return true;
}

namespace {

// One switch serves both accessors: from a const record it yields a pointer to const, from a
// writable one a pointer to write through. The default branch is right only after Screen has
// admitted the id; a new double property without a case here would reach Volume.
template <typename Record>
auto* DoubleField(Record& record, int id) {
  switch (id) {
    case property::kBalance: return &record.Balance;
    case property::kDelay: return &record.Delay;
    case property::kDuration: return &record.Duration;
    case property::kX: return &record.X;
    case property::kY: return &record.Y;
    case property::kScale: return &record.Scale;
    case property::kSpeed: return &record.Speed;
    default: return &record.Volume;
  }
}

}  // namespace

bool ShowObject::GetDoubleProperty(int id, double* out) const {
  bool answer;
  if (Screen(id, PropertyType::kDouble, &answer)) return answer;
  if (out == nullptr) return false;
  *out = *DoubleField(*this, id);
  return true;
}

bool ShowObject::SetDoubleProperty(int id, double value) {
  bool answer;
  if (Screen(id, PropertyType::kDouble, &answer)) return answer;
  *DoubleField(*this, id) = value;
  return true;
}

}  // namespace tellarion
