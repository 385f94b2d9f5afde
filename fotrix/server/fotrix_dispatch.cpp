// The control's dispatch interface: every property and method with its id and type.
#include "server/fotrix_ctrl.h"

namespace fotrix {

using norv::olecontrol::disp_function;
using norv::olecontrol::disp_property;
using norv::olecontrol::DispatchMap;

// Containers call members by number as well as by name, so an id must keep its member and its
// types once clients are built against it. Properties and methods share one run of ids, 1 to 62
// without gaps or repeats, and only AboutBox uses the standard DISPID_ABOUTBOX. The run is not
// grouped by kind: PreviewType and ProcessFilter are properties 53 and 54, between the methods
// Process (52) and SnapOnly (55). A new member would take 63, at the end, rather than a place
// among its relatives that shifts the rest.
const DispatchMap* FotrixCtrl::GetDispatchMap() const {
  using C = FotrixCtrl;
  // Built on the first call and then shared by all instances of the control; the entries name
  // member functions as template arguments, so they hold no object, and the returned pointer stays
  // good until the program's statics are destroyed. The VT constants give the automation types: a
  // VT_I2 value is a signed 16-bit number, so sizes such as ImageWidth end at 32767. Where an
  // entry lists two names, both reach the same id: GetFinalImageWidth and FinalImageWidth are both
  // 57, and remain methods, not properties. The braces after a result type list the parameters in
  // order, as in ProcessLine's line number and byte array.
  static const DispatchMap map{{
      disp_property<&C::GetSaveFileName, &C::SetSaveFileName>({"SaveFileName"}, 1, VT_BSTR),
      disp_property<&C::GetSaveFileCompression, &C::SetSaveFileCompression>({"SaveFileCompression"}, 2, VT_I2),
      disp_property<&C::GetSaveFileType, &C::SetSaveFileType>({"SaveFileType"}, 3, VT_BSTR),
      disp_property<&C::GetImageAspectCorrect, &C::SetImageAspectCorrect>({"ImageAspectCorrect"}, 4, VT_BOOL),
      disp_property<&C::GetImageOptimizedPalette, &C::SetImageOptimizedPalette>({"ImageOptimizedPalette"}, 5, VT_BOOL),
      disp_property<&C::GetAutoShow, &C::SetAutoShow>({"AutoShow"}, 6, VT_BOOL),
      disp_property<&C::GetNewWndOpt, &C::SetNewWndOpt>({"NewWndOpt"}, 7, VT_BOOL),
      disp_property<&C::GetAutomaticSnapMode, &C::SetAutomaticSnapMode>({"AutomaticSnapMode"}, 8, VT_I2),
      disp_property<&C::GetAutoSnapTime, &C::SetAutoSnapTime>({"AutoSnapTime"}, 9, VT_I2),
      disp_property<&C::GetDelaySnapTime, &C::SetDelaySnapTime>({"DelaySnapTime"}, 10, VT_I2),
      disp_property<&C::GetSnapMode, &C::SetSnapMode>({"SnapMode"}, 11, VT_I2),
      disp_property<&C::GetLPTPort, &C::SetLPTPort>({"LPTPort"}, 12, VT_I2),
      disp_property<&C::GetCameraSource, &C::SetCameraSource>({"CameraSource"}, 13, VT_BOOL),
      disp_property<&C::GetColorSource, &C::SetColorSource>({"ColorSource"}, 14, VT_BOOL),
      disp_property<&C::GetNegative, &C::SetNegative>({"Negative"}, 15, VT_BOOL),
      disp_property<&C::GetTint, &C::SetTint>({"Tint"}, 16, VT_I2),
      disp_property<&C::GetSaturation, &C::SetSaturation>({"Saturation"}, 17, VT_I2),
      disp_property<&C::GetBrightness, &C::SetBrightness>({"Brightness"}, 18, VT_I2),
      disp_property<&C::GetContrast, &C::SetContrast>({"Contrast"}, 19, VT_I2),
      disp_property<&C::GetGamma, &C::SetGamma>({"Gamma"}, 20, VT_I2),
      disp_property<&C::GetSharpness, &C::SetSharpness>({"Sharpness"}, 21, VT_I2),
      disp_property<&C::GetRed, &C::SetRed>({"Red"}, 22, VT_I2),
      disp_property<&C::GetGreen, &C::SetGreen>({"Green"}, 23, VT_I2),
      disp_property<&C::GetBlue, &C::SetBlue>({"Blue"}, 24, VT_I2),
      disp_property<&C::GetTermination, &C::SetTermination>({"Termination"}, 25, VT_I2),
      disp_property<&C::GetCropTop, &C::SetCropTop>({"CropTop"}, 26, VT_I2),
      disp_property<&C::GetCropLeft, &C::SetCropLeft>({"CropLeft"}, 27, VT_I2),
      disp_property<&C::GetCropRight, &C::SetCropRight>({"CropRight"}, 28, VT_I2),
      disp_property<&C::GetCropBottom, &C::SetCropBottom>({"CropBottom"}, 29, VT_I2),
      disp_property<&C::GetPicture, &C::SetPicture>({"Picture"}, 30, VT_DISPATCH),
      disp_property<&C::GetImageWidth, &C::SetImageWidth>({"ImageWidth"}, 31, VT_I2),
      disp_property<&C::GetImageHeight, &C::SetImageHeight>({"ImageHeight"}, 32, VT_I2),
      disp_property<&C::GetImageBitDepth, &C::SetImageBitDepth>({"ImageBitDepth"}, 33, VT_I2),
      disp_property<&C::GetVideoFormat, &C::SetVideoFormat>({"VideoFormat"}, 34, VT_BSTR),
      disp_property<&C::GetPreviewTimeOut, &C::SetPreviewTimeOut>({"PreviewTimeOut"}, 35, VT_I2),
      // OLE_HANDLE: a token of the process's table of handed-out raw blocks, never an address.
      disp_property<&C::GetUnprocessedFotrixData, &C::SetUnprocessedFotrixData>({"UnprocessedFotrixData"}, 36, VT_I4),
      disp_function<&C::Snap>({"Snap"}, 37, VT_BOOL),
      disp_function<&C::Preview>({"Preview"}, 38, VT_BOOL),
      disp_function<&C::PrepareToSnap>({"PrepareToSnap"}, 39, VT_BOOL),
      disp_function<&C::Abort>({"Abort"}, 40, VT_BOOL),
      disp_function<&C::ShowUI>({"ShowUI"}, 41, VT_BOOL, {VT_BOOL}),
      disp_function<&C::SavePicture>({"SavePicture"}, 42, VT_BOOL),
      disp_function<&C::SaveSettingsAsDefault>({"SaveSettingsAsDefault"}, 43, VT_BOOL),
      disp_function<&C::UseDefaultSettings>({"UseDefaultSettings"}, 44, VT_BOOL),
      // The caller's buffers are byte arrays passed by reference, their sizes checked.
      disp_function<&C::ProcessLine>({"ProcessLine"}, 45, VT_BOOL, {VT_I2, VT_ARRAY | VT_UI1 | VT_BYREF}),
      disp_function<&C::CanProcess>({"CanProcess"}, 46, VT_BOOL),
      disp_function<&C::CopyToClipboard>({"CopyToClipboard"}, 47, VT_BOOL),
      disp_function<&C::GetMaxCropWidth>({"GetMaxCropWidth"}, 48, VT_I2),
      disp_function<&C::GetMaxCropHeight>({"GetMaxCropHeight"}, 49, VT_I2),
      disp_function<&C::ShowPictureAndWait>({"ShowPictureAndWait"}, 50, VT_BOOL),
      disp_function<&C::VerifyPicSaved>({"VerifyPicSaved"}, 51, VT_BOOL),
      disp_function<&C::Process>({"Process"}, 52, VT_BOOL),
      disp_property<&C::GetPreviewType, &C::SetPreviewType>({"PreviewType"}, 53, VT_I2),
      disp_property<&C::GetProcessFilter, &C::SetProcessFilter>({"ProcessFilter"}, 54, VT_I2),
      disp_function<&C::SnapOnly>({"SnapOnly"}, 55, VT_BOOL),
      disp_function<&C::FreeUnprocessedFotrixData>({"FreeUnprocessedFotrixData"}, 56, VT_BOOL, {VT_I4}),
      disp_function<&C::GetFinalImageWidth>({"GetFinalImageWidth", "FinalImageWidth"}, 57, VT_I2),
      disp_function<&C::GetFinalImageHeight>({"GetFinalImageHeight", "FinalImageHeight"}, 58, VT_I2),
      disp_function<&C::GetFinalImageDIB>({"GetFinalImageDIB"}, 59, VT_BOOL, {VT_ARRAY | VT_UI1 | VT_BYREF}),
      disp_property<&C::GetRotateMode, &C::SetRotateMode>({"RotateMode"}, 60, VT_I2),
      disp_property<&C::GetRotateRise, &C::SetRotateRise>({"RotateRise"}, 61, VT_I2),
      disp_property<&C::GetRotateRun, &C::SetRotateRun>({"RotateRun"}, 62, VT_I2),
      disp_function<&C::AboutBox>({"AboutBox"}, DISPID_ABOUTBOX, VT_EMPTY),
  }};
  return &map;
}

}  // namespace fotrix
