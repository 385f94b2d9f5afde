// The kind of a content file from its name: fixed extensions, containers by their root class
// through the engine, pictures through the picture library's list of loadable formats.
#include <cctype>
#include <cstring>
#include <string>

#include "pixvert/ids.h"
#include "pixvert/manager.h"
#include "tellarion/program_base.h"
#include "tellarion/settings_file.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/com.h"

namespace tellarion {
namespace {

// Root classes that ContainerKind compares with. Two of them, kEffectClass and kOldEffectClass,
// lead to the same kind.
constexpr GUID kEffectClass = {0xE2023900, 0x1AB9, 0x11D2, {0x85, 0x8D, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
constexpr GUID kFadeClass = {0xE2023901, 0x1AB9, 0x11D2, {0x85, 0x8D, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
constexpr GUID kColourClass = {0xE2023902, 0x1AB9, 0x11D2, {0x85, 0x8D, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
constexpr GUID kShowClass = {0xE2023903, 0x1AB9, 0x11D2, {0x85, 0x8D, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
constexpr GUID kOldEffectClass = {0x07DFC903, 0x12ED, 0x11D0, {0xC4, 0xBE, 0x00, 0x40, 0x33, 0x22, 0x6F, 0x1D}};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Owns one COM reference and releases it at the end of the scope. It must not be copied, since
// both copies would release the same reference.
template <typename T>
struct Released {
  T* pointer = nullptr;
  ~Released() {
    if (pointer != nullptr) pointer->Release();
  }
};

// Needs the program, its show and the show's engine; while one of them is absent, a container is
// of unknown kind, so the answer for the same file can change once the engine exists.
int ContainerKind(const char* name) {
  ProgramBase* program = ProgramBase::Instance();
  ShowEngine* engine = program != nullptr && program->show() != nullptr ? program->show()->GetEngine() : nullptr;
  if (engine == nullptr) return kContentUnknown;
  GUID root{};
  if (FAILED(engine->GetContainerClass(name, &root))) return kContentUnknown;
  if (IsEqualGUID(root, kColourClass)) return kContentColour;
  if (IsEqualGUID(root, kEffectClass) || IsEqualGUID(root, kOldEffectClass)) return kContentEffect;
  if (IsEqualGUID(root, kFadeClass)) return kContentFade;
  if (IsEqualGUID(root, kShowClass)) return kContentShow;
  return kContentUnknown;
}

}  // namespace

// Gives the extensions as one text with a dot before each and one at the end, such as
// ".BMP.DIB.PNG.", so that a search for ".BMP." matches whole extensions. If the picture manager
// cannot be created, a fixed JPEG list is the successful answer; if it exists but gives no format
// list, the result is false and *list is unchanged.
bool GetPictureExtensions(std::string* list) {
  if (list == nullptr) return false;
  Released<IPixvertManager> manager;
  if (FAILED(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager3,
                              reinterpret_cast<void**>(&manager.pointer))) ||
      manager.pointer == nullptr) {
    *list = ".JPG.JPEG.JPE.JFIF.JFI.";
    return true;
  }
  // Declared after manager, so it is released before it.
  Released<IPixvertFormatEnum> formats;
  LONG largest_block = 0, longest_text = 0;
  if (FAILED(manager.pointer->GetLoadFormats(&formats.pointer, &largest_block, &longest_text)) ||
      formats.pointer == nullptr)
    return false;
  formats.pointer->Reset();
  std::string text;
  char extensions[33] = {};
  char description[65] = {};
  DWORD key = 0;
  // The sizes passed are one less than the arrays, which leaves the last element for a terminator.
  // An item holding "BMP", zero, "DIB", zero, zero adds ".BMP.DIB".
  while (formats.pointer->NextEx(32, 64, extensions, description, &key) == 0) {
    extensions[32] = '\0';
    // The item's extensions follow one another, each ended by a zero, the list by an empty one.
    for (const char* extension = extensions; extension < extensions + 32 && *extension != '\0';
         extension += std::strlen(extension) + 1)
      text += std::string(".") + extension;
    // Bounds the list; the item that passes 4096 characters is still kept whole.
    if (text.size() > 4096) break;
  }
  *list = text + ".";
  return true;
}

// Fixed extensions are settled first, so the picture library is asked only for the names that are
// left.
int ClassifyContentFile(const char* name) {
  if (name == nullptr) return kContentUnknown;
  std::string text = name;
  // The shortest name that passes has two characters before a four-character extension, as in
  // "ab.clr". The test also keeps the substr below within the text.
  if (text.size() < 6) return kContentUnknown;
  std::string_view last4 = std::string_view(text).substr(text.size() - 4);
  if (EqualsNoCase(last4, ".rjv")) return ContainerKind(name);
  if (EqualsNoCase(last4, ".tlv") || EqualsNoCase(last4, ".shw") || EqualsNoCase(last4, ".wxs")) return kContentShow;
  if (EqualsNoCase(last4, ".clr")) return kContentColour;
  if (EqualsNoCase(last4, ".fde")) return kContentFade;
  if (EqualsNoCase(last4, ".dve") || EqualsNoCase(last4, ".nfx")) return kContentEffect;
  if (EqualsNoCase(last4, ".nth")) return kContentNth;
  if (EqualsNoCase(last4, ".wav")) {
    ProgramBase* program = ProgramBase::Instance();
    std::string recorded = program != nullptr ? program->recorded_sounds_folder() : std::string();
    // The empty test matters: an empty folder is a prefix of every name and would make each sound
    // a recorded one.
    bool inside = !recorded.empty() && StartsWithNoCase(text, recorded);
    return inside ? kContentRecordedSound : kContentSound;
  }
  std::size_t dot = text.rfind('.');
  if (dot == std::string::npos) return kContentUnknown;
  // The closing dot prevents partial matches: ".JP." is not in ".JPG.JPEG.", though ".JP" would
  // be. A dot in a folder name does no harm, since "C:\my.dir\file" gives ".DIR\FILE.", which is
  // no extension in the list.
  std::string wanted = Upper(text.substr(dot)) + ".";
  std::string list;
  if (!GetPictureExtensions(&list)) return kContentUnknown;
  list = Upper(list);
  // These stay unknown even if the picture library lists them as loadable.
  if (wanted == ".MOV." || wanted == ".AVI." || wanted == ".MPG.") return kContentUnknown;
  return list.find(wanted) != std::string::npos ? kContentPicture : kContentUnknown;
}

}  // namespace tellarion
