/*
 * Prepares a save format through its IPixvertFormatInfo2 interface, which is asked for anew on
 * each call, and shows its options dialog. ShowFormatOptions sets the depth itself before the
 * dialog opens.
 */
#include "saving/format_settings.h"

#include <algorithm>
#include <array>

#include "ctlkit/com_ref.h"
#include "pixvert/ids.h"
#include "setupfiles/panel_variant_finder.h"

namespace fotrix {
namespace {

using DepthOrder = std::array<LONG, 7>;

// A depth between two steps takes the order of the lower one: 15 uses k8, and so tries 8, 0x10,
// 0x20, 0x40, then 4, 2, 1.
const DepthOrder& DepthFlagsFor(int depth) {
  static constexpr DepthOrder k24 = {0x20, 0x40, 0x10, 8, 4, 2, 1};
  static constexpr DepthOrder k16 = {0x10, 0x20, 0x40, 8, 4, 2, 1};
  static constexpr DepthOrder k8 = {8, 0x10, 0x20, 0x40, 4, 2, 1};
  static constexpr DepthOrder k4 = {4, 8, 0x10, 0x20, 0x40, 2, 1};
  if (depth >= 24) return k24;
  if (depth >= 16) return k16;
  if (depth >= 8) return k8;
  return k4;
}

// The answer of a format that does not take a depth flag.
constexpr HRESULT kFlagRefused = 1;

}  // namespace

HRESULT ApplyDepth(IUnknown* format, int depth) {
  if (format == nullptr) return E_INVALIDARG;
  ctlkit::ComRef<IPixvertFormatInfo2> info;
  const HRESULT asked = format->QueryInterface(IID_IPixvertFormatInfo2, info.put_void());
  if (FAILED(asked)) return asked;
  if (!info) return E_NOINTERFACE;
  HRESULT answer = kFlagRefused;
  for (const LONG flag : DepthFlagsFor(depth)) {
    answer = info->SetDepth(flag);
    // Any answer but a refusal ends the search, failures included. When all seven flags are
    // refused the caller gets 1, which SUCCEEDED accepts, so a refusal has to be told by its
    // value.
    if (answer != kFlagRefused) break;
  }
  return answer;
}

int ApplyCompression(IUnknown* format, int value) {
  if (format == nullptr) return value;
  ctlkit::ComRef<IPixvertFormatInfo2> info;
  if (FAILED(format->QueryInterface(IID_IPixvertFormatInfo2, info.put_void())) || !info) return value;
  WORD maximum = 0;
  if (FAILED(info->GetCompressionMax(&maximum)) || maximum == 0) return value;
  // A value of 90 against a maximum of 75 is set and returned as 75.
  value = std::min(value, int(maximum));
  info->SetCompressionValue(WORD(value));
  return value;
}

HRESULT ShowFormatOptions(IPixvertFormat4* format, IPixvertImage2* picture, const std::string& install_path,
                          HWND window, int depth) {
  if (format == nullptr || picture == nullptr) return E_INVALIDARG;
  const std::string panel = install_path + "Panels\\Other\\FotrixPixvertopt.pnl";
  PanelVariantFinder finder;
  const char* chosen = finder.Find(panel.c_str(), window);
  // The answer is dropped, so a format without the depth interface still shows its dialog.
  ApplyDepth(format, depth);
  return format->ShowOptionsDialog(chosen != nullptr ? chosen : panel.c_str(), picture, 0, nullptr);
}

}  // namespace fotrix
