// The texts of the packaging panel's read-outs and where packages go. Numbers
// are written with a decimal point whatever the locale says.
#pragma once

#include <cstdint>
#include <string>

namespace tellarion::app {

// The modem speed classes, by the fastest line device's maximum data rate.
inline constexpr std::uint32_t kModem14400 = 0x1000;
inline constexpr std::uint32_t kModem28800 = 0x2000;
inline constexpr std::uint32_t kModem33600 = 0x4000;
inline constexpr std::uint32_t kModem57600 = 0x8000;
inline constexpr std::uint32_t kModemFaster = 0x10000;

// The class of a line device's maximum data rate.
std::uint32_t ModemSpeedClassOf(std::uint32_t max_rate);
// "1023 bytes", "1.00 kb", "1.00 Mb".
std::string PackageSizeText(std::uint32_t bytes);
// The transfer time over a modem of the class: "14.22 sec", "4.74 min", "1.20 hrs".
std::string TransferTimeText(std::uint32_t bytes, std::uint32_t modem_class);
// "Estimated time at 28,800 bps" and the like; classes above 33,600 bps read 57,600.
const char* TransferTimeLabel(std::uint32_t modem_class);
// "37.5 %".
std::string PercentText(double fraction);
// The chosen name of a package, ".exe" appended unless its extension starts with ".exe" in any
// case: "show.bak" becomes "show.bak.exe".
std::string PackageFileName(const std::string& chosen);
// "<content>\Shows\Packaged" beneath the registry's content folder, made when missing; empty
// when the registry names no content folder. The key is only read.
std::string PackagedShowsFolder();

}  // namespace tellarion::app
