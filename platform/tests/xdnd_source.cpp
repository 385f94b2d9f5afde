// A small drag source for the X checks: drags files over the X screen with the XDND protocol as
// a file manager would, moving the pointer through the given points, and drops at the last one
// when the target there takes it (else leaves it, as a refused drag ends).
// usage: xdnd_source [--answers=FILE] [--late-list] X,Y [X,Y ...] -- FILE [FILE ...]
// With --answers, FILE gets a line "X,Y ACCEPT ACTION" for each point over a target: the last
// status the target sent for it (a target may answer more than once; the last answer holds).
// With --late-list, the first request for the file list goes unanswered, as from a source too
// busy to answer in time.
// Ends 0 when the target has finished the drop or the refused drag was left, 1 when it never
// answered, 2 on bad arguments.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/select.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "xdnd_test_protocol.h"

namespace {

using xdnd_test::Atoms;
using xdnd_test::send;

// A file name as a file URI: every byte outside the unreserved set is percent-encoded.
std::string file_uri(const std::string& path) {
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      uri.push_back(char(c));
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

bool xdnd_aware(Display* d, const Atoms& atoms, Window w) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool aware = XGetWindowProperty(d, w, atoms.aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                                  &data) == Success &&
               type != None && count > 0;
  if (data) XFree(data);
  return aware;
}

// The XDND-aware window under a root point (the window itself or one of its ancestors), or None.
Window target_at(Display* d, const Atoms& atoms, int x, int y) {
  Window root = DefaultRootWindow(d), from = root, child = None;
  int cx = x, cy = y;
  Window found = None;
  while (XTranslateCoordinates(d, root, from, x, y, &cx, &cy, &child) && child != None) {
    if (xdnd_aware(d, atoms, child)) found = child;
    from = child;
  }
  return found;
}

// Requests for the file list still to leave unanswered.
int g_unanswered_requests = 0;

// Handles events until `done` says so or `seconds` pass; answers requests for the file list.
template <typename Done>
bool wait_for(Display* d, const Atoms& atoms, const std::string& uri_list, double seconds, Done done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == SelectionRequest && e.xselectionrequest.selection == atoms.selection) {
        if (g_unanswered_requests > 0) {
          --g_unanswered_requests;
          continue;
        }
        const XSelectionRequestEvent& request = e.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = d;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        if (request.target == atoms.uri_list && request.property != None) {
          XChangeProperty(d, request.requestor, request.property, atoms.uri_list, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(uri_list.data()), int(uri_list.size()));
          reply.xselection.property = request.property;
        }
        XSendEvent(d, request.requestor, False, NoEventMask, &reply);
        XFlush(d);
      } else if (e.type == ClientMessage && done(e.xclient)) {
        return true;
      }
    }
    int fd = ConnectionNumber(d);
    fd_set read;
    FD_ZERO(&read);
    FD_SET(fd, &read);
    timeval tick{0, 20000};
    select(fd + 1, &read, nullptr, nullptr, &tick);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<int, int>> points;
  std::vector<std::string> files;
  std::string answers_file;
  bool in_files = false;
  for (int i = 1; i < argc; ++i) {
    int x = 0, y = 0;
    if (!in_files && std::strncmp(argv[i], "--answers=", 10) == 0) {
      answers_file = argv[i] + 10;
    } else if (!in_files && std::strcmp(argv[i], "--late-list") == 0) {
      g_unanswered_requests = 1;
    } else if (std::strcmp(argv[i], "--") == 0) {
      in_files = true;
    } else if (in_files) {
      files.emplace_back(argv[i]);
    } else if (std::sscanf(argv[i], "%d,%d", &x, &y) == 2) {
      points.emplace_back(x, y);
    } else {
      return 2;
    }
  }
  if (points.empty() || files.empty()) {
    std::fprintf(stderr, "usage: xdnd_source X,Y [X,Y ...] -- FILE [FILE ...]\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "xdnd_source: no X display\n");
    return 1;
  }
  Atoms atoms(d);
  Window root = DefaultRootWindow(d);
  Window source = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, atoms.selection, source, CurrentTime);
  std::string uri_list;
  for (const std::string& file : files) uri_list += file_uri(file) + "\r\n";

  Window target = None;
  bool accepted = false;
  Atom action = None;
  std::string answers;
  for (auto [x, y] : points) {
    XWarpPointer(d, None, root, 0, 0, 0, 0, x, y);
    Window under = target_at(d, atoms, x, y);
    if (under != target && target != None) send(d, target, atoms.leave, long(source), 0, 0, 0, 0);
    if (under != target && under != None)
      send(d, under, atoms.enter, long(source), 5L << 24, long(atoms.uri_list), 0, 0);
    target = under;
    if (target == None) continue;
    send(d, target, atoms.position, long(source), 0, (long(x) << 16) | long(y), CurrentTime, long(atoms.copy));
    Window answered_for = target;
    auto is_status = [&](const XClientMessageEvent& m) {
      if (m.message_type != atoms.status || Window(m.data.l[0]) != answered_for) return false;
      accepted = (m.data.l[1] & 1) != 0;
      action = Atom(m.data.l[4]);
      return true;
    };
    if (!wait_for(d, atoms, uri_list, 5, is_status)) {
      std::fprintf(stderr, "xdnd_source: no status for the position (%d,%d)\n", x, y);
      return 1;
    }
    // Later answers for the same position replace the first.
    wait_for(d, atoms, uri_list, 0.4, [&](const XClientMessageEvent& m) {
      is_status(m);
      return false;
    });
    char* action_name = action != None ? XGetAtomName(d, action) : nullptr;
    answers += std::to_string(x) + "," + std::to_string(y) + " " + (accepted ? "1 " : "0 ") +
               (action_name ? action_name : "None") + "\n";
    if (action_name) XFree(action_name);
  }
  if (!answers_file.empty()) {
    if (FILE* out = std::fopen(answers_file.c_str(), "w")) {
      std::fputs(answers.c_str(), out);
      std::fclose(out);
    }
  }
  if (target == None) {
    std::fprintf(stderr, "xdnd_source: no drop target at the last point\n");
    return 1;
  }
  if (!accepted) {
    send(d, target, atoms.leave, long(source), 0, 0, 0, 0);
    XDestroyWindow(d, source);
    XCloseDisplay(d);
    return 0;
  }
  send(d, target, atoms.drop, long(source), 0, CurrentTime, 0, 0);
  bool finished = wait_for(d, atoms, uri_list, 10, [&](const XClientMessageEvent& m) {
    return m.message_type == atoms.finished;
  });
  if (!finished) std::fprintf(stderr, "xdnd_source: the target never finished the drop\n");
  XDestroyWindow(d, source);
  XCloseDisplay(d);
  return finished ? 0 : 1;
}
