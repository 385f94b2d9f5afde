// Files dragged from another X program (a small XDND source, under Xvfb) onto a window with a
// drop target on the SDL2 display: the target gets DragEnter where the drag comes in, already
// with the dragged files, DragOver
// at the points the drag moves through, and Drop at the last one with the dragged files; the
// source hears at each point what the target answered there (a refusal near the window's left
// edge, a copy elsewhere). With --late-list the source leaves the first request for its files
// unanswered: the target gets DragEnter without files there, and once the source has answered
// (at the next point), DragLeave and DragEnter again with them; the drop still carries them.
// With --drop-files the window has no drop target but takes dropped files (DragAcceptFiles), as
// older programs' windows do: the source hears a copy taken at every point inside the window and
// the drop reaches the window as WM_DROPFILES with the files at the drop point.
// Arguments: the drag source program, a folder for the dragged files, and --late-list,
// --drop-files or nothing.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "norv/run_program.h"
#include "norv/screen_check.h"
#include "win/gdi.h"
#include "win/memory.h"
#include "win/ole.h"
#include "win/shellapi.h"
#include "win/user.h"

namespace {

struct Call {
  std::string kind;
  LONG x = 0, y = 0;
  std::vector<std::string> files;
};

std::vector<std::string> files_of(IDataObject* data) {
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  std::vector<std::string> files;
  if (data->GetData(&format, &medium) != S_OK) return files;
  auto drop = static_cast<HDROP>(medium.hGlobal);
  for (UINT i = 0, count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0); i < count; ++i) {
    char name[MAX_PATH];
    DragQueryFileA(drop, i, name, MAX_PATH);
    files.emplace_back(name);
  }
  ReleaseStgMedium(&medium);
  return files;
}

class Target final : public IDropTarget {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IUnknown && riid != IID_IDropTarget) return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }  // lives in main
  // Nothing is taken in the strip along the window's left edge.
  static DWORD answer(POINTL p, DWORD allowed) { return p.x < kRefusedUpTo ? DROPEFFECT_NONE : allowed & DROPEFFECT_COPY; }
  static constexpr LONG kRefusedUpTo = 180;

  HRESULT DragEnter(IDataObject* data, DWORD, POINTL p, DWORD* effect) override {
    calls.push_back({"enter", p.x, p.y, files_of(data)});
    *effect = answer(p, *effect);
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL p, DWORD* effect) override {
    calls.push_back({"over", p.x, p.y, {}});
    *effect = answer(p, *effect);
    return S_OK;
  }
  HRESULT DragLeave() override {
    calls.push_back({"leave", 0, 0, {}});
    return S_OK;
  }
  HRESULT Drop(IDataObject* data, DWORD, POINTL p, DWORD* effect) override {
    calls.push_back({"drop", p.x, p.y, files_of(data)});
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  std::vector<Call> calls;
};

// What a window that takes dropped files got: the files and the point of each WM_DROPFILES.
struct DroppedFiles {
  std::vector<std::string> files;
  POINT at{};
};
std::vector<DroppedFiles>& dropped_files() {
  static std::vector<DroppedFiles> drops;
  return drops;
}

LRESULT CALLBACK takes_files_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_DROPFILES) return DefWindowProcA(window, message, wparam, lparam);
  auto drop = reinterpret_cast<HDROP>(wparam);
  DroppedFiles got;
  for (UINT i = 0, count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0); i < count; ++i) {
    char name[MAX_PATH];
    DragQueryFileA(drop, i, name, MAX_PATH);
    got.files.emplace_back(name);
  }
  DragQueryPoint(drop, &got.at);
  DragFinish(drop);
  dropped_files().push_back(std::move(got));
  return 0;
}

