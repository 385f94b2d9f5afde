// Set-up files from the setup page: every capture, processing, saving and time-lapse setting of
// the control saved into a small file and loaded back.
#include "setupfiles/setup_file.h"
#include "setupfiles/setup_type_options.h"
#include "ui/panel_window.h"

namespace fotrix {
namespace {

using namespace ui;

// Copies the capture settings to a set-up file and back, using one table of field and property
// pairs for both directions. Loading is a push: the file reader calls a ControlSetupTarget, which
// hands each value at once to the control, its time-lapse schedule, the panel or a slider. Saving
// is a pull: the values are collected in a FotrixSetupFile and written in one go. Both directions
// end by storing the settings as the defaults, unless the reading or writing failed.
struct FieldProperty {
  SetupField field;
  UiProperty property;
};
// SetField walks these pairs to load and SaveSetup to save, so a new property field needs its row
// here for both. The schedule's fields and the new-window flag have no row; both methods handle
// them by hand.
constexpr FieldProperty kFieldProperties[] = {
    {SetupField::kSnapMode, UiProperty::kSnapMode},
    {SetupField::kLptPort, UiProperty::kLptPort},
    {SetupField::kCameraSource, UiProperty::kCameraSource},
    {SetupField::kColorSource, UiProperty::kColorSource},
    {SetupField::kNegative, UiProperty::kNegative},
    {SetupField::kTermination, UiProperty::kTermination},
    {SetupField::kAutoShow, UiProperty::kAutoShow},
    {SetupField::kNewWndOpt, UiProperty::kNewWndOpt},
    {SetupField::kAutomaticSnapMode, UiProperty::kAutomaticSnapMode},
    {SetupField::kTint, UiProperty::kTint},
    {SetupField::kSaturation, UiProperty::kSaturation},
    {SetupField::kBrightness, UiProperty::kBrightness},
    {SetupField::kContrast, UiProperty::kContrast},
    {SetupField::kGamma, UiProperty::kGamma},
    {SetupField::kSharpness, UiProperty::kSharpness},
    {SetupField::kRed, UiProperty::kRed},
    {SetupField::kGreen, UiProperty::kGreen},
    {SetupField::kBlue, UiProperty::kBlue},
    {SetupField::kCropLeft, UiProperty::kCropLeft},
    {SetupField::kCropTop, UiProperty::kCropTop},
    {SetupField::kCropRight, UiProperty::kCropRight},
    {SetupField::kCropBottom, UiProperty::kCropBottom},
    {SetupField::kImageWidth, UiProperty::kImageWidth},
    {SetupField::kImageHeight, UiProperty::kImageHeight},
    {SetupField::kImageBitDepth, UiProperty::kImageBitDepth},
    {SetupField::kImageOptimizedPalette, UiProperty::kImageOptimizedPalette},
    {SetupField::kImageAspectCorrect, UiProperty::kImageAspectCorrect},
    {SetupField::kSaveFileCompression, UiProperty::kSaveFileCompression},
    {SetupField::kPreviewType, UiProperty::kPreviewType},
};

// The adjust page's slider of a colour field, or 0 for another field.
int SliderOf(SetupField field) {
  // SetField moves the slider given here as well as setting the property: kGamma gives 51, while
  // kCropLeft falls to 0, which means no slider and not slot 0.
  switch (field) {
    case SetupField::kSaturation: return 45;
    case SetupField::kBrightness: return 47;
    case SetupField::kContrast: return 49;
    case SetupField::kGamma: return 51;
    case SetupField::kSharpness: return 53;
    case SetupField::kTint: return 55;
    case SetupField::kRed: return 57;
    case SetupField::kGreen: return 59;
    case SetupField::kBlue: return 61;
    default: return 0;
  }
}

// Each value of a file goes to the control as it is read.
class ControlSetupTarget final : public SetupFileTarget {
 public:
  ControlSetupTarget(UiControl& control, FotrixPanelWindow& panel) : control_(control), panel_(panel) {}

