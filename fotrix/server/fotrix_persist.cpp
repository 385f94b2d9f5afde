// What the control keeps: its properties with the container (the exchange below, one list for
// loading, saving and resetting) and the machine's default settings in the registry.
#include <cstdio>
#include <cstring>
#include <vector>

#include "files/path_parts.h"
#include "server/control_registry.h"
#include "server/fotrix_ctrl.h"
#include "win/memory.h"
#include "win/registry.h"

namespace fotrix {
namespace {

// Moves the control's settings between its members, the container and the registry. DoPropExchange
// runs one property list in either direction, ExchangeRawBlock carries the unprocessed picture,
// and in user mode ApplyLoadedSettings then sends the members through their setters.
// SaveSettingsAsDefault and UseDefaultSettings are a pair: machine-wide values lie under
// HKEY_LOCAL_MACHINE, and each image format's codec and quality under HKEY_CURRENT_USER. Value
// names, number widths and the hexadecimal format names must stay the same on both sides.
constexpr DWORD kVersion30 = 0x00030000;
// The major number stands in the high word and the minor in the low one, so versions compare as
// plain numbers.
constexpr DWORD kVersion40 = 0x00040000;
// Saving and loading share this name; changing it would lose the picture in documents already
// saved.
constexpr char kRawBlockName[] = "UnprocessedFotrixData";

void WriteDword(HKEY key, const char* name, DWORD value) {
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Short values go out sign-extended.
void WriteShort(HKEY key, const char* name, SHORT value) { WriteDword(key, name, DWORD(LONG(value))); }

// Text without its terminating zero, as readers of these values expect.
void WriteBareText(HKEY key, const char* name, const std::string& text) {
  // The size leaves out the terminating zero, and ReadWholeText supplies one when it reads the
  // value back.
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()), DWORD(text.size()));
}

// Null when the key does not exist or may not be written, which for this root usually takes
// administrator rights. The key is not created. The caller closes what it gets.
HKEY OpenForWriting(const char* key) {
  HKEY opened = nullptr;
  return RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_SET_VALUE, &opened) == ERROR_SUCCESS ? opened : nullptr;
}

HKEY OpenForReading(HKEY root, const char* key) {
  HKEY opened = nullptr;
  return RegOpenKeyExA(root, key, 0, KEY_READ, &opened) == ERROR_SUCCESS ? opened : nullptr;
}

// A REG_SZ value of an open key read whole (its size first, then into a buffer one longer).
std::optional<std::string> ReadWholeText(HKEY key, const char* name) {
  DWORD type = 0;
  DWORD size = 0;
  // The first call asks for type and size alone; a value of another type is refused before a
  // buffer is made.
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  std::vector<char> buffer(size + 1, '\0');
  // Should the value grow between the two calls, this one fails for lack of room and no text is
  // returned.
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
    return std::nullopt;
  // Stops at the first zero or at the stored size, so "BMP" reads the same whether it was stored
  // as three bytes or as four.
  return std::string(buffer.data(), strnlen(buffer.data(), size));
}

// A REG_SZ value of at most `limit` characters; a longer one is not taken.
std::optional<std::string> ReadShortText(HKEY key, const char* name, std::size_t limit) {
  std::optional<std::string> text = ReadWholeText(key, name);
  if (!text || text->size() > limit) return std::nullopt;
  return text;
}

}  // namespace

