/*
 * Turns a result code into readable text by asking three sources in a fixed order: a compiled-in
 * table, tables registered at run time, and the Windows message store. The first hit wins, so an
 * earlier source hides a later one with the same code. Registered tables sit in one process-wide
 * list behind a mutex, while the compiled-in table is constant and is read without it. Text found
 * in any source goes through the same trimming and comes back as an independent string.
 */
#include "base/message_texts.h"

#include <array>
#include <mutex>
#include <vector>

#include "win/message.h"

namespace vireo {
namespace {

// Codes that begin with 0x6 have the sign bit clear, so FAILED is false for them, while those that
// begin with 0xE count as failures. The search is linear, so rows need no particular order.
constexpr MessageText kEngineTexts[] = {
    {0x68100012, "Bad monitor refresh rates."},
    {0x6810001E, "Wait aborted due to time having already passed."},
    {0x6810001F, "Abort occured."},
    {0x68100021, "Audio is non-functional due to previous initialization failure."},
    {0x6810003B, "Some display hardware requirements must be emulated."},
    {0x6810003C, "Graphics may be too slow too run smoothly."},
    {0x6810003D, "No ideal display modes available."},
    {0x6810003F, "Test warning generated."},
    {0x68100041, "Display mode is non-standard or interlaced."},
    {0xE8100001, "Unable to obtain screen information."},
    {0xE8100002, "Unable to create window."},
    {0xE8100003, "Window unable to obtain keyboard focus."},
    {0xE8100004, "Unable to update window."},
    {0xE8100005, "Current drivers do not support display hardware."},
    {0xE8100006, "Display card requires unsupported bank switching."},
    {0xE8100007, "Display card does not have required blitting capability."},
    {0xE8100008, "Display card does not have required color filling capability."},
    {0xE8100009, "Display card requires unsupported source alignment."},
    {0xE810000A, "Display card requires unsupported source sizes."},
    {0xE810000B, "Display card requires unsupported destination alignment."},
    {0xE810000C, "Display card requires unsupported destination sizes."},
    {0xE810000D, "Unsupported pixel format."},
    {0xE810000E, "There is no support for a high resolution timer."},
    {0xE810000F, "This CPU does not meet the minimum system requirements for this application."},
    {0xE8100010, "Unable to create global variable class."},
    {0xE8100011, "No useable display modes."},
    {0xE8100013, "The machine does not have the required Pentium CPU."},
    {0xE8100014, "Unable to access CPU's RDTSC register."},
    {0xE8100015, "Unable to play using requested display depth."},
    {0xE8100016, "Unable to open file."},
    {0xE8100017, "Seeking in file failed."},
    {0xE8100018, "Unable to determine position into file."},
    {0xE8100019, "Closing file failed."},
    {0xE810001A, "File read error."},
    {0xE810001B, "File write error."},
    {0xE810001C, "Unable to wait on an uninitialized timer"},
    {0xE810001D, "timeSetEvent failed."},
    {0xE8100020, "Can not wait on a timer that is already waiting."},
    {0xE8100022, "Could not begin audio rendering thread."},
    {0xE8100023, "timeGetDevCaps failed."},
    {0xE8100024, "timeBeginPeriod failed."},
    {0xE8100025, "Failed to load picture"},
    {0xE8100026, "Unable to obtain a free object handle."},
    {0xE8100027, "Given parameters are unsupported."},
    {0xE8100028, "Invalid object handle."},
    {0xE8100029, "Fade failed."},
    {0xE810002A, "Failed to create fade or converion LUTs"},
    {0xE810002B, "Failed to create random access LUTs"},
    {0xE810002C, "Unable to create the required C++ class."},
    {0xE810002D, "Unknown or improper file format"},
    {0xE810002E, "ShowWindow failed to show the window."},
    {0xE810002F, "Unable to determine monitors refresh rate."},
    {0xE8100030, "Unable to allocate required system memory."},
    {0xE8100031, "Unable to process this file version."},
    {0xE8100032, "Generic file save error."},
    {0xE8100033, "This dll does not support this version of Windows."},
    {0xE8100034, "Unable to load required \".VXD\" file"},
    {0xE8100035, "CPU CPUID instruction failed."},
    {0xE8100036, "DirectX is not installed."},
    {0xE8100037, "Unable to set display to proper mode."},
    {0xE8100038, "Unknown or bad command found in command line"},
    {0xE8100039, "Missing or bad command value found in command line"},
    {0xE810003A, "Pixvert.dll is not present or is unregistered."},
    {0xE810003E, "Test error generated."},
    {0xE8100040, "This version of Direct Draw is unsupported."},
    {0xE8100042, "message here."},
    {0xE8100043, "message here."},
    {0xE8100044, "message here."},
    {0xE8100045, "message here."},
    {0xE8100046, "message here."},
};

// The lock guards the vector, which may reallocate while another thread walks it. The spans only
// point at the callers' arrays.
struct AddedTables {
  std::mutex lock;
  std::vector<std::span<const MessageText>> tables;
};

// A function-local static is built on first use, so a table can be added even from another source
// file's static initializer.
AddedTables& Added() {
  static AddedTables added;
  return added;
}

// A row whose text is null looks the same as no match, so the caller goes on to its next source.
const char* Find(std::span<const MessageText> table, std::uint32_t code) {
  for (const MessageText& entry : table)
    if (entry.code == code) return entry.text;
  return nullptr;
}

// At most 255 characters, ending before the first line break.
std::string Trimmed(std::string_view text) {
  // Without a line break find_first_of gives npos, the largest size, so min picks 255 and substr
  // shortens that to the real length. Text that starts with a break becomes empty.
  text = text.substr(0, std::min<std::size_t>(text.find_first_of("\r\n"), 255));
  return std::string(text);
}

}  // namespace

void AddMessageTexts(std::span<const MessageText> table) {
  std::lock_guard guard(Added().lock);
  Added().tables.push_back(table);
}

std::string MessageTextOf(HRESULT code) {
  // HRESULT is signed; the cast lets a code such as 0xE8100001 equal its unsigned table value.
  const auto value = static_cast<std::uint32_t>(code);
  if (const char* text = Find(kEngineTexts, value)) return Trimmed(text);
  {
    // Held until the text is copied, and released before the system is asked. The mutex is not
    // recursive, so nothing in this block may call AddMessageTexts.
    std::lock_guard guard(Added().lock);
    for (auto table : Added().tables)
      if (const char* text = Find(table, value)) return Trimmed(text);
  }
  const std::uint32_t upper = value >> 16;
  if (upper == 0x8003 || upper == 0x8005 || upper == 0x8007) {
    char buffer[256] = {};
    // The system is asked for the low 16 bits only: 0x80070005 is looked up as 5. No arguments are
    // passed, so inserts such as %1 must be ignored.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        value & 0xFFFF, 0, buffer, sizeof buffer, nullptr);
    // Zero means the system has no such text or it did not fit the buffer; the answer is then
    // empty.
    if (length > 0) return Trimmed(std::string_view(buffer, length));
  }
  return {};
}

}  // namespace vireo
