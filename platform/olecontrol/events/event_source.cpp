// The event connection point: sinks advised for the event interface, and events fired to them
// through IDispatch::Invoke in the order they were advised.
#include "olecontrol/cmd_target.h"
#include "olecontrol/event_source.h"

#include <algorithm>
#include <new>
#include <vector>

#include "com/builtin_class.h"

namespace {

// An enumerator over what was there when it was made. `Item::Give` hands out one item with a
// reference of its own, which the caller releases.
template <class Interface, const IID& kInterfaceId, class Item, class Out>
class SnapshotEnum final
    : public norv::com::SingleInterfaceObject<SnapshotEnum<Interface, kInterfaceId, Item, Out>, Interface, kInterfaceId> {
 public:
  // The position can be given so that Clone starts where the original stands.
  explicit SnapshotEnum(std::vector<Item> items, std::size_t next = 0) : items_(std::move(items)), next_(next) {}

  HRESULT Next(ULONG count, Out* out, ULONG* fetched) override {
    // The count may go unreported only when a single item is asked for, since S_OK or S_FALSE then
    // tells the whole story.
    if (out == nullptr || (count != 1 && fetched == nullptr)) return E_POINTER;
    ULONG done = 0;
    // With three items and next_ at 2, a request for two hands out one, reports 1 and returns
    // S_FALSE.
    for (; done < count && next_ < items_.size(); ++done, ++next_) out[done] = items_[next_].Give();
    if (fetched != nullptr) *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    const std::size_t left = items_.size() - next_;
    // Limiting the step to what is left keeps next_ within the size, which the subtraction above
    // relies on. With three items and next_ at 1, Skip(5) moves to 3 and returns S_FALSE.
    next_ += std::min<std::size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT Clone(Interface** copy) override {
    if (copy == nullptr) return E_POINTER;
    *copy = new (std::nothrow) SnapshotEnum(items_, next_);
    return *copy != nullptr ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::vector<Item> items_;
  std::size_t next_;
};

struct PointItem {
  norv::ComRef<IConnectionPoint> point;
  IConnectionPoint* Give() const {
    point->AddRef();
    return point.get();
  }
};
using PointEnum = SnapshotEnum<IEnumConnectionPoints, IID_IEnumConnectionPoints, PointItem, IConnectionPoint*>;

struct ConnectionItem {
  norv::ComRef<IDispatch> sink;
  DWORD cookie;
  CONNECTDATA Give() const {
    sink->AddRef();
    return CONNECTDATA{sink.get(), cookie};
  }
};
using ConnectionEnum = SnapshotEnum<IEnumConnections, IID_IEnumConnections, ConnectionItem, CONNECTDATA>;

}  // namespace

// ---- Event arguments ----------------------------------------------------------------------
EventArg::EventArg() { VariantInit(&value_); }

EventArg::EventArg(EventArg&& other) noexcept
    : value_(other.value_), truth_(other.truth_), truth_target_(other.truth_target_) {
  // The structure copy took over any owned string, so the source is emptied to keep its destructor
  // from freeing it too.
  VariantInit(&other.value_);
  other.truth_target_ = nullptr;
  // For a boolean reference the copied pointer still aims at the other object's truth_. It must
  // aim at this one, or a sink would write into an object about to go.
  if (truth_target_ != nullptr) value_.pboolVal = &truth_;
}

EventArg::~EventArg() {
  // A by-reference argument belongs to whoever fired the event, so only held values are cleared.
  if ((value_.vt & VT_BYREF) == 0) VariantClear(&value_);
}

EventArg EventArg::i2(SHORT value) {
  EventArg arg;
  arg.value_.vt = VT_I2;
  arg.value_.iVal = value;
  return arg;
}

EventArg EventArg::i4(LONG value) {
  EventArg arg;
  arg.value_.vt = VT_I4;
  arg.value_.lVal = value;
  return arg;
}

EventArg EventArg::boolean(BOOL value) {
  EventArg arg;
  arg.value_.vt = VT_BOOL;
  // VARIANT_TRUE is -1, not 1, so any non-zero BOOL is mapped to it: 5 becomes -1.
  arg.value_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return arg;
}

EventArg EventArg::bstr(std::string_view utf8) {
  EventArg arg;
  arg.value_.vt = VT_BSTR;
  // The string is allocated here and freed by the destructor of the argument that finally holds
  // it.
  arg.value_.bstrVal = norv::olecontrol::bstr_from_utf8(utf8);
  return arg;
}

EventArg EventArg::bstr_ref(BSTR* value) {
  EventArg arg;
  arg.value_.vt = VT_BSTR | VT_BYREF;
  // A sink may replace the string through this pointer. The variable stays the caller's, who must
  // keep it alive during the event and free what it holds afterwards.
  arg.value_.pbstrVal = value;
  return arg;
}

EventArg EventArg::i2_ref(SHORT* value) {
  EventArg arg;
  arg.value_.vt = VT_I2 | VT_BYREF;
  arg.value_.piVal = value;
  return arg;
}

// BOOL is four bytes wide and VARIANT_BOOL two, so a sink cannot write into the caller's variable
// directly. It gets a reference to truth_, and write_back carries the answer over after the event.
EventArg EventArg::boolean_ref(BOOL& value) {
  EventArg arg;
  arg.truth_ = value ? VARIANT_TRUE : VARIANT_FALSE;
  arg.truth_target_ = &value;
  arg.value_.vt = VT_BOOL | VT_BYREF;
  arg.value_.pboolVal = &arg.truth_;
  return arg;
}

EventArg EventArg::error_code(SCODE value) {
  EventArg arg;
  arg.value_.vt = VT_ERROR;
  arg.value_.scode = value;
  return arg;
}

void EventArg::write_back() const {
  // Does nothing for the other kinds of argument. Any non-zero answer becomes TRUE.
  if (truth_target_ != nullptr) *truth_target_ = truth_ != VARIANT_FALSE ? TRUE : FALSE;
}

// ---- The source ---------------------------------------------------------------------------
EventSource::EventSource(CCmdTarget& owner, REFIID events_iid) : owner_(owner), events_iid_(events_iid) {}

EventSource::~EventSource() = default;

void EventSource::FireEventArgs(DISPID id, std::span<EventArg> arguments) {
  // Invoke takes the arguments last first.
  std::vector<VARIANT> reversed;
  reversed.reserve(arguments.size());
  // These are plain structure copies and are not cleared here: strings stay owned by the
  // arguments, which must outlive the loop.
  for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) reversed.push_back(it->value());
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  // A sink may unadvise (or advise another) while it handles the event: fire to those present
  // when the event began that are still connected.
  std::vector<Connection> present = connections_;
  // The copied list holds its own sink references, so a sink that unadvises itself is not
  // destroyed in the middle of its call. Say sinks 1, 2 and 3 are connected and the first
  // unadvises 2 and advises 4: 3 is still called, 2 is skipped, and 4 waits for the next event.
  for (const auto& connection : present) {
    bool still_connected = false;
    for (const auto& current : connections_) still_connected |= current.cookie == connection.cookie;
    if (!still_connected) continue;
    connection.sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  }
  // Runs after the last sink. All sinks share the same references, so each sees what earlier ones
  // wrote and the last write counts.
  for (auto& argument : arguments) argument.write_back();
}

void EventSource::DisconnectAll() {
  std::vector<Connection> gone;
  // Releasing a sink can call back into this source, so the list is emptied first and the
  // references are dropped when the local goes.
  gone.swap(connections_);
}

// The container shares the control's identity and reference count, so a client can move between it
// and the control's other interfaces.
HRESULT EventSource::Container::QueryInterface(REFIID riid, void** ppv) {
  return source_.owner_.ExternalQueryInterface(riid, ppv);
}
ULONG EventSource::Container::AddRef() { return source_.owner_.ExternalAddRef(); }
ULONG EventSource::Container::Release() { return source_.owner_.ExternalRelease(); }

HRESULT EventSource::Container::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  if (point == nullptr) return E_POINTER;
  *point = nullptr;
  if (iid != source_.events_iid_) return CONNECT_E_NOCONNECTION;
  *point = &source_.point_;
  // The point has no count of its own: this adds a reference to the owner, which keeps the whole
  // control alive while a client holds the point.
  source_.point_.AddRef();
  return S_OK;
}

