// The help server's page layout and its scrolling paint, beside w3m and lynx turning the same
// page into text:
//   layout: the 200 KB page parsed and laid out for the help panel's page view (483 x 395),
//           against `w3m -dump` and `lynx -dump` of the page (whole commands, output dropped);
//   band:   three lines down, 500 times, each drawing only the 45-pixel band that comes into view.
// Arguments: [page, scrolls, repetitions] (the built long help page, 500, 5). Targets: layout at
// most 1.0x w3m and under 200 ms; a band paint under 2 ms.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_counts.h"
#include "bench_support.h"
#include "ctlkit/classes.h"
#include "ctlkit/text_renderer.h"
#include "foundation/dib.h"
#include "layout/page_layout.h"
#include "page/html_parser.h"
#include "page/page_stream.h"
#include "win/com.h"
#include "win/errors.h"

namespace {

using norv::bench::best_seconds;

constexpr long kViewWidth = 483;
constexpr long kViewHeight = 395;
constexpr long kBandLines = 3;

// The text renderers of the UI library linked in, without the registry.
class Renderers final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, REFIID iid, void** out) override {
    return ctlkit::CreateObjectByClass(CLSID_NorvTextRenderer, iid, out);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

// Runs a public tool with its output dropped; true when it exits with 0.
bool RunQuietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Beside(const char* what, double ours, const char* tool, double theirs) {
  std::printf("%-28s %10.3f ms   %-10s %10.3f ms   ratio %6.2f\n", what, ours * 1e3, tool, theirs * 1e3, ours / theirs);
}

}  // namespace

int main(int argc, char** argv) {
  norv::bench::print_timing("the layout in-process, w3m and lynx as whole commands; best of the repetitions");
  const std::string page =
      argc > 1 && *argv[1] != '\0' ? argv[1] : std::string(NORV_HELP_DIR) + "/Content/Fxd/longpage.htm";
  const int scrolls = argc > 2 ? std::atoi(argv[2]) : 500;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  if (scrolls < 1 || rounds < 1) {
    std::fprintf(stderr, "usage: bench_help_layout [page scrolls repetitions]\n");
    return 2;
  }
  if (help::CPageFileStream probe; FAILED(probe.ReadFile(page))) {
    std::fprintf(stderr, "bench_help_layout: cannot read %s\n", page.c_str());
    return 1;
  }
  CoInitialize(nullptr);
  Renderers renderers;
  long lines = 0;
  std::unique_ptr<help::CPageLayout> kept;
  std::unique_ptr<help::CHtmlParser> document;
  const auto lay_out = [&] {
    kept.reset();
    // Read from the file each time, as the tools beside it do.
    help::CPageFileStream stream;
    stream.ReadFile(page);
    document = std::make_unique<help::CHtmlParser>();
    document->Parse(&stream);
    kept = std::make_unique<help::CPageLayout>(nullptr, nullptr);
    kept->Init(&renderers);
    kept->Reset(kViewWidth, kViewHeight);
    kept->Layout(document->Elements());
    lines = kept->LineCount();
  };
  const double layout = best_seconds(rounds, lay_out);
  const norv::bench::Usage layout_usage = norv::bench::count_in_process(lay_out);

  // Scrolling three lines down at a time, wrapping at the page's end: only the band is drawn.
  Dib view(kViewWidth, kViewHeight);
  const RECT band{0, kViewHeight - kBandLines * help::CPageLayout::kLineHeight, kViewWidth, kViewHeight};
  auto scrollDown = [&] {
    help::HelpScroll scroll;
    for (int i = 0; i < scrolls; ++i) {
      scroll.lines = (scroll.lines + kBandLines) % std::max(1L, lines - kViewHeight / help::CPageLayout::kLineHeight);
      view.FillRect(0, band.top, kViewWidth, band.bottom - band.top, kept->BackgroundColour());
      kept->Draw(view, band, scroll);
    }
  };
  // The first time down the page renders each run's text as it comes into view; later times
  // only blend the kept masks.
  const double firstBands = best_seconds(1, scrollDown);
  const double bands = best_seconds(rounds, scrollDown);

  const bool w3m = RunQuietly({"w3m", "-dump", page});
  const bool lynx = RunQuietly({"lynx", "-dump", "-nolist", page});
  if (!w3m || !lynx) {
    std::fprintf(stderr, "bench_help_layout: w3m and lynx are needed (packages w3m, lynx)\n");
    return 1;
  }
  const double w3mTime = best_seconds(rounds, [&] { RunQuietly({"w3m", "-dump", page}); });
  const double lynxTime = best_seconds(rounds, [&] { RunQuietly({"lynx", "-dump", "-nolist", page}); });
  std::printf("page %s: %ld lines\n", page.c_str(), lines);
  Beside("layout", layout, "w3m -dump", w3mTime);
  Beside("layout", layout, "lynx -dump", lynxTime);
  std::printf("%-28s %10.3f ms   (%d bands, first time down; target under 2 ms)\n", "band paint, 3 lines",
              firstBands * 1e3 / scrolls, scrolls);
  std::printf("%-28s %10.3f ms   (%d bands, again)\n", "band paint, 3 lines", bands * 1e3 / scrolls, scrolls);
  std::printf("layout target: at most 1.00 beside w3m and under 200 ms\n");
  std::printf("counts of one layout: ours in this process (its read of the page too), each tool's whole command\n");
  norv::bench::print_in_process_beside_command("layout", layout_usage, "w3m",
                                               norv::bench::count_command({"w3m", "-dump", page}));
  norv::bench::print_in_process_beside_command("layout", layout_usage, "lynx",
                                               norv::bench::count_command({"lynx", "-dump", "-nolist", page}));
  kept.reset();
  CoUninitialize();
  return lines > 1 ? 0 : 1;
}
