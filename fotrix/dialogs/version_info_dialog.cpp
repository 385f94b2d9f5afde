// The version information dialog.
#include "dialogs/version_info_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dialogs/dialog_texts.h"
#include "win/gdi.h"
#include "win/gdi_text.h"
#include "win/module.h"
#include "win/resource.h"

namespace fotrix {

namespace {

// Counts the closing zero, so AppendCut stops the list at 2047 characters.
constexpr std::size_t kModuleListSize = 2048;
// VersionText looks under this one language and code page key only, so a module whose strings are
// filed under another key yields no text and ModuleList leaves it out.
constexpr char kStringBlock[] = "\\StringFileInfo\\040904b0\\";

// The capture system's modules, after the host program, in the order they are listed.
constexpr const char* kModules[] = {"Fotrix.ocx",  "Fotrixn.dll", "Fotrixp.dll", "ctlkit2.dll",
                                    "pixvert2.dll", "twotrix.ds", "fotrix.8ba"};

// The version block of a loaded module's file; empty when it has none.
std::vector<char> VersionBlock(HMODULE module) {
  char path[MAX_PATH] = {};
  if (GetModuleFileNameA(module, path, sizeof path) == 0) return {};
  DWORD unused = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &unused);
  if (size == 0) return {};
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(path, 0, size, block.data())) return {};
  return block;
}

// A text value of the block, or nullptr.
const char* VersionText(const std::vector<char>& block, const char* name) {
  if (block.empty()) return nullptr;
  void* value = nullptr;
  UINT length = 0;
  const std::string key = std::string(kStringBlock) + name;
  if (!VerQueryValueA(block.data(), key.c_str(), &value, &length) || value == nullptr) return nullptr;
  // Points into `block` itself, so the text is good only while the caller keeps that vector alive
  // and unchanged.
  return static_cast<const char*>(value);
}

// Appends as much of `text` as the list has room for.
void AppendCut(std::string& list, std::string_view text) {
  // ModuleList grows its list only through here, so the size never passes 2047 and the subtraction
  // cannot wrap below zero; with 2040 characters in it, seven more fit.
  const std::size_t room = kModuleListSize - 1 - list.size();
  list.append(text.substr(0, room));
}

// The library's text with its "%d" filled; the text is the library's, not a format to trust.
std::string FillNumber(const std::string& text, long long number) {
  // Only the first "%d" is replaced: "%d colours" with 256 becomes "256 colours". A text without
  // one comes back as it is.
  const std::size_t at = text.find("%d");
  if (at == std::string::npos) return text;
  return text.substr(0, at) + std::to_string(number) + text.substr(at + 2);
}

}  // namespace

std::string OperatingSystemLine(const OSVERSIONINFOA& version) {
  const char* name = "Unknown OS";
  switch (version.dwPlatformId) {
    case VER_PLATFORM_WIN32s: name = "Win32s"; break;
    case VER_PLATFORM_WIN32_WINDOWS: name = "Windows 95"; break;
    case VER_PLATFORM_WIN32_NT: name = "Windows NT"; break;
    default: break;
  }
  char line[160];
  // Windows 95 repeats its version in the upper half of the build number, so only the low 16 bits
  // are printed: 0x040003B6 shows as build 950.
  std::snprintf(line, sizeof line, "%s version %d.%02d build %d", name, static_cast<int>(version.dwMajorVersion),
                static_cast<int>(version.dwMinorVersion), static_cast<int>(version.dwBuildNumber & 0xFFFF));
  return line;
}

std::string DisplayLine(ResourceLibrary* library, int bits_per_pixel) {
  if (bits_per_pixel == 24) return LibraryText(library, 100);
  if (bits_per_pixel == 32) return LibraryText(library, 99);
  // Depths without a text of their own show two to the power of the depth, so 8 bits gives 256 and
  // 16 gives 65536. The bounds keep the shift within a signed 64-bit value; a depth outside 0 to
  // 62 shows 0.
  return FillNumber(LibraryText(library, 101), bits_per_pixel >= 0 && bits_per_pixel < 63 ? 1LL << bits_per_pixel : 0);
}

