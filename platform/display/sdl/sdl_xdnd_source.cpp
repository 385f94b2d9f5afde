// Drags started in this process that leave its windows: the source side of XDND. The drag has an
// X connection and an unmapped window of its own, so that the target's answers and its request
// for the data reach it directly rather than through SDL's event loop (SDL answers selection
// requests it does not know with a refusal). The files go as text/uri-list.
#include "display/sdl/sdl_xdnd_source.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/file_uri.h"
#include "win/ole.h"

namespace norv::platform::display {
namespace {

// The protocol version this source speaks (the target's, when older, is used).
constexpr long kVersion = 5;
// How long a target may take to answer a position or to finish a drop before it counts as refusing.
constexpr auto kAnswerTime = std::chrono::seconds(5);

struct Atoms {
  Atom aware, enter, position, status, leave, drop, finished, selection, uri_list, targets, copy, move, link;
  explicit Atoms(::Display* x)
      : aware(XInternAtom(x, "XdndAware", False)),
        enter(XInternAtom(x, "XdndEnter", False)),
        position(XInternAtom(x, "XdndPosition", False)),
        status(XInternAtom(x, "XdndStatus", False)),
        leave(XInternAtom(x, "XdndLeave", False)),
        drop(XInternAtom(x, "XdndDrop", False)),
        finished(XInternAtom(x, "XdndFinished", False)),
        selection(XInternAtom(x, "XdndSelection", False)),
        uri_list(XInternAtom(x, "text/uri-list", False)),
        targets(XInternAtom(x, "TARGETS", False)),
        copy(XInternAtom(x, "XdndActionCopy", False)),
        move(XInternAtom(x, "XdndActionMove", False)),
        link(XInternAtom(x, "XdndActionLink", False)) {}
};

class XdndSource final : public OutsideDrag {
 public:
  XdndSource(::Display* x, std::string uri_list)
      : x_(x), atoms_(x), uri_list_(std::move(uri_list)) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    source_ = XCreateWindow(x_, DefaultRootWindow(x_), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                            CWOverrideRedirect, &attributes);
    XSetSelectionOwner(x_, atoms_.selection, source_, CurrentTime);
    XFlush(x_);
  }
  ~XdndSource() override {
    leave();
    XDestroyWindow(x_, source_);
    XCloseDisplay(x_);
  }
  XdndSource(const XdndSource&) = delete;
  XdndSource& operator=(const XdndSource&) = delete;

  bool pointer(POINT* screen, bool* button_down) override {
    handle_events();
    ::Window root = None, child = None;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(x_, DefaultRootWindow(x_), &root, &child, &root_x, &root_y, &x, &y, &mask)) return false;
    *screen = POINT{root_x, root_y};
    *button_down = (mask & Button1Mask) != 0;
    return true;
  }

  DWORD move(POINT screen, DWORD wanted) override {
    handle_events();
    ::Window under = None;
    long version = 0;
    find_target(screen, &under, &version);
    if (under != target_) {
      leave();
      if (under != None) enter(under, version);
    }
    if (target_ == None) return DROPEFFECT_NONE;
    at_ = screen;
    action_ = action_for(wanted);
    // One position at a time: the next goes once the target has answered this one.
    if (waiting_) moved_ = true;
    else send_position();
    return answered_;
  }

  DWORD drop() override {
    if (target_ == None) return DROPEFFECT_NONE;
    if (!wait_until([this] { return !waiting_ && !moved_; })) {
      leave();
      return DROPEFFECT_NONE;
    }
    if (answered_ == DROPEFFECT_NONE) {
      leave();
      return DROPEFFECT_NONE;
    }
    send(target_, atoms_.drop, static_cast<long>(source_), 0, CurrentTime, 0, 0);
    finished_.reset();
    bool done = wait_until([this] { return finished_.has_value(); });
    target_ = None;
    return done ? *finished_ : DROPEFFECT_NONE;
  }

  void leave() override {
    if (target_ == None) return;
    send(target_, atoms_.leave, static_cast<long>(source_), 0, 0, 0, 0);
    target_ = None;
    waiting_ = moved_ = false;
    answered_ = DROPEFFECT_NONE;
  }

 private:
  void send(::Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = x_;
    e.xclient.window = to;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(x_, to, False, NoEventMask, &e);
    XFlush(x_);
  }

