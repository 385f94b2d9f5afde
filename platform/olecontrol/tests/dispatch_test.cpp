// A small object's dispatch interface built from its dispatch map: look-up by name and id,
// coercion of arguments, the errors of wrong calls, raised errors as EXCEPINFO, by-reference
// arguments, and its events reaching advised sinks in order.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "norv/com_ref.h"
#include "olecontrol/cmd_target.h"
#include "olecontrol/event_recorder.h"
#include "olecontrol/event_source.h"

namespace {

using norv::ComRef;
using namespace norv::olecontrol;

// The two identifiers differ in the third field alone. The connection point answers to the first
// one, and asking it for the second must fail.
constexpr IID kEventsIID{0x1D2C3B4A, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr IID kDispatchIID{0x1D2C3B4A, 0x0001, 0x0003, {1, 2, 3, 4, 5, 6, 7, 8}};

// A tiny automation object: a short with a range, a read-only string, truth values, a method
// with a by-reference argument and one with two names, and events.
class Probe final : public CCmdTarget {
 public:
  Probe() { SetPrimaryDispatchIID(kDispatchIID); }

  SHORT GetTint() { return tint_; }
  // The order matters: a refused value leaves before the assignment and before the event, so sinks
  // hear only of values that were stored. The 7 is the help context that later appears in
  // EXCEPINFO.
  void SetTint(SHORT value) {
    if (value < -50 || value > 50) ThrowError(CTL_E_INVALIDPROPERTYVALUE, "Tint out of range", 7);
    tint_ = value;
    events_.FireEvent(2, EventArg::i2(value));
  }
  BSTR GetName() { return bstr_from_utf8(name_); }
  void SetName(LPCSTR text) { name_ = text; }
  BOOL GetOn() { return on_; }
  void SetOn(BOOL on) { on_ = on; }
  // The sinks run inside FireEvent and may set `cancel` through the reference, so the flag is read
  // after the call. Without a cancel `on_` is turned over and the result is TRUE; with one `on_`
  // stays and the result is FALSE.
  BOOL Toggle(BOOL ask) {
    BOOL cancel = FALSE;
    events_.FireEvent(3, EventArg::boolean(ask), EventArg::boolean_ref(cancel));
    if (!cancel) on_ = !on_;
    return !cancel;
  }
  // Writes the doubled value back through the pointer and returns it too, so a test can check both
  // ways: 21 gives 42 in each.
  LONG Twice(LONG* value) {
    *value *= 2;
    return *value;
  }
  SHORT Width() { return 640; }
  // Counts the elements of the first dimension; a null array counts as zero. The array stays the
  // caller's.
  ULONG Bytes(SAFEARRAY* array) { return array != nullptr ? array->rgsabound[0].cElements : 0; }

  // Binds ids and names to the member functions. The types in the last braces are what Invoke
  // coerces arguments to before the call, and their number is the number of arguments it demands.
  // An entry may have several names for one id.
  const DispatchMap* GetDispatchMap() const override {
    static const DispatchMap map{{
        disp_property<&Probe::GetTint, &Probe::SetTint>({"Tint"}, 16, VT_I2),
        disp_property<&Probe::GetName, &Probe::SetName>({"Name"}, 1, VT_BSTR),
        disp_property<&Probe::GetOn, &Probe::SetOn>({"On"}, 4, VT_BOOL),
        disp_function<&Probe::Toggle>({"Toggle"}, 41, VT_BOOL, {VT_BOOL}),
        disp_function<&Probe::Twice>({"Twice"}, 45, VT_I4, {VT_I4 | VT_BYREF}),
        disp_function<&Probe::Width>({"GetFinalImageWidth", "FinalImageWidth"}, 57, VT_I2),
        disp_function<&Probe::Bytes>({"Bytes"}, 59, VT_UI4, {VT_ARRAY | VT_UI1}),
    }};
    return &map;
  }
  // Becomes the source text in EXCEPINFO when a member raises an error.
  std::string GetSourceName() const override { return "Probe.Control.1"; }

  EventSource events_{*this, kEventsIID};

 protected:
  // Adds the connection point container to the interfaces the object answers; requests for others
  // go on to the base class.
  void* GetInterfaceHook(REFIID riid) override {
    if (riid == IID_IConnectionPointContainer) return events_.container();
    return CCmdTarget::GetInterfaceHook(riid);
  }

 private:
  SHORT tint_ = 0;
  std::string name_ = "Picture";
  BOOL on_ = FALSE;
};

// A VARIANT that clears itself at the end of its scope. Copying is ruled out because two copies
// would free the same string or release the same object twice.
struct Variant : VARIANT {
  Variant() { VariantInit(this); }
  ~Variant() { VariantClear(this); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
};

class DispatchTest : public ::testing::Test {
 protected:
  // A new object starts with one reference and GetIDispatch(FALSE) adds none, so adopting the
  // pointer takes over that single reference. `probe_` is valid for as long as `dispatch_` holds
  // it.
  DispatchTest() : probe_(new Probe) { dispatch_ = ComRef<IDispatch>::adopt(probe_->GetIDispatch(FALSE)); }

  // The id starts at 12345, so a DISPID_UNKNOWN in the result was really written by the call. The
  // call's result code is kept in `last_`.
  DISPID id_of(const char16_t* name) {
    DISPID id = 12345;
    auto* text = const_cast<LPOLESTR>(name);
    last_ = dispatch_->GetIDsOfNames(IID_NULL, &text, 1, 0, &id);
    return id;
  }
  // In a property put the new value has to be a named argument with the id DISPID_PROPERTYPUT. The
  // strings of an earlier error are freed first, because Invoke would overwrite their pointers.
  HRESULT put(DISPID id, VARIANT value) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    excepinfo_clear();
    return dispatch_->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, &exception_, &argument_error_);
  }
  HRESULT get(DISPID id, Variant& out) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return dispatch_->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr);
  }
  // Invoke expects the last argument first, hence the parameter's name. The index is set to 999 so
  // that a reported 0 can be told from no report at all.
  HRESULT call(DISPID id, std::vector<VARIANT> reversed, Variant& out) {
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    argument_error_ = 999;
    return dispatch_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &out, nullptr, &argument_error_);
  }
  // SysFreeString accepts null, so this works on an empty record too. Resetting the fields keeps a
  // second call from freeing the same strings again.
  void excepinfo_clear() {
    SysFreeString(exception_.bstrDescription);
    SysFreeString(exception_.bstrSource);
    SysFreeString(exception_.bstrHelpFile);
    exception_ = EXCEPINFO{};
  }
  // A string argument; the fixture frees it.
  VARIANT text(const char16_t* v) {
    VARIANT x{};
    x.vt = VT_BSTR;
    // Arguments passed by value remain the caller's, so each string is noted here and freed in the
    // destructor.
    x.bstrVal = strings_.emplace_back(SysAllocString(v));
    return x;
  }
  ~DispatchTest() override {
    excepinfo_clear();
    for (BSTR s : strings_) SysFreeString(s);
  }

  std::vector<BSTR> strings_;

  Probe* probe_;
  ComRef<IDispatch> dispatch_;
  HRESULT last_ = S_OK;
  EXCEPINFO exception_{};
  UINT argument_error_ = 999;
};

