// helpdump: a help page as the help server reads it, printed as JSON.
//
//   helpdump elements PAGE [--attrs]
//   helpdump layout PAGE [--width W] [--height H] [--png OUT]
//   helpdump print PAGE --pdf OUT
//
// elements prints {"elements": [...]}: every element of the parsed page in list order with its
// type, sub-kind, heading level, style bits and link kind, and its link target and text as UTF-8
// (null when absent); --attrs adds each element's attribute record (null when it has none).
// layout lays the page out for a page view of W x H (400 x 300 unless given) and prints
// {"width", "title", "lines": [{"y", "height", "runs": [{"x", "text"}], "slice"}], "anchors"}:
// the document width, each line's runs and picture slice ({left, top, right, bottom} or null),
// and every anchor ({"kind", "left", "top", "right", "bottom", "target"}) in line order; with
// --png the whole page is drawn into OUT. print prints the page as the help server's Print does,
// on the layer's PDF printer into OUT, and prints {"pages": n}; a failed job says why and ends
// with 1. Pictures are read relative to the current folder.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

#include "com_session.h"
#include "ctlkit/text_renderer.h"
#include "directory/dir_main.h"
#include "directory/error_reporter.h"
#include "layout/page_layout.h"
#include "norv/desktop_test.h"
#include "page/html_parser.h"
#include "page/page_stream.h"
#include "panel/ui_main.h"
#include "picture_library.h"
#include "tool_files.h"
#include "win/com.h"
#include "win/module.h"
#include "win/nls.h"

namespace {

using Json = nlohmann::json;

int Usage() {
  std::fprintf(stderr,
               "usage: helpdump elements PAGE [--attrs]\n"
               "       helpdump layout PAGE [--width W] [--height H] [--png OUT]\n"
               "       helpdump print PAGE --pdf OUT\n");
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

// Reads and parses a page; false (said on stderr) when it cannot be read.
bool ReadPage(const std::string& page, help::CHtmlParser* parser) {
  help::CPageFileStream stream;
  if (FAILED(stream.ReadFile(page))) {
    std::fprintf(stderr, "helpdump: cannot read the page %s (missing, empty or larger than 16 MB)\n", page.c_str());
    return false;
  }
  parser->Parse(&stream);
  return true;
}

// The UI library's text renderer, registered from the program folder the first time it is needed.
ctlkit::ComRef<IClassFactory> TextRenderers() {
  ctlkit::ComRef<IClassFactory> renderers;
  if (SUCCEEDED(CoGetClassObject(CLSID_NorvTextRenderer, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                 renderers.put_void()))) {
    return renderers;
  }
  HMODULE library = LoadLibraryA("ctlkit2.dll");
  if (library == nullptr) return renderers;
  if (auto entry = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library, "DllRegisterServer"))) entry();
  // COM loads it again for the class object and unloads it when the session ends: a library
  // left loaded at exit would take its window classes down after the window manager.
  FreeLibrary(library);
  CoGetClassObject(CLSID_NorvTextRenderer, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, renderers.put_void());
  return renderers;
}

Json Rect(const RECT& rect) {
  return {{"left", rect.left}, {"top", rect.top}, {"right", rect.right}, {"bottom", rect.bottom}};
}

// A number from 1 to 100000.
bool ParseMeasure(const std::string& text, long* out) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || value < 1 || value > 100000) return false;
  *out = value;
  return true;
}

// The page drawn whole, as PNG.
bool DrawPage(const help::CPageLayout& layout, const std::string& png) {
  long height = 1;
  for (const help::CLayoutLine& line : layout.Lines()) {
    height = std::max(height, line.Position().y + std::max(line.Height(), help::CPageLayout::kLineHeight));
  }
  const long width = std::max(1L, layout.DocumentWidth());
  Dib page(static_cast<int>(width), static_cast<int>(height));
  page.Clear(layout.BackgroundColour());
  layout.Draw(page, RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)}, help::HelpScroll{});
  norv::desktop::Image image{static_cast<int>(width), static_cast<int>(height), {}};
  image.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) image.pixels.push_back(page.GetPixel(x, y) & 0xFFFFFF);
  }
  return norv::desktop::save_png(image, png);
}