std::string MemoryLine(ResourceLibrary* library, const MEMORYSTATUS& memory) {
  const std::string of = LibraryText(library, 103);
  return LibraryText(library, 102) + GroupThousands(static_cast<long>(memory.dwAvailPhys)) + of +
         GroupThousands(static_cast<long>(memory.dwTotalPhys)) + LibraryText(library, 104) +
         GroupThousands(static_cast<long>(memory.dwAvailPageFile)) + of +
         GroupThousands(static_cast<long>(memory.dwTotalPageFile));
}

std::string ModuleList() {
  std::string list;
  auto add = [&list](HMODULE module) {
    const std::vector<char> block = VersionBlock(module);
    const char* original = VersionText(block, "OriginalFilename");
    const char* version = VersionText(block, "FileVersion");
    // Without an original file name the module gets no line at all; without a version its line
    // ends after the colon.
    if (original == nullptr) return;
    std::string name = original;
    // Short names are padded to 13 characters to line up the column: "Fotrix.ocx" gains three
    // spaces. Longer ones keep their full length.
    if (name.size() < 13) name.resize(13, ' ');
    AppendCut(list, name);
    AppendCut(list, "\t: ");
    AppendCut(list, version != nullptr ? version : "");
    AppendCut(list, "\n");
  };
  add(GetModuleHandleA(nullptr));
  for (const char* name : kModules)
    if (HMODULE module = GetModuleHandleA(name); module != nullptr) add(module);
  return list;
}

std::string ProductLine(int video_format) {
  int build = 0;
  if (HMODULE control = GetModuleHandleA("fotrix.ocx"); control != nullptr) {
    const std::vector<char> block = VersionBlock(control);
    void* fixed = nullptr;
    UINT length = 0;
    if (!block.empty() && VerQueryValueA(block.data(), "\\", &fixed, &length) && fixed != nullptr &&
        length >= sizeof(VS_FIXEDFILEINFO)) {
      build = HIWORD(static_cast<const VS_FIXEDFILEINFO*>(fixed)->dwProductVersionLS);
      if (build == 1)
        if (const char* private_build = VersionText(block, "PrivateBuild"); private_build != nullptr)
          build = std::atoi(private_build);
    }
  }
  char line[96];
  std::snprintf(line, sizeof line, "Fotrix 4.0 %s build %d%s", video_format == 1 ? "PAL" : "NTSC", build, "");
  return line;
}

CVersionInfoDlg::~CVersionInfoDlg() { DeleteBoldFont(); }

// Clearing the handle lets both the WM_DESTROY handling and the destructor call this without
// deleting the font twice.
void CVersionInfoDlg::DeleteBoldFont() {
  if (bold_font_ != nullptr) DeleteObject(bold_font_);
  bold_font_ = nullptr;
}

BOOL CVersionInfoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemTextA(m_hWnd, 270, OperatingSystemLine(SystemVersion()).c_str());
  HDC screen = GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  ReleaseDC(nullptr, screen);
  SetDlgItemTextA(m_hWnd, 268, DisplayLine(library_, bits).c_str());
  MEMORYSTATUS memory{};
  memory.dwLength = sizeof memory;
  GlobalMemoryStatus(&memory);
  SetDlgItemTextA(m_hWnd, 267, MemoryLine(library_, memory).c_str());
  SetDlgItemTextA(m_hWnd, 269, ModuleList().c_str());
  SetDlgItemTextA(m_hWnd, 265, ProductLine(video_format_).c_str());
  auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  LOGFONTA bold{};
  // The bold font is the dialog's own with only the weight changed. A dialog on the system font
  // answers WM_GETFONT with null, and the product line then stays plain.
  if (font != nullptr && GetObjectA(font, sizeof bold, &bold) != 0) {
    bold.lfWeight = FW_BOLD;
    DeleteBoldFont();
    bold_font_ = CreateFontIndirectA(&bold);
    // WM_SETFONT does not hand over ownership, so the dialog keeps the handle and must delete it
    // itself.
    SendDlgItemMessageA(m_hWnd, 265, WM_SETFONT, reinterpret_cast<WPARAM>(bold_font_), FALSE);
  }
  return TRUE;
}

LRESULT CVersionInfoDlg::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  const LRESULT result = CDialog::WindowProc(msg, wparam, lparam);
  if (msg == WM_DESTROY) DeleteBoldFont();
  return result;
}

}  // namespace fotrix
