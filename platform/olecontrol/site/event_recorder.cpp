// The recording event sink of the control site.
#include "olecontrol/event_recorder.h"

// Serves as an event sink that keeps the events it is sent, with their arguments, in order of
// arrival until clear or destruction frees them. A connection point finds it under the event
// interface id given at creation and fires through Invoke, which can also answer the control
// through a by-reference BOOL.
EventRecorder* EventRecorder::Create(REFIID events_iid) { return new EventRecorder(events_iid); }

EventRecorder::~EventRecorder() { clear(); }

std::vector<DISPID> EventRecorder::ids() const {
  std::vector<DISPID> ids;
  for (const auto& event : events_) ids.push_back(event.id);
  return ids;
}

void EventRecorder::clear() {
  for (auto& event : events_)
    for (auto& argument : event.arguments) VariantClear(&argument);
  events_.clear();
}

HRESULT EventRecorder::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == events_iid_) {
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG EventRecorder::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT EventRecorder::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT EventRecorder::Invoke(DISPID member, REFIID riid, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO*, UINT*) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  Event event{member, {}};
  const UINT count = params != nullptr ? params->cArgs : 0;
  for (UINT i = 0; i < count; ++i) {
    // Automation passes arguments last first: of three, i = 0 reads index 2, the first one
    // declared.
    VARIANT& argument = params->rgvarg[count - 1 - i];
    // Answered before the copy is taken, so the record shows the answer and not the control's
    // original value.
    if (answering_ && argument.vt == (VT_BOOL | VT_BYREF) && argument.pboolVal != nullptr)
      *argument.pboolVal = answer_;
    VARIANT copy;
    VariantInit(&copy);
    // Follows by-reference arguments, so the record does not point into the sender's variables.
    VariantCopyInd(&copy, &argument);
    event.arguments.push_back(copy);
  }
  events_.push_back(std::move(event));
  if (result != nullptr) VariantInit(result);
  return S_OK;
}
