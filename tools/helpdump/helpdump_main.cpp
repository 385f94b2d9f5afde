// helpdump: a help page as the help server reads it, printed as JSON.
//
//   helpdump elements PAGE [--attrs]
//
// prints {"elements": [...]}: every element of the parsed page in list order with its type,
// sub-kind, heading level, style bits and link kind, and its link target and text as UTF-8
// (null when absent); --attrs adds each element's attribute record (null when it has none).

#include <cstdio>
#include <iostream>
#include <string>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

#include "page/html_parser.h"
#include "page/page_stream.h"
#include "tool_files.h"
#include "win/nls.h"

namespace {

using Json = nlohmann::json;

int Usage() {
  std::fprintf(stderr, "usage: helpdump elements PAGE [--attrs]\n");
  return 2;
}

// Page text is Windows-1252.
Json Text(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  if (text->empty()) return "";
  const int size = static_cast<int>(text->size());
  std::u16string wide(static_cast<std::size_t>(size), u'\0');
  const int chars = MultiByteToWideChar(1252, 0, text->data(), size, wide.data(), size);
  std::string utf8(static_cast<std::size_t>(chars) * 3, '\0');
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), chars, utf8.data(), static_cast<int>(utf8.size()),
                                        nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(bytes > 0 ? bytes : 0));
  return utf8;
}

Json Attributes(const help::HtmlAttributes& attributes) {
  return std::visit(
      [](const auto& record) -> Json {
        using Record = std::decay_t<decltype(record)>;
        if constexpr (std::is_same_v<Record, help::HtmlBodyAttributes>) {
          return {{"background", Text(record.background)}, {"text", record.text}, {"link", record.link},
                  {"bgcolor", record.bgcolor}};
        } else if constexpr (std::is_same_v<Record, help::HtmlBreakAttributes>) {
          return {{"kind", record.kind}, {"clear", record.clear}};
        } else if constexpr (std::is_same_v<Record, help::HtmlImageAttributes>) {
          return {{"src", Text(record.source)}, {"width", record.width}, {"height", record.height},
                  {"hspace", record.hspace}, {"vspace", record.vspace}, {"align", record.align}};
        } else if constexpr (std::is_same_v<Record, help::HtmlMarginAttributes>) {
          return {{"indent", record.indent}, {"unset", record.unset}};
        } else {
          return nullptr;
        }
      },
      attributes);
}

}  // namespace

int main(int argc, char** argv) {
  return toolkit::Main("helpdump", [&] {
    if (argc < 3 || std::string(argv[1]) != "elements") return Usage();
    bool withAttributes = false;
    std::string page;
    for (int i = 2; i < argc; ++i) {
      const std::string argument = argv[i];
      if (argument == "--attrs") {
        withAttributes = true;
      } else if (!argument.starts_with("--") && page.empty()) {
        page = argument;
      } else {
        return Usage();
      }
    }
    if (page.empty()) return Usage();
    help::CPageFileStream stream;
    if (FAILED(stream.ReadFile(page))) {
      std::fprintf(stderr, "helpdump: cannot read the page %s (missing, empty or larger than 16 MB)\n", page.c_str());
      return 1;
    }
    help::CHtmlParser parser;
    parser.Parse(&stream);
    Json elements = Json::array();
    for (const help::HtmlElement& element : parser.Elements()) {
      Json entry = {{"type", element.type},   {"subkind", element.subkind},      {"heading", element.heading},
                    {"style", element.style}, {"link", element.link},            {"target", Text(element.target)},
                    {"text", Text(element.text)}};
      if (withAttributes) entry["attributes"] = Attributes(element.attributes);
      elements.push_back(std::move(entry));
    }
    std::cout << Json{{"elements", elements}}.dump() << "\n";
    return 0;
  });
}