// The order of the calls is part of the saved format, since a stream gives values back in the
// order they were written. Values added in later versions therefore sit behind the version test at
// the end.
void FotrixCtrl::DoPropExchange(CPropExchange* px) {
  DWORD version = kVersion40;
  // When loading, the stored number replaces the starting 4.0; when saving, 4.0 is written, so the
  // newest branch below is taken.
  px->ExchangeVersion(version, kVersion40, TRUE);

  // The exchange works on a copy, so BindDevice receives the new format while video_format_ still
  // holds the former one. Outside user mode no device is bound and the text is just kept.
  std::string format = video_format_;
  PX_String(px, "VideoFormat", format, "Default");
  if (AmbientUserMode()) BindDevice(format);
  else video_format_ = format;

  // The last argument is the value a member gets when the container has none stored, and on a
  // reset: a new control has a 640 by 480 picture at 24 bits.
  PX_Short(px, "SnapMode", snap_mode_, 0);
  PX_Short(px, "LPTPort", lpt_port_, 0);
  PX_Short(px, "PreviewTimeOut", preview_time_out_, 20);
  PX_Bool(px, "CameraSource", camera_source_, FALSE);
  PX_Bool(px, "ColorSource", color_source_, TRUE);
  PX_Bool(px, "Negative", negative_, FALSE);
  PX_Short(px, "Termination", termination_, 0);
  PX_Short(px, "Tint", tint_, 0);
  PX_Short(px, "Saturation", saturation_, 0);
  PX_Short(px, "Brightness", brightness_, 0);
  PX_Short(px, "Contrast", contrast_, 0);
  PX_Short(px, "Gamma", gamma_, 0);
  PX_Short(px, "Sharpness", sharpness_, 0);
  PX_Short(px, "Red", red_, 0);
  PX_Short(px, "Green", green_, 0);
  PX_Short(px, "Blue", blue_, 0);
  PX_Short(px, "CropLeft", crop_left_, 0);
  PX_Short(px, "CropTop", crop_top_, 0);
  PX_Short(px, "CropRight", crop_right_, 0);
  PX_Short(px, "CropBottom", crop_bottom_, 0);
  PX_Short(px, "ImageWidth", image_width_, 640);
  PX_Short(px, "ImageHeight", image_height_, 480);
  PX_Short(px, "ImageBitDepth", image_bit_depth_, 24);
  PX_Bool(px, "ImageOptimizePalette", image_optimized_palette_, TRUE);
  PX_Bool(px, "ImageAspectCorrect", image_aspect_correct_, TRUE);
  // The default is itself a member, so default_picture_name_ must be set before the exchange runs.
  PX_String(px, "SaveFileName", save_file_name_, default_picture_name_);
  PX_String(px, "SaveFileType", save_file_type_, "BMP");
  PX_Short(px, "SaveFileCompression", save_file_compression_, 75);
  PX_Picture(px, "Picture", picture_);
  PX_Bool(px, "AutoShow", auto_show_, TRUE);
  PX_Bool(px, "NewWndOpt", new_wnd_opt_, TRUE);
  PX_Short(px, "AutomaticSnapMode", automatic_snap_mode_, 0);
  PX_Short(px, "AutoSnapTime", auto_snap_time_, 0);
  PX_Short(px, "DelaySnapTime", delay_snap_time_, 10);

  ExchangeRawBlock(px);

  // Version 4.0 stores all six values. A 3.0 document has just the preview type and filter, and an
  // older one has neither, so both become 1. The rotation and the type id are set to 0 for
  // anything before 4.0, or the values from before the load would remain.
  if (version >= kVersion40) {
    PX_Short(px, "PreviewType", preview_type_, 1);
    PX_Short(px, "ProcessFilter", process_filter_, 1);
    PX_Short(px, "RotateRise", rotate_rise_, 0);
    PX_Short(px, "RotateRun", rotate_run_, 0);
    PX_Short(px, "RotateMode", rotate_mode_, 0);
    PX_ULong(px, "SaveFileTypeID", save_file_type_id_, 0);
  } else if (px->IsLoading()) {
    save_file_type_id_ = 0;
    rotate_rise_ = rotate_run_ = rotate_mode_ = 0;
    if (version >= kVersion30) {
      PX_Short(px, "PreviewType", preview_type_, 1);
      PX_Short(px, "ProcessFilter", process_filter_, 1);
    } else {
      preview_type_ = 1;
      process_filter_ = 1;
    }
  }
  // The rotation members are final by now, whichever branch set them.
  UpdateRotation();
  if (AmbientUserMode()) ApplyLoadedSettings();
}

