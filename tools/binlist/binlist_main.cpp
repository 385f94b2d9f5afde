// binlist: opens a folder in a bin browser on the headless desktop, waits for its picon pass,
// prints one line per item in list order (number, or -1 without a tile; name; class; visible)
// and writes the composed view as a PNG.
//
//   binlist FOLDER [--sort N] [--reverse] [--pictures-only] [--png OUT] [--size WxH]
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "com_object.h"
#include "com_session.h"
#include <map>

#include "picture_library.h"
#include "pictures.h"
#include "rvx/bin_item_class.h"
#include "rvx/ibin_browser.h"
#include "rvx/ibin_look.h"
#include "rvx/rvx_ids.h"
#include "tool_files.h"
#include "win/file.h"
#include "win/gdi.h"
#include "win/user.h"
#include "zxr/izxr.h"
#include "zxr/zxr_ids.h"

namespace {

struct Options {
  std::string folder;
  LONG sort = BIN_SORT_NAME;
  bool reverse = false;
  bool picturesOnly = false;
  // Left unset, no picture is written and the run only prints the list.
  std::optional<std::string> png;
  // Used both for the window and for the PNG copied from it.
  int width = 320;
  int height = 240;
};

// Starts after the folder, so options cannot come before it. A repeated option replaces the
// earlier value, and any bad argument throws before a window or browser exists.
Options Parse(int argc, char** argv) {
  if (argc < 2) throw std::runtime_error("usage: binlist FOLDER [--sort N] [--reverse] [--pictures-only] [--png OUT] [--size WxH]");
  Options options;
  options.folder = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    // Moves i onto the value it returns, so the loop does not read that value as an option.
    // Whatever follows is taken: "--png --reverse" names a picture "--reverse" and does not
    // reverse the list.
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(argument + " wants a value");
      return argv[++i];
    };
    if (argument == "--sort") {
      const std::string text = value();
      // Exactly one digit passes, which keeps the subtraction below within 0 to 4: "3" gives 3,
      // while "10", "-1" and an empty text throw.
      if (text.size() != 1 || text[0] < '0' || text[0] > '4') throw std::runtime_error("the sort mode is 0 to 4");
      options.sort = text[0] - '0';
    } else if (argument == "--reverse") {
      options.reverse = true;
    } else if (argument == "--pictures-only") {
      options.picturesOnly = true;
    } else if (argument == "--png") {
      options.png = value();
    } else if (argument == "--size") {
      const std::string text = value();
      char end = 0;
      // The %c is there to catch trailing text: "320x240" fills two fields and passes, "320x240x"
      // fills three and is refused.
      if (std::sscanf(text.c_str(), "%dx%d%c", &options.width, &options.height, &end) != 2 || options.width < 16 ||
          options.height < 16 || options.width > 4096 || options.height > 4096)
        throw std::runtime_error("a size is WxH, 16 to 4096 each: " + text);
    } else {
      throw std::runtime_error("unknown argument " + argument);
    }
  }
  return options;
}

// Makes one object purely to see whether its class can be started and does not hand it back. A
// failure is thereby reported with the library's own name before the browser is created.
template <class Interface>
void Need(REFCLSID clsid, REFIID iid, const char* library) {
  toolkit::Held<Interface> object;
  if (FAILED(toolkit::CreateRegistering(clsid, iid, library, object.out())))
    throw std::runtime_error(std::string("cannot start ") + library);
}

// A popup without border or caption has a client area of the full width and height, which the PNG
// copy relies on. The result is null on failure, and the caller has to test it.
HWND MakeWindow(int width, int height) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "BinListWindow";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "BinListWindow", "binlist", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                         nullptr, nullptr);
}

// Stricter than FAILED: any result but S_OK throws, including success codes such as S_FALSE.
void Check(HRESULT result, const char* what) {
  if (result == S_OK) return;
  char text[96];
  std::snprintf(text, sizeof text, "%s failed: 0x%08X", what, unsigned(result));
  throw std::runtime_error(text);
}

}  // namespace