VARIANT i4(LONG v) { VARIANT x{}; x.vt = VT_I4; x.lVal = v; return x; }

TEST_F(DispatchTest, NamesAreFoundWithoutRegardToCaseAndAnEntryAnswersEveryName) {
  struct Case {
    const char16_t* name;
    DISPID id;
    HRESULT result;
  };
  const Case cases[] = {
      {u"Tint", 16, S_OK},
      {u"tINT", 16, S_OK},
      {u"GetFinalImageWidth", 57, S_OK},
      {u"FinalImageWidth", 57, S_OK},
      {u"finalimagewidth", 57, S_OK},
      {u"Tints", DISPID_UNKNOWN, DISP_E_UNKNOWNNAME},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(id_of(c.name), c.id) << norv::olecontrol::utf8_from_bstr(c.name);
    EXPECT_EQ(last_, c.result);
  }
  Variant width;
  ASSERT_EQ(call(57, {}, width), S_OK);
  EXPECT_EQ(width.vt, VT_I2);
  EXPECT_EQ(width.iVal, 640);
  // The first name is the member and those after it are its parameters. The member is still found
  // when a parameter name is not, so its id is filled in although the call as a whole fails.
  std::array<LPOLESTR, 2> names{const_cast<LPOLESTR>(u"Toggle"), const_cast<LPOLESTR>(u"ask")};
  DISPID ids[2] = {0, 0};
  EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, names.data(), 2, 0, ids), DISP_E_UNKNOWNNAME) << "no named arguments";
  EXPECT_EQ(ids[0], 41);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