// Both directions use a block that begins with a 32-bit count, where 0 stands for no picture. The
// global memory is freed here on each path that has some.
void FotrixCtrl::ExchangeRawBlock(CPropExchange* px) {
  if (!px->IsLoading()) {
    // The device's block is written whole: its first field, its total size, is the blob's count.
    HGLOBAL block = nullptr;
    // The device is asked for its block just in user mode and with raw data present; a failed call
    // counts as having none.
    if (!(AmbientUserMode() && raw_data_present_ && process_ && SUCCEEDED(process_->GetRawData(&block)))) block = nullptr;
    // GHND clears the memory, so these four bytes are a count of 0, which the loading side reads
    // as no picture.
    if (block == nullptr) block = GlobalAlloc(GHND, sizeof(std::uint32_t));
    PX_Blob(px, kRawBlockName, block);
    GlobalFree(block);
    return;
  }
  HGLOBAL blob = nullptr;
  PX_Blob(px, kRawBlockName, blob);
  // Nothing was stored, so a picture from before the load must not stay marked as present.
  if (blob == nullptr) {
    if (process_) process_->SetRawData(nullptr);
    raw_data_present_ = FALSE;
    return;
  }
  // Cleared first, so a failed lock, a zero count or a missing device all end with no picture
  // present.
  raw_data_present_ = FALSE;
  if (const auto* block = static_cast<const BYTE*>(GlobalLock(blob))) {
    std::uint32_t count = 0;
    // A blob shorter than four bytes leaves the count at 0 instead of being read past its end.
    if (GlobalSize(blob) >= sizeof count) std::memcpy(&count, block, sizeof count);
    // Present only when the device took the block: a frame it refused cannot be processed.
    if (count != 0 && process_) raw_data_present_ = SUCCEEDED(process_->SetRawData(block)) ? TRUE : FALSE;
    GlobalUnlock(blob);
  }
  GlobalFree(blob);
}

// Loading wrote straight into the members; passing each through its setter lets the setter do the
// rest of its work with the loaded value.
void FotrixCtrl::ApplyLoadedSettings() {
  SetSnapMode(snap_mode_);
  SetLPTPort(lpt_port_);
  SetCameraSource(camera_source_);
  SetColorSource(color_source_);
  SetNegative(negative_);
  SetTermination(termination_);
  SetTint(tint_);
  SetSaturation(saturation_);
  SetBrightness(brightness_);
  SetContrast(contrast_);
  SetGamma(gamma_);
  SetSharpness(sharpness_);
  SetRed(red_);
  SetGreen(green_);
  SetBlue(blue_);
  SetImageWidth(image_width_);
  SetImageHeight(image_height_);
  SetImageBitDepth(image_bit_depth_);
  // The id is tried first and the type text is the fallback. Documents from before 4.0 carry no
  // id, so the loader gives them 0.
  if (!SelectSaveTypeById(save_file_type_id_)) SelectSaveType(save_file_type_);
  SetSaveFileCompression(save_file_compression_);
  // Kept aside because the member is overwritten next; SetRotateMode comes last, when rise and run
  // are in place.
  const SHORT mode = rotate_mode_;
  rotate_mode_ = -1;  // so that the rotation is brought up to date whatever the mode
  SetRotateRise(rotate_rise_);
  SetRotateRun(rotate_run_);
  SetRotateMode(mode);
  // The four crop edges go to the device in one call, so it sees them together.
  if (process_) process_->SetCrop(crop_left_, crop_top_, crop_right_, crop_bottom_);
  const SHORT preview = preview_type_;
  SetPreviewType(preview);
  SetProcessFilter(process_filter_);
}

