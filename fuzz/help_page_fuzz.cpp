// A help page over arbitrary bytes: the page stream takes them, the parser makes its element
// list, every element is walked with its text, target and attribute record, and the list is
// laid out (pictures, rules, breaks and margins; text needs the UI library, which is not
// loaded here), drawn into a small view and hit-tested.
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>

#include "foundation/dib.h"
#include "layout/page_layout.h"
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
  help::CPageLayout layout(nullptr, nullptr);
  layout.Init(nullptr);
  layout.Reset(120, 90);
  layout.Layout(parser.Elements());
  Dib view(120, 90);
  layout.Draw(view, RECT{0, 0, 120, 90}, help::HelpScroll{3, 2});
  seen += static_cast<std::size_t>(layout.HitTest(POINT{10, 10}, false, 0, help::HelpScroll{0, 1}));
  return seen == static_cast<std::size_t>(-1);
}
