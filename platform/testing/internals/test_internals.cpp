/*
 * Passes raw bytes to the layer's readers and boils each result down to a flag, a count or a small
 * value, so that callers need none of the private types. Some functions go past parsing and use
 * what was read, by rewriting colours, substituting fields or formatting a list again, so that
 * faults in later steps show too. They keep no state between calls.
 */
#include "norv/test_internals.h"

#include "audio/wav_reader.h"
#include "ddraw/frame_convert.h"
#include "kernel/errors/message_table.h"
#include "kernel/resources/resource_bundle.h"
#include "movie/avi_container.h"
#include "restart/pending_operations.h"
#include "restart/wininit_rename.h"
#include "setupapi/inf_file.h"
#include "shell/link_format.h"
#include "user/images/icon_image.h"
#include "user/images/packed_dib.h"
#include "user/menu/menu_template.h"
#include "win/user.h"

namespace norv::test_internals {

bool parse_resource_bundle(std::span<const std::uint8_t> bytes,
                           const std::function<void(std::uint32_t, std::span<const std::uint8_t>)>& entry) {
  auto section = platform::elf_bundle_section(bytes);
  // An empty section means no bundle was found inside an ELF file, so the bytes are tried as a
  // bare bundle. `entry` is called only once the whole bundle has parsed.
  auto bundle = platform::ResourceBundle::parse(section.empty() ? bytes : section);
  if (!bundle) return false;
  for (const auto& resource : bundle->entries()) entry(resource.type.number, resource.data);
  return true;
}

std::optional<WavShape> parse_wav(std::span<const std::uint8_t> bytes) {
  auto wav = audio::parse_wav(bytes);
  if (!wav) return std::nullopt;
  return WavShape{wav->format, wav->samples.size()};
}

void convert_frame_to_xrgb(const std::uint8_t* pixels, std::size_t pitch, std::uint32_t width, std::uint32_t height,
                           std::uint32_t depth, const std::array<std::uint32_t, 256>& palette, std::uint32_t* out) {
  ddraw::convert_to_xrgb(pixels, pitch, width, height, depth, palette, out);
}

bool read_shell_link(std::span<const std::uint8_t> bytes) { return platform::parse_shell_link(bytes).has_value(); }

std::optional<std::string> read_message_text(std::span<const std::uint8_t> table, DWORD message_id) {
  return platform::find_message_text(table, message_id);
}

// Each reader gets the same bytes, whatever the earlier ones answered. Every success adds one: two
// for each of the icon and cursor passes, one for the icon DIB and two for the bitmaps, so the
// answer lies between 0 and 7.
int read_image_file(std::span<const std::uint8_t> bytes) {
  int read = 0;
  for (bool cursor : {false, true}) {
    read += platform::images::icon_from_file(bytes, cursor, 24, 24, true).has_value();
    read += platform::images::read_group_directory(bytes, cursor).has_value();
  }
  read += platform::images::decode_icon_dib(bytes).has_value();
  for (auto dib : {platform::images::dib_from_bmp_file(bytes), platform::images::dib_from_resource(bytes)}) {
    if (!dib) continue;
    ++read;
    // The colour table LR_LOADMAP3DCOLORS rewrites lies within what was read.
    for (RGBQUAD& colour : dib->colours()) colour.rgbReserved = 0;
  }
  return read;
}

bool read_menu_template(std::span<const std::uint8_t> bytes) {
  HMENU menu = platform::user::menus::menu_from_template(bytes);
  if (menu == nullptr) return false;
  // Destroyed at once, so that many runs in one process do not pile up menus.
  DestroyMenu(menu);
  return true;
}

std::optional<std::pair<std::size_t, std::size_t>> read_avi_container(std::span<const std::uint8_t> bytes) {
  const platform::movie::MemorySource source(bytes);
  const auto container = platform::movie::read_avi(source);
  if (!container) return std::nullopt;
  return std::make_pair(container->streams.size(), container->chunks.size());
}

bool read_pending_operations(std::span<const std::uint8_t> bytes) {
  // The view carries its length, so zero bytes inside the data do not end the text.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto list = platform::restart::parse_pending_operations(text);
  // Compares the two parsed lists, not the text: input that the parser reads loosely still passes
  // if its list survives being written and read again.
  return platform::restart::parse_pending_operations(platform::restart::format_pending_operations(list)) == list;
}

std::size_t read_wininit_renames(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return platform::restart::read_wininit_renames(text).size();
}

std::optional<std::size_t> read_inf_file(std::span<const std::uint8_t> bytes) {
  platform::setupapi::InfError error;
  const auto file =
      platform::setupapi::InfFile::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
  if (!file) return std::nullopt;
  // Knows one directory id and refuses the others, so substitution meets both outcomes.
  const auto directory = [](long id) -> std::optional<std::string> {
    if (id == 10) return std::string("C:\\WINDOWS");
    return std::nullopt;
  };
  std::size_t lines = 0;
  for (const auto& section : file->sections()) {
    for (const auto& line : section.lines) {
      ++lines;
      // The substituted text is dropped; the call only runs the code. Keys are substituted as well
      // as fields, but only lines are counted: two lines with three fields each answer 2.
      file->substitute(line.key, directory);
      for (const auto& field : line.fields) file->substitute(field, directory);
    }
  }
  file->signature();
  return lines;
}

}  // namespace norv::test_internals
