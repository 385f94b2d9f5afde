// pixconv: loads a picture file through the picture library's format manager and saves it
// through the format that the output file's extension names.
//
//   pixconv INPUT OUTPUT [key=value...]
//   pixconv --help          the usage and the formats pixconv writes, with their extensions
//
// Only still-picture savers write: an extension that no still-picture saver takes (one only a
// movie translator saves, or none at all) is refused before anything is read or written.
// Settings: quality=N (the output format's compression value, e.g. JPEG 0-100), scale=1/N
// (a reduced-size load where the input format offers one), compression=N (the output
// format's compression choice), depth=N (the output format's depth flag).
// Exit status: 0 converted, 1 wrong arguments, 2 the library could not start, 3 the input
// could not be loaded, 4 the output could not be saved, 5 the input was cut short or damaged:
// what could be decoded of it was saved (as a viewer shows it), and one line on standard error
// says so and whether an existing file was replaced. A refusal is one line on standard error
// naming the file and the library's reason; the coding libraries print nothing.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "pixconv_orientation.h"
#include "pixconv_refusal.h"
#include "pixconv_save_formats.h"
#include "pixconv_settings.h"
#include "pixvert/error_text.h"
#include "pixvert/manager.h"
#include "com_object.h"
#include "com_session.h"
#include "win/com.h"
#include "win/module.h"

namespace {

enum Exit { kConverted = 0, kUsage = 1, kNoLibrary = 2, kLoadFailed = 3, kSaveFailed = 4, kDamaged = 5 };

using toolkit::ComSession;
using toolkit::Held;

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "pixconv: %s\n", message.c_str());
  return status;
}

std::string hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// The library's reason for the last refusal on this thread; empty when it gave none.
std::string library_reason(IPixvertManager4* manager) {
  Held<IPixvertErrorText> errors;
  char text[256] = {};
  if (SUCCEEDED(manager->QueryInterface(IID_IPixvertErrorText, errors.out())) && errors.p != nullptr &&
      errors.p->GetErrorText(sizeof text, text) == S_OK)
    return text;
  return {};
}

// What was wrong with the picture the last load delivered; empty when it was whole.
std::string damage_of(IPixvertManager4* manager) {
  Held<IPixvertDamageText> damage;
  char text[256] = {};
  if (SUCCEEDED(manager->QueryInterface(IID_IPixvertDamageText, damage.out())) && damage.p != nullptr &&
      damage.p->GetDamageText(sizeof text, text) == S_OK)
    return text;
  return {};
}

// The EXIF orientation of `input` when it is a JPEG; 1 (upright as stored) otherwise.
int orientation_of(const std::string& input) {
  // The EXIF block lies among the first segments, before the picture's own data.
  std::vector<std::uint8_t> head(256 * 1024);
  std::ifstream file(input, std::ios::binary);
  file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(file.gcount()));
  return pixconv::jpeg_orientation(head);
}

// The library's reason, else what failed and its code.
std::string reason_for(IPixvertManager4* manager, const std::string& otherwise, HRESULT hr) {
  const std::string reason = library_reason(manager);
  return reason.empty() ? otherwise + " (" + hex(hr) + ")" : reason;
}

// The library registers itself from the program folder the first time it is needed.
HRESULT create_manager(IPixvertManager4** manager) {
  return toolkit::CreateRegistering(CLSID_FormatManager, IID_IPixvertManager4, "pixvert2.dll",
                                    reinterpret_cast<void**>(manager));
}

std::string upper_extension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension;
}

// The pixel format to ask the reader for first: the file's own when it is 24-bit, 32-bit or
// 8-bit palette, else 32-bit (alpha kept), which every translator's pictures convert to.
DWORD load_pixel_format(IPixvertFormat4* format, const std::string& input) {
  BITMAPINFOHEADER header{};
  DWORD own = 0;
  if (SUCCEEDED(format->GetInfo(input.c_str(), &header, &own)) && (own == 0x400 || own == 0x800 || own == 0x4000))
    return own;
  return 0x800;
}

