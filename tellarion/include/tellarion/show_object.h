// ShowObject: the record of one show item (picture, effect, fade, colour, sound, show) and of
// the show-wide settings. Every editable value is offered through typed properties addressed by
// the ids of the authoring program's property panels (1288 to 1335).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tellarion {

// The kind of a content file.
enum ContentKind : int {
  kContentUnknown = 0,
  kContentShow = 1,
  kContentPicture = 2,
  kContentColour = 3,
  kContentFade = 4,
  kContentEffect = 5,
  kContentNth = 6,
  kContentRecordedSound = 7,
  kContentSound = 8,
  kContentNoFile = 9,
};

// The status of an item's main file or sound file.
enum FileStatus : int {
  kStatusUnknown = 0,
  kStatusNoFile = 1,
  kStatusMissing = 2,
  kStatusUnreadable = 3,
  kStatusPresent = 5,
};

// Property ids (the control ids of the property panels).
namespace property {
inline constexpr int kFirst = 1288;
inline constexpr int kAuxSource1 = 1288;  // .. 1291
inline constexpr int kDirectionBackward = 1292;
inline constexpr int kBalance = 1293;
inline constexpr int kBackgroundColor = 1295;
inline constexpr int kDelay = 1298;
inline constexpr int kDelayEnable = 1299;
inline constexpr int kDuration = 1302;
inline constexpr int kDurationEnable = 1303;
inline constexpr int kDirectionForward = 1305;
inline constexpr int kLoop = 1306;
inline constexpr int kLoopBackgroundAudio = 1307;
inline constexpr int kX = 1310;
inline constexpr int kY = 1311;
inline constexpr int kScale = 1313;
inline constexpr int kExternalIndex = 1318;
inline constexpr int kSoundFilename = 1319;
inline constexpr int kSpeed = 1326;
inline constexpr int kVolume = 1333;
inline constexpr int kWaitForInput = 1335;
inline constexpr int kLast = 1335;
}  // namespace property

// The field capacity of file and aux texts (259 characters and the terminator).
inline constexpr std::size_t kMaxFileText = 259;

class ShowObject {
 public:
  ShowObject();
  explicit ShowObject(const char* main_file);
  // A copy: the file statuses of the copy start undetermined.
  ShowObject(const ShowObject& other);
  ShowObject& operator=(const ShowObject& other);
  ~ShowObject() = default;

  // The defaults record every new record copies from.
  static const ShowObject& Defaults();

  void SetDefaults();
  bool SetMainFile(const char* name);
  bool SetKindFromFile(const char* name);
  bool SetKind(int kind) {
    type = kind;
    return true;
  }
  int CheckFileStatus();
  int CheckSoundFileStatus();

  bool GetBoolProperty(int id, bool* out) const;
  bool GetStringProperty(int id, std::string* out) const;
  bool GetLongProperty(int id, std::int32_t* out) const;
  bool GetDoubleProperty(int id, double* out) const;
  bool SetBoolProperty(int id, bool value);
  bool SetStringProperty(int id, const char* value);
  bool SetLongProperty(int id, std::int32_t value);
  bool SetDoubleProperty(int id, double value);

  const std::string& main_file() const { return main_file_; }

  // Fields, in the record's order.
  bool DelayEnable = false;
  bool DurationEnable = true;
  bool Loop = false;
  bool LoopBackgroundAudio = true;
  bool WaitForInput = false;
  std::array<std::string, 4> AuxSource;
  std::string sound_file;
  std::uint32_t BackgroundColor = 0;
  std::array<std::int32_t, 9> indexed_background = {};
  std::int32_t ExternalIndex = -1;
  double Balance = 0.5;
  double Delay = 1.0;
  double Duration = 2.0;
  double Scale = 0.0;
  double Speed = 1.25;
  double Volume = 0.5;
  double X = 0.5;
  double Y = 0.5;
  int type = kContentNoFile;
  int Direction = 0;
  int file_status = kStatusUnknown;
  int sound_file_status = kStatusUnknown;

 private:
  struct DefaultsTag {};
  explicit ShowObject(DefaultsTag) {}
  void CopyFrom(const ShowObject& other);
  std::string main_file_;
};

// The constant triples of the property panels and the play code.
inline constexpr std::array<double, 3> kBalanceRange = {-1.0, 0.0, 1.0};
inline constexpr std::array<double, 3> kSpeedRange = {0.5, 1.25, 3.125};

// The base name of a path (no folder, no extension) is not empty.
bool HasBaseName(const std::string& path);

// Whether a file exists (not a folder).
bool FileExists(const std::string& path);

// Picture extensions as ".JPG.JPEG.JPE.JFIF.JFI." from the picture library; false when its
// list cannot be had.
bool GetPictureExtensions(std::string* list);

// The kind of a content file from its name; containers through the show's engine.
int ClassifyContentFile(const char* name);

}  // namespace tellarion
