// A container's event sink that records every event a control fires: its dispatch id and a
// copy of its arguments in the event's parameter order. It answers the control's event
// interface (given at construction) and IDispatch. A by-reference truth argument can be
// answered (a container setting Cancel) with answer_boolean_ref.
#pragma once

#include <atomic>
#include <vector>

#include "win/olectl.h"

class EventRecorder final : public IDispatch {
 public:
  struct Event {
    DISPID id;
    std::vector<VARIANT> arguments;  // copies, by-reference forms read through
  };

  // Made with one reference, which the caller releases.
  static EventRecorder* Create(REFIID events_iid);

  const std::vector<Event>& events() const { return events_; }
  std::vector<DISPID> ids() const;
  void clear();
  // The next events with a VT_BOOL | VT_BYREF argument get this value written into it.
  void answer_boolean_ref(bool value) { answer_ = value ? VARIANT_TRUE : VARIANT_FALSE; answering_ = true; }

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO*, UINT*) override;

 private:
  explicit EventRecorder(REFIID events_iid) : events_iid_(events_iid) {}
  ~EventRecorder();

  std::atomic<ULONG> references_{1};
  IID events_iid_;
  std::vector<Event> events_;
  bool answering_ = false;
  VARIANT_BOOL answer_ = VARIANT_FALSE;
};