int DumpLayout(const help::CHtmlParser& parser, long width, long height, const std::optional<std::string>& png) {
  toolkit::ComSession com;
  toolkit::RegisterPictureLibrary();
  const ctlkit::ComRef<IClassFactory> renderers = TextRenderers();
  if (!renderers) {
    std::fprintf(stderr, "helpdump: the UI library's text renderer cannot be made (ctlkit2 beside helpdump)\n");
    return 1;
  }
  int status = 0;
  {
    help::CPageLayout layout(nullptr, nullptr);
    layout.Init(renderers.get());
    layout.Reset(width, height);
    layout.Layout(parser.Elements());
    Json lines = Json::array();
    Json anchors = Json::array();
    for (const help::CLayoutLine& line : layout.Lines()) {
      Json runs = Json::array();
      for (const help::CTextRunItem& run : line.Runs()) runs.push_back({{"x", run.Rect().left}, {"text", Text(run.Text())}});
      lines.push_back({{"y", line.Position().y},
                       {"height", line.Height()},
                       {"runs", runs},
                       {"slice", line.Slice() != nullptr ? Rect(line.Slice()->rect) : Json(nullptr)}});
      if (line.Anchors() == nullptr) continue;
      for (const help::CAnchorItem& anchor : line.Anchors()->Items()) {
        Json entry = Rect(RECT{static_cast<LONG>(anchor.rect.left), static_cast<LONG>(anchor.rect.top),
                               static_cast<LONG>(anchor.rect.right), static_cast<LONG>(anchor.rect.bottom)});
        entry["kind"] = static_cast<int>(anchor.kind);
        entry["target"] = anchor.element != nullptr ? Text(anchor.element->target) : Json(nullptr);
        anchors.push_back(std::move(entry));
      }
    }
    std::cout << Json{{"width", layout.DocumentWidth()},
                      {"title", Text(layout.Title())},
                      {"lines", lines},
                      {"anchors", anchors}}
                     .dump()
              << "\n";
    if (png && !DrawPage(layout, *png)) {
      std::fprintf(stderr, "helpdump: cannot write %s\n", png->c_str());
      status = 1;
    }
  }
  return status;
}

// The page through the directory, as the panel's Print button has it printed; the print dialog
// answers with the PDF file.
int PrintPage(const std::string& page, const std::string& pdf) {
  toolkit::ComSession com;
  toolkit::RegisterPictureLibrary();
  if (!TextRenderers()) {
    std::fprintf(stderr, "helpdump: the UI library's text renderer cannot be made (ctlkit2 beside helpdump)\n");
    return 1;
  }
  const std::string printer = "pdf:" + pdf;
  setenv("NORV_PRINTER", printer.c_str(), 1);
  help::CDirMain directory;
  help::CHelpErrorReporter reporter;
  help::CUIMain ui(nullptr);
  reporter.Init(&directory, &ui);
  directory.Init(nullptr, &ui, &reporter);
  const std::string full = std::filesystem::absolute(page).string();
  if (FAILED(directory.LoadPage(full)) || directory.PresentPage().category != kHelpSuccess.category) {
    std::fprintf(stderr, "helpdump: cannot read the page %s\n", page.c_str());
    return 1;
  }
  directory.Print(true);
  if (directory.Printer().Failed() || directory.Printer().PagesPrinted() == 0) {
    std::fprintf(stderr, "helpdump: the page could not be printed to %s\n", pdf.c_str());
    return 1;
  }
  std::cout << Json{{"pages", directory.Printer().PagesPrinted()}}.dump() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return toolkit::Main("helpdump", [&] {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    if (command == "print") {
      if (argc != 5 || std::string(argv[3]) != "--pdf") return Usage();
      return PrintPage(argv[2], argv[4]);
    }
    if (command == "layout") {
      std::string page;
      long width = 400;
      long height = 300;
      std::optional<std::string> png;
      for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!argument.starts_with("--")) {
          if (!page.empty()) return Usage();
          page = argument;
          continue;
        }
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        if (argument == "--width") {
          if (!ParseMeasure(value, &width)) return Usage();
        } else if (argument == "--height") {
          if (!ParseMeasure(value, &height)) return Usage();
        } else if (argument == "--png") {
          png = value;
        } else {
          return Usage();
        }
      }
      if (page.empty()) return Usage();
      help::CHtmlParser parser;
      if (!ReadPage(page, &parser)) return 1;
      return DumpLayout(parser, width, height, png);
    }
    if (command != "elements") return Usage();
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
    help::CHtmlParser parser;
    if (!ReadPage(page, &parser)) return 1;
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