int main(int argc, char** argv) {
  // The final 0 keeps a NORV_DISPLAY that the caller has already set.
  setenv("NORV_DISPLAY", "headless", 0);
  return toolkit::Main("binlist", [&] {
    const Options options = Parse(argc, argv);
    // Declared ahead of the COM holders, so it is destroyed after them, also when a throw unwinds
    // the block.
    toolkit::ComSession com;
    toolkit::RegisterPictureLibrary();
    Need<IZXR>(CLSID_ZXR, IID_IZXR, "zxr_mmx.so");
    Need<IBinLook>(CLSID_BinLook, IID_IBinLook, "binlook.so");
    toolkit::Held<IBinBrowser> browser;
    if (FAILED(toolkit::CreateRegistering(CLSID_BinBrowser, IID_IBinBrowser, "rvx.so", browser.out())))
      throw std::runtime_error("cannot start rvx.so");
    const HWND window = MakeWindow(options.width, options.height);
    if (window == nullptr) throw std::runtime_error("cannot make the window");
    Check(browser.p->Create(window, nullptr, nullptr, 0), "Create");
    BinBrowserOptions sort{};
    sort.mask = BIN_OPT_SORT;
    sort.sortMode = options.sort;
    Check(browser.p->SetOptions(&sort), "SetOptions");
    if (options.reverse) browser.p->SetFlags(BIN_REVERSE);
    if (options.picturesOnly) browser.p->SetFlags(BIN_PICTURES_ONLY);
    Check(browser.p->SetFolder(options.folder.c_str()), "SetFolder");
    Check(browser.p->StartScan(), "StartScan");
    // The picon pass once more on this thread: it ends once every item has been worked, whoever
    // worked it.
    Check(browser.p->ScanFolder(BIN_SCAN_PICONS), "ScanFolder");
    browser.p->Update();

    // Items with tiles by their numbers; the others have none.
    std::map<BinItem*, LONG> numbers;
    // Turns the browser's number-to-item lookup around for the listing below. The pointer starts
    // null in each round and the first number without an item ends the count, so this relies on
    // numbers running from 0 without gaps.
    for (LONG number = 0;; ++number) {
      BinItem* numbered = nullptr;
      browser.p->FindItemByNumber(&numbered, number);
      if (numbered == nullptr) break;
      numbers[numbered] = number;
    }
    BinBrowserState state{};
    browser.p->GetState(&state);
    const std::string folder = state.folder != nullptr ? state.folder : "";
    // A folder text that is empty or lacks the closing backslash counts as a shell level, where
    // the items' paths are not looked up on disk.
    const bool shellLevel = folder.empty() || folder.back() != '\\';
    BinItem* item = nullptr;
    browser.p->GetFirstItem(&item);
    while (item != nullptr) {
      BinItemPosition position{};
      browser.p->GetItemPosition(item, &position);
      const std::string name = position.name != nullptr ? position.name : "";
      char path[MAX_PATH] = "";
      browser.p->GetItemPath(item, path);
      // A resolved shortcut's path is its target, which then names its class.
      const std::string text = path;
      // The path must end in the name and be longer than it, which also keeps the subtraction from
      // wrapping. "D:\bin\photo.JPG" ends in "photo.JPG", so the name gives the class; a "cat.lnk"
      // whose path is "D:\pics\cat.jpg" is classed by the path.
      const bool target = text.size() < name.size() + 1 || text.compare(text.size() - name.size(), name.size(), name) != 0;
      const DWORD attributes = shellLevel ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path);
      // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too, so it has to be ruled out
      // before the mask is tested.
      const bool isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
      const rvx::ItemClass itemClass =
          rvx::ClassOfCode(rvx::ExtensionCode(target ? text : name, shellLevel), isFolder, shellLevel);
      const auto numbered = numbers.find(item);
      std::printf("%ld\t%s\t%s\t%d\n", numbered != numbers.end() ? long(numbered->second) : -1L, name.c_str(),
                  std::string(rvx::ClassName(itemClass)).c_str(), numbered != numbers.end() ? 1 : 0);
      // The same variable passes in the current item and receives the next one; any answer but
      // S_OK ends the list.
      if (browser.p->GetNextItem(&item) != S_OK) break;
    }
    if (options.png) {
      Dib picture(options.width, options.height);
      HDC dc = GetDC(window);
      picture.GetFromDC(dc, 0, 0, options.width, options.height);
      ReleaseDC(window, dc);
      panelkit::SavePng(panelkit::PictureOfDib(picture).get(), *options.png);
    }
    // The browser lets go of the window's display before the window goes.
    browser.p->Release();
    // Leaves the holder without a pointer to the object just released when the block ends.
    browser.p = nullptr;
    DestroyWindow(window);
    return 0;
  });
}
