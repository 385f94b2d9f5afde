// Read-out texts of the packaging panel.
#include "program/package_readouts.h"

#include <array>
#include <cctype>
#include <charconv>

#include "tellarion/program_base.h"
#include "win/file.h"

namespace tellarion::app {
namespace {

// The value with `decimals` places after a point, never the locale's comma.
std::string Fixed(double value, int decimals) {
  std::array<char, 64> text{};
  // to_chars pays no heed to the locale and writes no terminator, so the string is built from the
  // start of the buffer up to the returned end.
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
  return std::string(text.data(), result.ptr);
}

// A class not listed, kModemFaster included, counts as 57,600, which keeps the time in step with
// the speed TransferTimeLabel names.
double BitsPerSecond(std::uint32_t modem_class) {
  switch (modem_class) {
    case kModem14400: return 14400.0;
    case kModem28800: return 28800.0;
    case kModem33600: return 33600.0;
    default: return 57600.0;
  }
}

}  // namespace

// The limits are exclusive: 19200 is already past the first class and gives kModem28800.
std::uint32_t ModemSpeedClassOf(std::uint32_t max_rate) {
  if (max_rate < 19200) return kModem14400;
  if (max_rate < 38400) return kModem28800;
  if (max_rate < 57600) return kModem33600;
  if (max_rate < 128000) return kModem57600;
  return kModemFaster;
}

std::string PackageSizeText(std::uint32_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  if (bytes < 1048576) return Fixed(bytes / 1024.0, 2) + " kb";
  return Fixed(bytes / 1048576.0, 2) + " Mb";
}

std::string TransferTimeText(std::uint32_t bytes, std::uint32_t modem_class) {
  const double kilobytes = bytes / 1024.0;
  // A kilobyte is 8192 bits. For 51200 bytes at 28,800 bps, 50 * 8192 = 409600 bits over 1728000
  // bits a minute is 0.237 min, shown as "14.22 sec".
  const double minutes = kilobytes * 8192.0 / (BitsPerSecond(modem_class) * 60.0);
  if (minutes < 1.0) return Fixed(minutes * 60.0, 2) + " sec";
  if (minutes < 60.0) return Fixed(minutes, 2) + " min";
  return Fixed(minutes / 60.0, 2) + " hrs";
}

const char* TransferTimeLabel(std::uint32_t modem_class) {
  switch (modem_class) {
    case kModem14400: return "Estimated time at 14,400 bps";
    case kModem28800: return "Estimated time at 28,800 bps";
    case kModem33600: return "Estimated time at 33,600 bps";
    default: return "Estimated time at 57,600 bps";
  }
}

std::string PercentText(double fraction) { return Fixed(fraction * 100.0, 1) + " %"; }

std::string PackageFileName(const std::string& chosen) {
  const std::size_t name_start = chosen.find_last_of("\\/:");
  const std::size_t dot = chosen.find_last_of('.');
  // A dot counts only after the last separator, so "my.shows\demo" has no extension and becomes
  // "my.shows\demo.exe".
  if (dot != std::string::npos && (name_start == std::string::npos || dot > name_start)) {
    std::string extension = chosen.substr(dot, 4);
    // tolower is undefined for negative values, hence the cast for characters above 127.
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".exe") return chosen;
  }
  return chosen + ".exe";
}

std::string PackagedShowsFolder() {
  std::string folder = RegistryContentFolder();
  if (folder.empty()) return {};
  folder += "\\Shows\\Packaged";
  // Makes the last level only, so the Shows folder has to be there already.
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

}  // namespace tellarion::app