TEST_F(DispatchTest, PropertiesCoerceTheirValuesAndReportWhatCannotBeCoerced) {
  struct Case {
    const char* what;
    VARIANT value;
    HRESULT result;
    SHORT tint_after;
  };
  // The cases run in order on one object, so each refused value must leave the -3 of the second
  // case in place. 70000 is a valid long but exceeds 32767, and it is stopped before SetTint runs.
  const Case cases[] = {
      {"a long", i4(12), S_OK, 12},
      {"decimal text", text(u"-3"), S_OK, -3},
      {"a word", text(u"red"), DISP_E_TYPEMISMATCH, -3},
      {"too big for a short", i4(70000), DISP_E_OVERFLOW, -3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(put(16, c.value), c.result) << c.what;
    EXPECT_EQ(probe_->GetTint(), c.tint_after) << c.what;
    if (FAILED(c.result)) {
      EXPECT_EQ(argument_error_, 0u) << c.what;
    }
  }
  Variant on;
  // Any number but zero counts as true. The 5 reaches the member as 1 and is read back as
  // VARIANT_TRUE, which is -1.
  ASSERT_EQ(put(4, i4(5)), S_OK);
  ASSERT_EQ(get(4, on), S_OK);
  EXPECT_EQ(on.vt, VT_BOOL);
  EXPECT_EQ(on.boolVal, VARIANT_TRUE);
  EXPECT_EQ(probe_->GetOn(), TRUE) << "a truth value reaches the member as TRUE";

  ASSERT_EQ(put(1, text(u"Snap \u00e9")), S_OK);
  Variant name;
  ASSERT_EQ(get(1, name), S_OK);
  ASSERT_EQ(name.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(name.bstrVal), u"Snap \u00e9");
}

TEST_F(DispatchTest, WrongCallsAnswerTheDispatchErrors) {
  Variant out;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(dispatch_->Invoke(99, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  // The interface argument of Invoke is reserved and must be IID_NULL.
  EXPECT_EQ(dispatch_->Invoke(16, kEventsIID, 0, DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
  VARIANT value = i4(1);
  // The same value without the DISPID_PROPERTYPUT name: the put lacks the argument it needs.
  DISPPARAMS unnamed{&value, nullptr, 1, 0};
  EXPECT_EQ(dispatch_->Invoke(16, IID_NULL, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr),
            DISP_E_PARAMNOTOPTIONAL);
  EXPECT_EQ(call(41, {}, out), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(dispatch_->Invoke(41, IID_NULL, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND)
      << "a method cannot be assigned";
  // A method takes its arguments by position only, so one named argument is enough to refuse the
  // call, even with the right count.
  DISPID named = 0;
  DISPPARAMS with_name{&value, &named, 1, 1};
  EXPECT_EQ(dispatch_->Invoke(41, IID_NULL, 0, DISPATCH_METHOD, &with_name, &out, nullptr, nullptr),
            DISP_E_NONAMEDARGS);
  EXPECT_EQ(call(41, {text(u"maybe")}, out), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argument_error_, 0u);
  EXPECT_EQ(call(45, {i4(3)}, out), DISP_E_TYPEMISMATCH) << "a by-reference parameter needs a reference";
}

TEST_F(DispatchTest, RaisedErrorsFillExcepinfo) {
  // 51 fits in a short and so passes the coercion; the setter itself refuses it. That is why the
  // result is an exception here and not the overflow that 70000 gives.
  EXPECT_EQ(put(16, i4(51)), DISP_E_EXCEPTION);
  EXPECT_EQ(exception_.scode, CTL_E_INVALIDPROPERTYVALUE);
  EXPECT_EQ(std::u16string(exception_.bstrDescription), u"Tint out of range");
  EXPECT_EQ(std::u16string(exception_.bstrSource), u"Probe.Control.1");
  EXPECT_EQ(exception_.dwHelpContext, 7u);
  EXPECT_EQ(probe_->GetTint(), 0) << "the value stays";
}

TEST_F(DispatchTest, ByReferenceArgumentsAndArraysReachTheMember) {
  LONG held = 21;
  VARIANT reference{};
  reference.vt = VT_I4 | VT_BYREF;
  reference.plVal = &held;
  Variant out;
  ASSERT_EQ(call(45, {reference}, out), S_OK);
  EXPECT_EQ(held, 42);
  EXPECT_EQ(out.lVal, 42);

  // A reference to a VARIANT holding a long serves as well.
  VARIANT inner = i4(5);
  VARIANT to_variant{};
  to_variant.vt = VT_VARIANT | VT_BYREF;
  to_variant.pvarVal = &inner;
  // The member gets a pointer to the long inside `inner`, not to a copy, so the doubling from 5 to
  // 10 is visible there.
  ASSERT_EQ(call(45, {to_variant}, out), S_OK);
  EXPECT_EQ(inner.lVal, 10);

  VARIANT bytes{};
  bytes.vt = VT_ARRAY | VT_UI1;
  bytes.parray = SafeArrayCreateVector(VT_UI1, 0, 40);
  // The array goes in by value and so still belongs to the test, which destroys it after the call.
  ASSERT_EQ(call(59, {bytes}, out), S_OK);
  EXPECT_EQ(out.vt, VT_UI4);
  EXPECT_EQ(out.ulVal, 40u);
  SafeArrayDestroy(bytes.parray);
}

TEST_F(DispatchTest, EventsReachAdvisedSinksInOrderAndByReferenceAnswersComeBack) {
  ComRef<IConnectionPointContainer> container;
  ASSERT_EQ(dispatch_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.put())), S_OK);
  ComRef<IConnectionPoint> point;
  EXPECT_EQ(container->FindConnectionPoint(kDispatchIID, point.put()), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(container->FindConnectionPoint(kEventsIID, point.put()), S_OK);

  auto first = ComRef<EventRecorder>::adopt(EventRecorder::Create(kEventsIID));
  auto second = ComRef<EventRecorder>::adopt(EventRecorder::Create(kEventsIID));
  DWORD first_cookie = 0, second_cookie = 0;
  ASSERT_EQ(point->Advise(first.get(), &first_cookie), S_OK);
  ASSERT_EQ(point->Advise(second.get(), &second_cookie), S_OK);
  EXPECT_NE(first_cookie, second_cookie);

  ASSERT_EQ(put(16, i4(7)), S_OK);
  ASSERT_EQ(put(16, i4(-7)), S_OK);
  second->answer_boolean_ref(true);  // the second container cancels
  Variant out;
  // Toggle fires event 3 with a cancel flag, the second sink sets it, and the method returns
  // FALSE: the answer has travelled from the sink through the event into the member's result.
  ASSERT_EQ(call(41, {[] { VARIANT v{}; v.vt = VT_BOOL; v.boolVal = VARIANT_TRUE; return v; }()}, out), S_OK);
  EXPECT_EQ(out.boolVal, VARIANT_FALSE) << "the sink's answer reached the member";

  // Event 2 comes from each of the two accepted tints and event 3 from Toggle. Both sinks must
  // have the same list.
  EXPECT_EQ(first->ids(), (std::vector<DISPID>{2, 2, 3}));
  ASSERT_EQ(first->events().size(), 3u);
  EXPECT_EQ(first->events()[0].arguments[0].iVal, 7);
  EXPECT_EQ(first->events()[1].arguments[0].iVal, -7);
  EXPECT_EQ(first->events()[2].arguments[0].boolVal, VARIANT_TRUE);
  EXPECT_EQ(second->ids(), first->ids());

  ASSERT_EQ(point->Unadvise(first_cookie), S_OK);
  // A cookie is good for one Unadvise; the second finds no connection.
  EXPECT_EQ(point->Unadvise(first_cookie), CONNECT_E_NOCONNECTION);
  // With the first sink gone, this event reaches the second alone: three entries stay three, and
  // the other log grows to four.
  ASSERT_EQ(put(16, i4(1)), S_OK);
  EXPECT_EQ(first->events().size(), 3u);
  EXPECT_EQ(second->events().size(), 4u);

  // A sink that answers neither the event interface cannot connect.
  ComRef<IUnknown> stranger;
  // The stranger is a live object, so the refusal comes from its not answering the event interface
  // and not from a null pointer.
  probe_->events_.container()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(stranger.put()));
  DWORD cookie = 0;
  EXPECT_EQ(point->Advise(stranger.get(), &cookie), CONNECT_E_CANNOTCONNECT);
  point->Unadvise(second_cookie);
}

TEST_F(DispatchTest, TheEnumeratorsListTheEventPointAndItsSinksAsTheyWereWhenMade) {
  ComRef<IConnectionPointContainer> container;
  ASSERT_EQ(dispatch_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.put())), S_OK);
  ComRef<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.put()), S_OK);
  IConnectionPoint* found[2] = {};
  ULONG fetched = 0;
  // S_FALSE means that fewer items came than were asked for: one of two. The item still counts and
  // carries a reference, which the adopt below takes over.
  EXPECT_EQ(points->Next(2, found, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  ComRef<IConnectionPoint> point = ComRef<IConnectionPoint>::adopt(found[0]);
  IID iid{};
  ASSERT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, kEventsIID);
  // The count may be left out when a single item is asked for.
  EXPECT_EQ(points->Next(1, found, nullptr), S_FALSE);

  auto first = ComRef<EventRecorder>::adopt(EventRecorder::Create(kEventsIID));
  auto second = ComRef<EventRecorder>::adopt(EventRecorder::Create(kEventsIID));
  DWORD cookies[2] = {};
  ASSERT_EQ(point->Advise(first.get(), &cookies[0]), S_OK);
  ASSERT_EQ(point->Advise(second.get(), &cookies[1]), S_OK);
  ComRef<IEnumConnections> connections;
  ASSERT_EQ(point->EnumConnections(connections.put()), S_OK);
  // A sink gone after the enumerator was made is still listed, and held until released.
  ASSERT_EQ(point->Unadvise(cookies[0]), S_OK);
  // The original moves past the first sink before it is cloned and is reset afterwards. The copy
  // must keep its own position, 1, while the original starts again at 0.
  EXPECT_EQ(connections->Skip(1), S_OK);
  ComRef<IEnumConnections> copy;
  ASSERT_EQ(connections->Clone(copy.put()), S_OK);
  ASSERT_EQ(connections->Reset(), S_OK);
  CONNECTDATA listed[3] = {};
  ASSERT_EQ(connections->Next(3, listed, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  for (ULONG i = 0; i < fetched; ++i) {
    EXPECT_EQ(listed[i].dwCookie, cookies[i]) << i;
    ComRef<IDispatch> sink;
    // The first sink is no longer advised, yet its pointer still answers, because the list keeps a
    // reference. Each entry handed out carries another one, which the caller releases.
    ASSERT_EQ(listed[i].pUnk->QueryInterface(kEventsIID, reinterpret_cast<void**>(sink.put())), S_OK);
    listed[i].pUnk->Release();
  }
  // The copy goes on where the original stood: after the first sink.
  ASSERT_EQ(copy->Next(1, listed, nullptr), S_OK);
  EXPECT_EQ(listed[0].dwCookie, cookies[1]);
  listed[0].pUnk->Release();
  // The copy has handed out the second and last sink, so there is nothing left to skip.
  EXPECT_EQ(copy->Skip(1), S_FALSE);
  point->Unadvise(cookies[1]);
}

}  // namespace
