// A small drop target for the X checks: a window that takes file drags with the XDND protocol as
// a file manager would, for drags that leave a program of the suite. It accepts a copy (or,
// with --refuse, refuses every position), asks the source for text/uri-list at the drop and
// writes what it got to RESULT, then answers that it finished.
// usage: xdnd_target X Y WIDTH HEIGHT RESULT [--refuse]
// RESULT.ready appears once the window is on the screen. RESULT gets the received URI list as
// it came; RESULT.log a line per message from the source (enter, position, leave, drop). Ends 0
// after a drop or a leave, 1 when nothing came within a minute, 2 on bad arguments.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "norv/host_temporary_file.h"
#include "xdnd_test_protocol.h"

namespace {

using xdnd_test::Atoms;
using xdnd_test::send;

// The waiting test never reads half a result.
void write_file(const std::string& path, const std::string& text) {
  norv::HostTemporaryFile part{std::filesystem::path(path)};
  if (part.path().empty()) return;
  std::ofstream out(part.path(), std::ios::binary);
  if (out << text && out.flush()) part.replace(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: xdnd_target X Y WIDTH HEIGHT RESULT [--refuse]\n");
    return 2;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]), width = std::atoi(argv[3]), height = std::atoi(argv[4]);
  const std::string result = argv[5];
  const bool refuse = argc > 6 && std::strcmp(argv[6], "--refuse") == 0;
  Display* d = XOpenDisplay(nullptr);
  if (!d || width <= 0 || height <= 0) {
    std::fprintf(stderr, "xdnd_target: no X display or no size\n");
    return 2;
  }
  Atoms atoms(d);
  const Atom data_property = XInternAtom(d, "NORV_XDND_DATA", False);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = 0x3060A0;
  attributes.event_mask = StructureNotifyMask;
  Window window = XCreateWindow(d, DefaultRootWindow(d), x, y, unsigned(width), unsigned(height), 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  Atom version = 5;
  XChangeProperty(d, window, atoms.aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&version), 1);
  XStoreName(d, window, "xdnd target");
  XMapRaised(d, window);
  XFlush(d);

  std::string log;
  Window source = None;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < give_up) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == MapNotify) write_file(result + ".ready", "");
      if (e.type == SelectionNotify && e.xselection.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(d, window, e.xselection.property, 0, 65536, True, AnyPropertyType, &type, &format, &count,
                           &after, &data);
        write_file(result, data ? std::string(reinterpret_cast<char*>(data), count) : std::string());
        if (data) XFree(data);
        send(d, source, atoms.finished, long(window), 1, long(atoms.copy), 0, 0);
        write_file(result + ".log", log + "finished\n");
        XCloseDisplay(d);
        return 0;
      }
      if (e.type != ClientMessage) continue;
      const XClientMessageEvent& m = e.xclient;
      if (m.message_type == atoms.enter) {
        source = Window(m.data.l[0]);
        log += "enter " + std::to_string(m.data.l[1] >> 24) + "\n";
      } else if (m.message_type == atoms.position) {
        long packed = m.data.l[2];
        log += "position " + std::to_string((packed >> 16) & 0xFFFF) + "," + std::to_string(packed & 0xFFFF) + "\n";
        send(d, source, atoms.status, long(window), refuse ? 2 : 3, 0, 0, refuse ? 0 : long(atoms.copy));
      } else if (m.message_type == atoms.leave) {
        log += "leave\n";
        write_file(result + ".log", log);
        XCloseDisplay(d);
        return 0;
      } else if (m.message_type == atoms.drop) {
        log += "drop\n";
        XConvertSelection(d, atoms.selection, atoms.uri_list, data_property, window, Time(m.data.l[2]));
        XFlush(d);
      }
    }
    pollfd connection{ConnectionNumber(d), POLLIN, 0};
    poll(&connection, 1, 50);
  }
  write_file(result + ".log", log + "nothing came\n");
  XCloseDisplay(d);
  return 1;
}