// The drag over a window that takes dropped files and has no drop target.
int check_files_window(const std::string& source_program, const std::filesystem::path& folder,
                       const std::vector<std::filesystem::path>& files) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = takes_files_proc;
  wc.lpszClassName = "TakesFiles";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "TakesFiles", "", WS_POPUP, 100, 100, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(window, SW_SHOW);
  DragAcceptFiles(window, TRUE);
  if (!norv::screen_check::wait_for_own_window()) {
    std::fprintf(stderr, "xdnd_x_check: the window did not come on the screen\n");
    return 1;
  }
  const std::vector<POINT> path = {{20, 150}, {150, 150}, {250, 210}, {300, 240}};
  const std::filesystem::path answers_file = folder / "answers.txt";
  std::filesystem::remove(answers_file);
  std::vector<std::string> args = {source_program, "--answers=" + answers_file.string()};
  for (POINT p : path) args.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
  args.push_back("--");
  for (const auto& file : files) args.push_back(file.string());
  std::atomic<bool> done{false}, dragged{false};
  std::thread source([&] {
    dragged = norv::run_program(args);
    done = true;
  });
  norv::screen_check::pump_messages_until([&] { return done.load(); });
  source.join();
  norv::screen_check::pump_messages_until([&] { return !dropped_files().empty(); });

  bool ok = dragged.load();
  if (!ok) std::fprintf(stderr, "xdnd_x_check: the drag source failed\n");
  std::ifstream answers_in(answers_file);
  std::string answers((std::istreambuf_iterator<char>(answers_in)), std::istreambuf_iterator<char>());
  const std::string expected_answers =
      "150,150 1 XdndActionCopy\n250,210 1 XdndActionCopy\n300,240 1 XdndActionCopy\n";
  const bool answered = answers == expected_answers;
  if (!answered) std::fprintf(stderr, "xdnd_x_check: the source heard\n%sinstead of\n%s", answers.c_str(), expected_answers.c_str());
  const bool one_drop = dropped_files().size() == 1;
  if (!one_drop) std::fprintf(stderr, "xdnd_x_check: %zu WM_DROPFILES instead of one\n", dropped_files().size());
  bool named = false, placed = false;
  if (one_drop) {
    const DroppedFiles& drop = dropped_files().front();
    named = drop.files.size() == 2 && drop.files[0].ends_with("first picture.bmp") && drop.files[1].ends_with("second.png");
    placed = drop.at.x == 200 && drop.at.y == 140;
    if (!named) std::fprintf(stderr, "xdnd_x_check: the drop did not carry the dragged files\n");
    if (!placed) std::fprintf(stderr, "xdnd_x_check: dropped at (%ld,%ld), not (200,140)\n", long(drop.at.x), long(drop.at.y));
  }
  return ok && answered && one_drop && named && placed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: xdnd_x_check SOURCE_PROGRAM FOLDER [--late-list]\n");
    return 2;
  }
  const bool late_list = argc > 3 && std::string(argv[3]) == "--late-list";
  const bool files_window = argc > 3 && std::string(argv[3]) == "--drop-files";
  std::filesystem::path folder = argv[2];
  std::filesystem::create_directories(folder);
  const std::vector<std::filesystem::path> files = {folder / "first picture.bmp", folder / "second.png"};
  for (const auto& file : files) std::ofstream(file) << "x";

  OleInitialize(nullptr);
  if (files_window) return check_files_window(argv[1], folder, files);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "DropHere";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "DropHere", "", WS_POPUP, 100, 100, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(window, SW_SHOW);
  Target target;
  if (RegisterDragDrop(window, &target) != S_OK) {
    std::fprintf(stderr, "xdnd_x_check: RegisterDragDrop failed\n");
    return 1;
  }
  // The drag starts once the window is on the screen, where the source can find it.
  if (!norv::screen_check::wait_for_own_window()) {
    std::fprintf(stderr, "xdnd_x_check: the window did not come on the screen\n");
    return 1;
  }

  // The drag comes in from the left, crosses the window and is dropped inside it.
  const std::vector<POINT> path = {{20, 150}, {150, 150}, {200, 180}, {250, 210}, {300, 240}};
  const std::filesystem::path answers_file = folder / "answers.txt";
  std::filesystem::remove(answers_file);
  std::vector<std::string> args = {argv[1], "--answers=" + answers_file.string()};
  if (late_list) args.push_back("--late-list");
  for (POINT p : path) args.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
  args.push_back("--");
  for (const auto& file : files) args.push_back(file.string());
  std::atomic<bool> done{false}, dragged{false};
  std::thread source([&] {
    dragged = norv::run_program(args);
    done = true;
  });
  norv::screen_check::pump_messages_until([&] { return done.load(); });
  source.join();
  // What the drop brings is handled on this thread: until the drop has arrived (or the patience is
  // out, and the order below says what came).
  norv::screen_check::pump_messages_until([&] { return !target.calls.empty() && target.calls.back().kind == "drop"; });
  RevokeDragDrop(window);

  bool ok = dragged.load();
  if (!ok) std::fprintf(stderr, "xdnd_x_check: the drag source failed\n");
  // A drop may be preceded by one more DragOver at the drop point; that is the same point again.
  std::vector<Call> calls;
  for (const Call& c : target.calls)
    if (calls.empty() || c.kind != "over" || calls.back().kind != "over" || calls.back().x != c.x || calls.back().y != c.y)
      calls.push_back(c);
  for (const Call& c : calls) std::fprintf(stderr, "  %s (%ld,%ld) %zu files\n", c.kind.c_str(), long(c.x), long(c.y), c.files.size());
  // Enter at the first point inside the window, over at every later one, the drop at the last;
  // with a late list, the drag comes in again where its files are first known.
  const std::vector<std::pair<std::string, POINT>> expected =
      late_list ? std::vector<std::pair<std::string, POINT>>{{"enter", {150, 150}}, {"leave", {0, 0}},
                                                            {"enter", {200, 180}}, {"over", {250, 210}},
                                                            {"over", {300, 240}},  {"drop", {300, 240}}}
                : std::vector<std::pair<std::string, POINT>>{{"enter", {150, 150}}, {"over", {200, 180}},
                                                            {"over", {250, 210}},  {"over", {300, 240}},
                                                            {"drop", {300, 240}}};
  bool order = calls.size() == expected.size();
  for (std::size_t i = 0; order && i < calls.size(); ++i)
    order = calls[i].kind == expected[i].first && calls[i].x == expected[i].second.x && calls[i].y == expected[i].second.y;
  if (!order) std::fprintf(stderr, "xdnd_x_check: the target's calls are not enter, over at each point, drop\n");
  auto names_both = [](const Call& call) {
    return call.files.size() == 2 && call.files[0].ends_with("first picture.bmp") && call.files[1].ends_with("second.png");
  };
  bool named = !calls.empty() && names_both(calls.back());
  if (!named) std::fprintf(stderr, "xdnd_x_check: the drop did not carry the dragged files\n");
  // The target knows what is dragged as soon as the drag comes in (as soon as the source has
  // said, with a late list), so it can refuse what it would not take.
  const bool known_early = late_list ? calls.size() > 2 && calls.front().files.empty() && names_both(calls[2])
                                     : !calls.empty() && names_both(calls.front());
  if (!known_early) std::fprintf(stderr, "xdnd_x_check: the drag's files were not known when it came in\n");
  // The source's last word from the target at each point inside the window.
  std::ifstream answers_in(answers_file);
  std::string answers((std::istreambuf_iterator<char>(answers_in)), std::istreambuf_iterator<char>());
  const std::string expected_answers =
      "150,150 0 None\n200,180 1 XdndActionCopy\n250,210 1 XdndActionCopy\n300,240 1 XdndActionCopy\n";
  // With a late list, the layer's refusal at the first point comes after the second it waits for
  // the list, later than the source listens: it hears only SDL's own early acceptance
  // there, so only the later points are compared.
  auto from_second_point = [](const std::string& text) {
    const std::size_t line_end = text.find('\n');
    return line_end == std::string::npos ? std::string() : text.substr(line_end + 1);
  };
  bool answered = late_list ? from_second_point(answers) == from_second_point(expected_answers)
                            : answers == expected_answers;
  if (!answered) std::fprintf(stderr, "xdnd_x_check: the source heard\n%sinstead of\n%s", answers.c_str(), expected_answers.c_str());
  return ok && order && named && known_early && answered ? 0 : 1;
}