// The device's options are saved first, then the control's own values. A registry key that cannot
// be opened is passed over with its whole group, and the result is still TRUE.
BOOL FotrixCtrl::SaveSettingsAsDefault() {
  if (acquire_) acquire_->SaveAcquireOptions();
  if (process_) process_->SaveProcessOptions();

  if (HKEY acquire = OpenForWriting(kAcquireOptionsKey)) {
    WriteShort(acquire, "PreviewTimeout", preview_time_out_);
    WriteShort(acquire, "AutomaticSnapMode", automatic_snap_mode_);
    WriteDword(acquire, "TimelapseFreq", schedule_.interval());
    WriteDword(acquire, "TimelapseUnit", schedule_.unit());
    WriteDword(acquire, "TimelapseDays", schedule_.days());
    WriteDword(acquire, "TimelapseDailyPeriod", schedule_.daily_period() ? 1 : 0);
    // Start and stop are signed; they are stored as raw 32 bits and cast back to signed in
    // UseDefaultSettings.
    WriteDword(acquire, "TimelapseDailyPeriodStart", DWORD(schedule_.start()));
    WriteDword(acquire, "TimelapseDailyPeriodStop", DWORD(schedule_.stop()));
    RegCloseKey(acquire);
  }
  if (HKEY process = OpenForWriting(kProcessOptionsKey)) {
    WriteDword(process, "AutoShow", auto_show_ ? 1 : 0);
    WriteDword(process, "NewWndOpt", new_wnd_opt_ ? 1 : 0);
    WriteShort(process, "BitDepth", image_bit_depth_);
    WriteShort(process, "SaveFileCompression", save_file_compression_);
    WriteDword(process, "SaveFileTypeID", save_file_type_id_);
    WriteBareText(process, "SaveFileType", save_file_type_);
    WriteShort(process, "RotateMode", rotate_mode_);
    WriteShort(process, "RotateRise", rotate_rise_);
    WriteShort(process, "RotateRun", rotate_run_);
    // Just the name part becomes the default, so the folder of the present picture is not carried
    // over.
    WriteBareText(process, "SaveFileName", PathParts::Split(save_file_name_).name);
    RegCloseKey(process);
  }

  HKEY formats = nullptr;
  // Unlike the two machine keys, this one is created when it is missing.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kImageFormatSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &formats,
                      nullptr) != ERROR_SUCCESS)
    return TRUE;
  // Counts down with an unsigned index: a count of 3 visits 2, 1 and 0, and a count of 0 visits
  // nothing.
  for (std::uint32_t index = catalog_.Count(); index-- > 0;) {
    const PixvertOptions* record = catalog_.GetRecord(index);
    if (record == nullptr || record->size == 0) continue;
    char name[16];
    // The subkey's name is the format key in hexadecimal, so 255 becomes "FF". Eight digits and
    // the zero fit well within 16 characters.
    std::snprintf(name, sizeof name, "%X", unsigned(catalog_.GetKey(index)));
    HKEY type = nullptr;
    if (RegCreateKeyExA(formats, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &type, nullptr) != ERROR_SUCCESS) continue;
    WriteDword(type, "Codec", DWORD(record->compressionChoice));
    WriteDword(type, "Quality", record->compressionValue);
    RegCloseKey(type);
  }
  RegCloseKey(formats);
  return TRUE;
}