  void SelectSaveType(std::uint32_t type_id) override {
    // FindByKey returns 0 when it finds the type. An id that is not in the catalog leaves the
    // current save type selected.
    std::uint32_t index = 0;
    if (control_.FileTypes().FindByKey(type_id, &index) == 0) control_.SelectSaveTypeAt(index);
  }
  void SetTypeOptions(const SetupTypeRecord& record) override { ApplyTypeRecord(control_.FileTypes(), record); }
  void SetField(SetupField field, std::int64_t value) override {
    TimelapseSchedule& schedule = control_.Schedule();
    // Fields without a UiProperty are dealt with first and return; the rest go on to the table
    // and, for the colours, to a slider.
    switch (field) {
      case SetupField::kNewWindowOption2: panel_.set_new_window_option2(value != 0); return;
      case SetupField::kIntervalCount: schedule.SetInterval(std::uint32_t(value)); return;
      case SetupField::kIntervalUnit: schedule.SetUnit(std::uint32_t(value)); return;
      case SetupField::kDayMask: schedule.SetDays(std::uint32_t(value)); return;
      case SetupField::kDailyPeriod: schedule.SetDailyPeriod(value != 0); return;
      case SetupField::kFromTime: schedule.SetStart(std::int32_t(value)); return;
      case SetupField::kToTime: schedule.SetStop(std::int32_t(value)); return;
      default: break;
    }
    for (const FieldProperty& pair : kFieldProperties)
      if (pair.field == field) control_.Set(pair.property, long(value));
    // Slot 0 passes the range check of control(), so the null test alone could let a crop or size
    // field reach a control there; the test for 0 stops that.
    if (INorvControl* slider = panel_.control(SliderOf(field)); slider != nullptr && SliderOf(field) != 0)
      slider->SetInt(long(value));
  }
  // Selects by extension where SelectSaveType goes by id. Both set the same selection, so the
  // later successful call wins.
  void SetSaveTypeName(std::string_view name) override {
    std::uint32_t index = 0;
    if (control_.FileTypes().FindByExt(name, &index) == 0) control_.SelectSaveTypeAt(index);
  }
  void SetSaveFileName(std::string_view name) override { control_.SetSaveFileName(std::string(name)); }

 private:
  UiControl& control_;
  FotrixPanelWindow& panel_;
};

}  // namespace

void FotrixPanelWindow::LoadSetupCommand() {
  const std::string path = control_.AskSetupPath(false);
  if (!path.empty()) LoadSetup(path);
}

void FotrixPanelWindow::SaveSetupCommand() {
  const std::string path = control_.AskSetupPath(true);
  if (!path.empty()) SaveSetup(path);
}

bool FotrixPanelWindow::LoadSetup(const std::string& path) {
  ControlSetupTarget target(control_, *this);
  const SetupReadResult result = ReadSetupFile(path, target);
  // The target applies values during the read, so kShortFile is treated like a full read: the page
  // is refreshed and what arrived becomes the default. Other results end here, before either step.
  if (result != SetupReadResult::kRead && result != SetupReadResult::kShortFile) return false;
  RefreshFromControl();
  control_.SaveSettingsAsDefault();
  return true;
}

bool FotrixPanelWindow::SaveSetup(const std::string& path) {
  // Goes first because the adjust page holds pending values, which the Get calls below would
  // otherwise miss.
  ApplyAdjustments();
  FotrixSetupFile values;
  values.save_type_id = std::uint32_t(control_.Get(UiProperty::kSaveFileTypeId));
  values.type_records = TypeRecordsFromCatalog(control_.FileTypes());
  for (const FieldProperty& pair : kFieldProperties) values[pair.field] = control_.Get(pair.property);
  const TimelapseSchedule& schedule = control_.Schedule();
  values[SetupField::kNewWindowOption2] = new_window_option2_ ? 1 : 0;
  values[SetupField::kIntervalCount] = schedule.interval();
  values[SetupField::kIntervalUnit] = schedule.unit();
  values[SetupField::kDayMask] = schedule.days();
  values[SetupField::kDailyPeriod] = schedule.daily_period() ? 1 : 0;
  values[SetupField::kFromTime] = schedule.start();
  values[SetupField::kToTime] = schedule.stop();
  values.save_file_name = control_.SaveFileName();
  // A failed write returns before the defaults are stored, but the adjustments applied above stay
  // in force.
  if (!WriteSetupFile(path, values)) return false;
  control_.SetSaveFileName(values.save_file_name);
  control_.SaveSettingsAsDefault();
  return true;
}

}  // namespace fotrix
