// The outgoing side of an object: one connection point for its event interface, reached through
// IConnectionPointContainer, and the firing of events to every advised sink's IDispatch::Invoke.
// Sinks are called in the order they were advised; a sink may unadvise while an event is fired.
//
//   events_.FireEvent(5, EventArg::boolean(on));
//   events_.FireEvent(13, EventArg::boolean_ref(cancel));  // the sink may change `cancel`
#pragma once

#include <span>
#include <string>
#include <vector>

#include "norv/com_ref.h"
#include "win/olectl.h"

class CCmdTarget;

// One event argument, owning what its VARIANT holds; a by-reference BOOL is written back after
// the event has been fired.
class EventArg {
 public:
  static EventArg i2(SHORT value);
  static EventArg i4(LONG value);
  static EventArg boolean(BOOL value);
  static EventArg bstr(std::string_view utf8);
  static EventArg bstr_ref(BSTR* value);
  static EventArg i2_ref(SHORT* value);
  static EventArg boolean_ref(BOOL& value);
  static EventArg error_code(SCODE value);

  EventArg(EventArg&& other) noexcept;
  EventArg(const EventArg&) = delete;
  EventArg& operator=(const EventArg&) = delete;
  ~EventArg();

  VARIANT& value() { return value_; }
  // Copies a by-reference truth value back to the caller's BOOL.
  void write_back() const;

 private:
  EventArg();
  VARIANT value_;
  VARIANT_BOOL truth_ = VARIANT_FALSE;
  BOOL* truth_target_ = nullptr;
};

class EventSource {
 public:
  // `owner` gives the reference count; `events_iid` is the event interface's identifier.
  EventSource(CCmdTarget& owner, REFIID events_iid);
  EventSource(const EventSource&) = delete;
  EventSource& operator=(const EventSource&) = delete;
  ~EventSource();

  IConnectionPointContainer* container() { return &container_; }
  const IID& events_iid() const { return events_iid_; }

  // Arguments in the event's parameter order.
  template <class... Args>
  void FireEvent(DISPID id, Args... arguments) {
    if constexpr (sizeof...(Args) == 0) {
      FireEventArgs(id, {});
    } else {
      EventArg array[] = {std::move(arguments)...};
      FireEventArgs(id, array);
    }
  }
  void FireEventArgs(DISPID id, std::span<EventArg> arguments);
  // Releases every sink (the object is going).
  void DisconnectAll();
  std::size_t connection_count() const { return connections_.size(); }

 private:
  class Container final : public IConnectionPointContainer {
   public:
    explicit Container(EventSource& source) : source_(source) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

   private:
    EventSource& source_;
  };
  class Point final : public IConnectionPoint {
   public:
    explicit Point(EventSource& source) : source_(source) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;
    HRESULT EnumConnections(IEnumConnections** connections) override;

   private:
    EventSource& source_;
  };
  struct Connection {
    DWORD cookie;
    norv::ComRef<IDispatch> sink;
  };

  CCmdTarget& owner_;
  IID events_iid_;
  std::vector<Connection> connections_;
  DWORD next_cookie_ = 1;
  Container container_{*this};
  Point point_{*this};
};