// Values missing from the registry leave the present settings alone, so a partly filled key is
// fine. The device reloads its options before the control reads anything back.
BOOL FotrixCtrl::UseDefaultSettings() {
  if (acquire_) acquire_->LoadAcquireOptions();
  if (process_) process_->LoadProcessOptions();
  // The results of these getters are dropped; they are called for what they do to the control's
  // own state once the device has its defaults.
  GetSnapMode();
  GetLPTPort();
  GetCameraSource();
  GetNegative();
  GetTermination();
  GetTint();
  GetSaturation();
  GetBrightness();
  GetContrast();
  GetGamma();
  GetSharpness();
  GetRed();
  GetGreen();
  GetBlue();
  CropValue(crop_left_);
  GetImageWidth();
  GetImageHeight();

  if (HKEY acquire = OpenForReading(HKEY_LOCAL_MACHINE, kAcquireOptionsKey)) {
    // Short values were stored sign-extended, so the cast brings them back: 0xFFFFFFFF becomes -1.
    if (auto value = ReadDword(acquire, "PreviewTimeout")) preview_time_out_ = SHORT(*value);
    if (auto value = ReadDword(acquire, "AutomaticSnapMode")) SetAutomaticSnapMode(SHORT(*value));
    if (auto value = ReadDword(acquire, "TimelapseFreq")) schedule_.SetInterval(*value);
    if (auto value = ReadDword(acquire, "TimelapseUnit")) schedule_.SetUnit(*value);
    if (auto value = ReadDword(acquire, "TimelapseDays")) schedule_.SetDays(*value);
    if (auto value = ReadDword(acquire, "TimelapseDailyPeriod")) schedule_.SetDailyPeriod(*value != 0);
    auto start = ReadDword(acquire, "TimelapseDailyPeriodStart");
    auto stop = ReadDword(acquire, "TimelapseDailyPeriodStop");
    // The daily period is taken as a pair; one end alone would be combined with an unrelated other
    // end.
    if (start && stop) {
      schedule_.SetStart(std::int32_t(*start));
      schedule_.SetStop(std::int32_t(*stop));
    }
    RegCloseKey(acquire);
  }

  // Held in a local so that it can be applied after the save type has been selected. It starts as
  // the present value, which serves when the registry has none.
  SHORT compression = save_file_compression_;
  if (HKEY process = OpenForReading(HKEY_LOCAL_MACHINE, kProcessOptionsKey)) {
    if (auto value = ReadDword(process, "AutoShow")) SetAutoShow(*value != 0);
    // Both 1 and 2 count as on, although SaveSettingsAsDefault writes just 1 or 0.
    if (auto value = ReadDword(process, "NewWndOpt")) SetNewWndOpt(*value == 1 || *value == 2);
    if (auto value = ReadDword(process, "BitDepth")) image_bit_depth_ = SHORT(*value);
    if (auto value = ReadDword(process, "SaveFileTypeID")) save_file_type_id_ = *value;
    // With a limit of three characters "BMP" is taken, while "JPEG" is ignored and the present
    // type stays.
    if (auto value = ReadShortText(process, "SaveFileType", 3)) save_file_type_ = *value;
    if (auto value = ReadDword(process, "RotateMode")) rotate_mode_ = SHORT(*value);
    if (auto value = ReadDword(process, "RotateRise")) rotate_rise_ = SHORT(*value);
    if (auto value = ReadDword(process, "RotateRun")) rotate_run_ = SHORT(*value);
    if (auto value = ReadDword(process, "SaveFileCompression")) compression = SHORT(*value);
    if (auto value = ReadWholeText(process, "SaveFileName")) {
      // The setter takes a BSTR; the string made for it belongs to this method and is freed after
      // the call.
      BSTR name = norv::olecontrol::bstr_from_utf8(*value);
      SetSaveFileName(name);
      SysFreeString(name);
    }
    RegCloseKey(process);
  }
  if (!SelectSaveTypeById(save_file_type_id_)) SelectSaveType(save_file_type_);
  // Recorded after the selection, so the remembered type matches the default just chosen.
  previous_file_type_id_ = save_file_type_id_;
  SetSaveFileCompression(compression);
  UpdateRotation();

  HKEY formats = OpenForReading(HKEY_CURRENT_USER, kImageFormatSettingsKey);
  // Having no format settings for this user is normal, and the catalog keeps its values.
  if (formats == nullptr) return TRUE;
  DWORD longest = 0;
  RegQueryInfoKeyA(formats, nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr);
  // The longest name is reported without its terminating zero, so the buffer needs at least one
  // character more.
  std::vector<char> name(longest + 2, '\0');
  for (DWORD index = 0;; ++index) {
    // Set again for each name, because the call replaces it with the length of the name it found.
    DWORD length = DWORD(name.size());
    if (RegEnumKeyExA(formats, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // The extra character shows whether text follows the number: "1F" converts one item, "1Fz" two
    // and "z" none.
    unsigned key = 0;
    char rest = 0;
    // Only a whole hexadecimal name is a format key.
    if (std::sscanf(name.data(), "%x%c", &key, &rest) != 1) continue;
    // A key the catalog does not know is skipped, so settings of a format no longer offered do no
    // harm.
    PixvertOptions* record = catalog_.RecordByKey(key);
    if (record == nullptr) continue;
    if (HKEY type = OpenForReading(formats, name.data())) {
      if (auto codec = ReadDword(type, "Codec")) record->compressionChoice = std::int32_t(*codec);
      // Quality is 16 bits wide in the record, so the upper half of the stored number is dropped.
      if (auto quality = ReadDword(type, "Quality")) record->compressionValue = std::uint16_t(*quality);
      RegCloseKey(type);
    }
  }
  RegCloseKey(formats);
  return TRUE;
}

}  // namespace fotrix