int convert(const std::string& input, const std::string& output, const pixconv::Settings& settings) {
  ComSession com;
  if (!com.started) return fail(kNoLibrary, "COM could not start");
  Held<IPixvertManager4> manager;
  HRESULT hr = create_manager(&manager.p);
  if (FAILED(hr)) return fail(kNoLibrary, "the picture library could not start (" + hex(hr) + ")");

  // The output's format is settled first, so that a name pixconv cannot write costs no load.
  const std::string extension = upper_extension(output);
  const std::vector<pixconv::SaveFormat> savers = pixconv::still_save_formats(manager.p);
  const pixconv::SaveFormat* saver = pixconv::saver_for(savers, extension);
  if (saver == nullptr)
    return fail(kSaveFailed, "\"" + output + "\": " +
                                 (extension.empty() ? std::string("the name has no extension to choose a format by")
                                                    : "pixconv cannot write a still picture as " + extension) +
                                 " (pixconv --help lists the formats it writes)");

  Held<IPixvertFormat4> reader;
  hr = manager.p->FindFormatForFile(input.c_str(), 0, nullptr, &reader.p, 1);
  if (FAILED(hr) || reader.p == nullptr) {
    // The probes only answer yes or no; what is wrong with the file pixconv finds out itself.
    const std::string own = pixconv::refusal_reason(input);
    return fail(kLoadFailed, "\"" + input + "\": " +
                                 (own.empty() ? reason_for(manager.p, "no translator recognises this file", hr)
                                              : own));
  }
  std::string error;
  if (!pixconv::apply_load_settings(settings, reader.p, &error)) return fail(kUsage, error);
  Held<IPixvertImage2> picture;
  const DWORD first = load_pixel_format(reader.p, input);
  hr = reader.p->Load4(input.c_str(), first, &picture.p, nullptr);
  // A picture that decoded but could not take the format asked for (a conversion the library
  // leaves out) is loaded once more as 32-bit; a file the translator refused, with its reason,
  // is not read again.
  if ((hr != S_OK || picture.p == nullptr) && first != 0x800 && library_reason(manager.p).empty()) {
    if (picture.p != nullptr) picture.p->Release();
    picture.p = nullptr;
    hr = reader.p->Load4(input.c_str(), 0x800, &picture.p, nullptr);
  }
  if (hr != S_OK || picture.p == nullptr) {
    // A feature pixconv knows to be unsupported says more than the coding library's complaint.
    const std::string own = pixconv::refusal_reason(input);
    return fail(kLoadFailed, "\"" + input + "\": " + (own.empty() ? reason_for(manager.p, "could not be loaded", hr) : own));
  }

  const std::string damage = damage_of(manager.p);
  // A photo is saved as it is meant to be seen: the output keeps no note of how to turn it.
  Held<IPixvertImage2> upright;
  if (pixconv::turn_upright(picture.p, orientation_of(input), &upright.p) == S_OK) std::swap(picture.p, upright.p);

  Held<IPixvertFormat4> writer;
  if (FAILED(manager.p->GetFormatForKey4(saver->key, &writer.p)) || writer.p == nullptr)
    return fail(kSaveFailed, "\"" + output + "\": the " + saver->name + " translator could not start");
  if (!pixconv::apply_save_settings(settings, writer.p, &error)) return fail(kUsage, error);
  std::error_code ignored;
  const bool replacing = std::filesystem::exists(output, ignored);
  hr = writer.p->Save4(output.c_str(), picture.p, 0);
  if (FAILED(hr))
    return fail(kSaveFailed, "\"" + output + "\": " + reason_for(manager.p, "could not be saved", hr));
  if (!damage.empty())
    return fail(kDamaged, "\"" + input + "\": the picture is incomplete or damaged (" + damage +
                              "); what could be read was saved as \"" + output + "\"" +
                              (replacing ? ", replacing the file that was there" : ""));
  return kConverted;
}

constexpr const char* kUsageText =
    "usage: pixconv INPUT OUTPUT [quality=N] [scale=1/N] [compression=N] [depth=N]\n"
    "       pixconv --help\n";

int help() {
  std::fputs(kUsageText, stdout);
  ComSession com;
  Held<IPixvertManager4> manager;
  if (!com.started || FAILED(create_manager(&manager.p))) return fail(kNoLibrary, "the picture library could not start");
  std::fputs("\nOUTPUT's extension chooses the format; pixconv writes still pictures as:\n", stdout);
  for (const pixconv::SaveFormat& format : pixconv::still_save_formats(manager.p)) {
    std::string extensions;
    for (const std::string& extension : format.extensions) extensions += " ." + extension;
    std::printf("  %-24s%s\n", format.name.c_str(), extensions.c_str());
  }
  return kConverted;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return help();
  if (argc < 3) {
    std::fputs(kUsageText, stderr);
    return kUsage;
  }
  pixconv::Settings settings;
  std::string error;
  if (!pixconv::parse_settings(std::vector<std::string>(argv + 3, argv + argc), &settings, &error))
    return fail(kUsage, error);
  // Host paths reach the library whole: the platform reads "/" as the root of drive C:.
  std::error_code ignored;
  const std::string input = std::filesystem::absolute(argv[1], ignored).string();
  const std::string output = std::filesystem::absolute(argv[2], ignored).string();
  return convert(input, output, settings);
}