// The control has one connection point, for its events.
HRESULT EventSource::Container::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (points == nullptr) return E_POINTER;
  std::vector<PointItem> items{PointItem{norv::ComRef<IConnectionPoint>::share(&source_.point_)}};
  *points = new (std::nothrow) PointEnum(std::move(items));
  return *points != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT EventSource::Point::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  // The point answers only for itself and does not lead back to the control's interfaces. A client
  // goes through GetConnectionPointContainer for that.
  if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
    *ppv = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}
ULONG EventSource::Point::AddRef() { return source_.owner_.ExternalAddRef(); }
ULONG EventSource::Point::Release() { return source_.owner_.ExternalRelease(); }

HRESULT EventSource::Point::GetConnectionInterface(IID* iid) {
  if (iid == nullptr) return E_POINTER;
  *iid = source_.events_iid_;
  return S_OK;
}

HRESULT EventSource::Point::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (container == nullptr) return E_POINTER;
  *container = &source_.container_;
  source_.container_.AddRef();
  return S_OK;
}

HRESULT EventSource::Point::Advise(IUnknown* sink, DWORD* cookie) {
  if (cookie == nullptr) return E_POINTER;
  *cookie = 0;
  if (sink == nullptr) return E_POINTER;
  // The sink must answer the event interface, which is a dispatch interface.
  norv::ComRef<IDispatch> events;
  // The sink is asked for the event interface's own identifier, not IID_IDispatch, and the answer
  // is used as an IDispatch.
  if (FAILED(sink->QueryInterface(source_.events_iid_, reinterpret_cast<void**>(events.put()))) || !events)
    return CONNECT_E_CANNOTCONNECT;
  *cookie = source_.next_cookie_++;
  source_.connections_.push_back({*cookie, std::move(events)});
  return S_OK;
}

// The sinks advised now, in the order they were advised.
HRESULT EventSource::Point::EnumConnections(IEnumConnections** connections) {
  if (connections == nullptr) return E_POINTER;
  std::vector<ConnectionItem> items;
  for (const auto& connection : source_.connections_) items.push_back({connection.sink, connection.cookie});
  *connections = new (std::nothrow) ConnectionEnum(std::move(items));
  return *connections != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT EventSource::Point::Unadvise(DWORD cookie) {
  auto& connections = source_.connections_;
  for (auto it = connections.begin(); it != connections.end(); ++it) {
    if (it->cookie != cookie) continue;
    // The reference is moved out first, so the sink is released only on return, when the list is
    // whole again. A sink that calls back while being released then finds a consistent list.
    auto gone = std::move(it->sink);
    connections.erase(it);
    return S_OK;
  }
  return CONNECT_E_NOCONNECTION;
}