  // The XDND-aware window under a root point (the deepest aware window on the way down from
  // the root) and the version it speaks, or None.
  void find_target(POINT screen, ::Window* found, long* version) {
    *found = None;
    ::Window root = DefaultRootWindow(x_), from = root, child = None;
    int x = 0, y = 0;
    while (XTranslateCoordinates(x_, root, from, screen.x, screen.y, &x, &y, &child) && child != None) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(x_, child, atoms_.aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data) ==
              Success &&
          type == XA_ATOM && count == 1 && data) {
        long theirs = static_cast<long>(*reinterpret_cast<Atom*>(data));
        if (theirs >= 3) {
          *found = child;
          *version = std::min(theirs, kVersion);
        }
      }
      if (data) XFree(data);
      from = child;
    }
  }

  void enter(::Window target, long version) {
    target_ = target;
    version_ = version;
    answered_ = DROPEFFECT_NONE;
    waiting_ = moved_ = false;
    send(target_, atoms_.enter, static_cast<long>(source_), version_ << 24, static_cast<long>(atoms_.uri_list), 0, 0);
  }

  void send_position() {
    send(target_, atoms_.position, static_cast<long>(source_), 0, (long(at_.x) << 16) | (long(at_.y) & 0xFFFF),
         CurrentTime, static_cast<long>(action_));
    waiting_ = true;
    moved_ = false;
    asked_at_ = std::chrono::steady_clock::now();
  }

  Atom action_for(DWORD wanted) const {
    if (wanted & DROPEFFECT_COPY) return atoms_.copy;
    if (wanted & DROPEFFECT_MOVE) return atoms_.move;
    if (wanted & DROPEFFECT_LINK) return atoms_.link;
    return atoms_.copy;
  }

  DWORD effect_of(Atom action) const {
    // Another action the target chose (asked, private) counts as what was asked for.
    if (action != atoms_.move && action != atoms_.link && action != atoms_.copy) action = action_;
    if (action == atoms_.move) return DROPEFFECT_MOVE;
    if (action == atoms_.link) return DROPEFFECT_LINK;
    return DROPEFFECT_COPY;
  }

  // Takes every event the connection has: the target's answers and its request for the data.
  void handle_events() {
    while (XPending(x_)) {
      XEvent e;
      XNextEvent(x_, &e);
      if (e.type == SelectionRequest) answer_request(e.xselectionrequest);
      if (e.type != ClientMessage || static_cast<::Window>(e.xclient.data.l[0]) != target_ || target_ == None) continue;
      if (e.xclient.message_type == atoms_.status) {
        bool accepted = (e.xclient.data.l[1] & 1) != 0;
        answered_ = accepted ? effect_of(static_cast<Atom>(e.xclient.data.l[4])) : DROPEFFECT_NONE;
        waiting_ = false;
        if (moved_) send_position();
      } else if (e.xclient.message_type == atoms_.finished) {
        // From version 5 the target says whether it took the data and what it did.
        bool taken = version_ < 5 || (e.xclient.data.l[1] & 1) != 0;
        finished_ = !taken ? DROPEFFECT_NONE : version_ < 5 ? answered_ : effect_of(static_cast<Atom>(e.xclient.data.l[2]));
      }
    }
    // A target that does not answer a position in time refuses it.
    if (waiting_ && std::chrono::steady_clock::now() - asked_at_ > kAnswerTime) {
      waiting_ = false;
      answered_ = DROPEFFECT_NONE;
    }
  }

  void answer_request(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = x_;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    ::Atom property = request.property != None ? request.property : request.target;
    if (request.selection == atoms_.selection && request.target == atoms_.uri_list) {
      XChangeProperty(x_, request.requestor, property, atoms_.uri_list, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(uri_list_.data()), static_cast<int>(uri_list_.size()));
      reply.xselection.property = property;
    } else if (request.selection == atoms_.selection && request.target == atoms_.targets) {
      Atom offered[] = {atoms_.targets, atoms_.uri_list};
      XChangeProperty(x_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 2);
      reply.xselection.property = property;
    }
    XSendEvent(x_, request.requestor, False, NoEventMask, &reply);
    XFlush(x_);
  }

  // Takes events until `done` holds, or the target has had its time.
  template <class Done>
  bool wait_until(Done done) {
    const auto limit = std::chrono::steady_clock::now() + kAnswerTime;
    for (;;) {
      handle_events();
      if (done()) return true;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd connection{ConnectionNumber(x_), POLLIN, 0};
      poll(&connection, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
    }
  }

  ::Display* x_;
  Atoms atoms_;
  std::string uri_list_;
  ::Window source_ = None;
  ::Window target_ = None;
  long version_ = 0;
  POINT at_{};
  Atom action_ = None;
  bool waiting_ = false;  // a position awaits its status
  bool moved_ = false;    // the pointer moved on since that position
  std::chrono::steady_clock::time_point asked_at_{};
  DWORD answered_ = DROPEFFECT_NONE;
  std::optional<DWORD> finished_;
};

}  // namespace

std::unique_ptr<OutsideDrag> start_xdnd_source(const std::vector<std::string>& host_paths) {
  if (host_paths.empty()) return nullptr;
  ::Display* x = XOpenDisplay(nullptr);
  if (!x) return nullptr;
  std::string uri_list;
  for (const auto& path : host_paths) uri_list += file_uri(path) + "\r\n";
  return std::make_unique<XdndSource>(x, std::move(uri_list));
}

}  // namespace norv::platform::display
