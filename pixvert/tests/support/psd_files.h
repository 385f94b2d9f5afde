// Layered documents for the tests: hand-made files assembled from their sections, and what
// psd-tools reads in a file (merged picture and layers) for comparison.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "norv/test_support.h"
#include "pixvert/formats/psd/psd_layers.h"
#include "pixvert/formats/psd/psd_layout.h"

namespace pixvert::test {

using Bytes = std::vector<std::uint8_t>;

inline PsdHeader psd_header(std::uint16_t mode, std::uint16_t channels, std::uint32_t width, std::uint32_t height,
                            std::uint16_t bits = 8) {
  PsdHeader header = psd_save_header(channels, width, height);
  header.mode = mode;
  header.bitsPerChannel = bits;
  return header;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes words(std::initializer_list<std::uint16_t> values) {
  Bytes out;
  for (std::uint16_t v : values) psd_put_word(out, v);
  return out;
}

inline Bytes numbers(std::initializer_list<std::uint32_t> values) {
  Bytes out;
  for (std::uint32_t v : values) psd_put_number(out, v);
  return out;
}

inline Bytes with_length(const Bytes& body) { return numbers({static_cast<std::uint32_t>(body.size())}) + body; }

// A whole document: header, colour table, no resources, the layer section, the image data.
inline std::string psd_file(const PsdHeader& header, const Bytes& palette, const Bytes& layerSection,
                            const Bytes& imageData) {
  const auto head = psd_header_bytes(header);
  const Bytes all = Bytes(head.begin(), head.end()) + with_length(palette) + numbers({0}) + with_length(layerSection) +
                    imageData;
  return std::string(all.begin(), all.end());
}

// A layer section of `records` (each from psd_write_layer_record) and their channel data.
inline Bytes layer_section(std::int16_t count, const Bytes& records, const Bytes& channels) {
  Bytes information = words({static_cast<std::uint16_t>(count)}) + records + channels;
  if (information.size() % 2 != 0) information.push_back(0);
  return with_length(information) + numbers({0});
}

struct ToolLayer {
  std::string name;
  int left = 0, top = 0, right = 0, bottom = 0;
  std::string key;
  int opacity = 0;
  Bytes rgba;  // top row first
};

struct ToolDocument {
  Bytes composite;  // the merged picture as RGBA
  std::vector<ToolLayer> layers;
};

inline Bytes from_hex(const std::string& hex) {
  Bytes out;
  for (std::size_t k = 0; k + 1 < hex.size(); k += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(k, 2), nullptr, 16)));
  return out;
}

// What psd-tools reads in `file`; `ok` false when it cannot read it.
inline ToolDocument psd_tools_read(const std::string& file, bool* ok) {
  static const char* script =
      "import sys\n"
      "from psd_tools import PSDImage\n"
      "p = PSDImage.open(sys.argv[1])\n"
      "print('composite\\t' + p.topil().convert('RGBA').tobytes().hex())\n"
      "for l in p:\n"
      "    r = l._record\n"
      "    pic = l.topil()\n"
      "    pixels = pic.convert('RGBA').tobytes().hex() if pic is not None else ''\n"
      "    print('\\t'.join(['layer', l.name, str(r.left), str(r.top), str(r.right), str(r.bottom),\n"
      "                      r.blend_mode.value.decode('latin-1'), str(r.opacity), pixels]))\n";
  std::string output;
  *ok = norv::test::run_tool({"/usr/bin/python3", "-c", script, file}, &output) == 0;
  ToolDocument document;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    std::string field;
    while (std::getline(parts, field, '\t')) fields.push_back(field);
    if (fields.size() == 2 && fields[0] == "composite") document.composite = from_hex(fields[1]);
    if (fields.size() >= 8 && fields[0] == "layer") {
      ToolLayer layer{fields[1], std::stoi(fields[2]), std::stoi(fields[3]), std::stoi(fields[4]),
                      std::stoi(fields[5]), fields[6], std::stoi(fields[7]), {}};
      if (fields.size() > 8) layer.rgba = from_hex(fields[8]);
      document.layers.push_back(layer);
    }
  }
  return document;
}

// A missing psd-tools is a fault of the machine, not a reason to pass quietly.
inline bool have_psd_tools() {
  if (norv::test::run_tool({"/usr/bin/python3", "-c", "import psd_tools"}) == 0) return true;
  ADD_FAILURE() << "psd-tools cannot be imported: install the Debian package python3-psd-tools";
  return false;
}

}  // namespace pixvert::test
