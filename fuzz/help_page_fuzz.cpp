// A help page over arbitrary bytes: the page stream takes them, the parser makes its element
// list, and every element is walked with its text, target and attribute record.
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>

#include "page/html_parser.h"
#include "page/page_stream.h"
#include "win/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  help::CPageStream stream;
  if (FAILED(stream.Assign(std::span(data, size)))) return 0;
  help::CHtmlParser parser;
  parser.Parse(&stream);
  std::size_t seen = 0;
  for (const help::HtmlElement& element : parser.Elements()) {
    if (element.text) seen += element.text->size();
    if (element.target) seen += element.target->size();
    if (const auto* image = std::get_if<help::HtmlImageAttributes>(&element.attributes)) {
      if (image->width < 0 || image->width > help::kLargestImageMeasure) __builtin_trap();
      seen += image->source.size();
    }
  }
  return seen == static_cast<std::size_t>(-1);
}
