// A small control hosted in the control site: activation in place and UI activation, verbs, the
// open state, events (locked in place, frozen, stock events, the error event), raised errors,
// ambient properties, persistence through the site, modal dialogs, drawing, delayed rendering
// and a container's release destroying the control.
#include <gtest/gtest.h>

#include "../../tests/gdi_test_util.h"
#include "olecontrol/control_site.h"
#include "olecontrol/ole_control.h"
#include "win/kernel.h"
#include "win/memory.h"

namespace {

using norv::ComRef;
using namespace norv::olecontrol;

// The three identifiers differ in their first field alone, and that keeps the dispatch interface,
// the event interface and the class apart. The probe's constructor hands all three to the
// framework before the fixture asks for the dispatch interface.
constexpr IID kDispatchIID{0x5A1E0001, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr IID kEventsIID{0x5A1E0002, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr CLSID kProbeCLSID{0x5A1E0003, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
// A control's own verbs take numbers from zero up; OLE keeps the negative ones for standard verbs
// such as OLEIVERB_OPEN.
constexpr LONG kPowerPreviewVerb = 1;
// The control's own events have positive ids, while stock events such as DISPID_CLICK are
// negative, so one log of ids can hold both kinds without confusion.
constexpr DISPID kSnappedEvent = 1;
constexpr DISPID kKeyEvent = 3;

// The probe writes its counters here through a reference, not into itself, so that a test can
// still read them, `destroyed` above all, once the control is gone.
struct Observed {
  int toolbars_shown = 0;
  int toolbars_hidden = 0;
  int power_previews = 0;
  int displayed_errors = 0;
  std::string displayed_text;
  int ambient_changes = 0;
  bool destroyed = false;
};

// The hosted control. The site reaches its methods by name through the dispatch map, and the
// framework calls the overrides; these note in the shared Observed what happened, and the tests
// compare that with the site's own record.
class ProbeControl final : public COleControl {
 public:
  explicit ProbeControl(Observed& observed) : observed_(observed) {
    InitializeIIDs(&kDispatchIID, &kEventsIID);
    SetClassID(kProbeCLSID);
    // The size is in pixels, while the view reports it in hundredths of a millimetre. At 96 dots
    // per inch 160 x 120 becomes 4233 x 3175.
    SetInitialSize(160, 120);
    SetSourceName("Probe.ProbeCtrl.1");
    AddVerb(kPowerPreviewVerb, "Power Preview");
    // No other stock event is switched on here, so a WM_KEYDOWN shows up in the event log once, as
    // the kKeyEvent that WindowProc fires.
    EnableStockEvents(STOCKEVENT_CLICK | STOCKEVENT_KEYPRESS);
    picture_.CreateEmpty();
  }
  ~ProbeControl() override { observed_.destroyed = true; }

  SHORT GetTint() { return tint_; }
  // ThrowError leaves the method by an exception, so the check has to come before the assignment:
  // a refused value changes neither the tint nor the modified flag. Both limits, -50 and 50, are
  // accepted.
  void SetTint(SHORT value) {
    if (value < -50 || value > 50) ThrowError(CTL_E_INVALIDPROPERTYVALUE, "Tint out of range");
    tint_ = value;
    SetModifiedFlag();
  }
  // Returns a newly allocated string that the caller has to free, as Automation expects of a BSTR
  // result.
  BSTR GetName() { return bstr_from_utf8(name_); }
  void SetName(LPCSTR name) {
    name_ = name;
    SetModifiedFlag();
  }
  BOOL Snap() {
    FireEvent(kSnappedEvent);
    return TRUE;
  }
  // Reports through the error event, not by throwing as SetTint does. The low word of the code,
  // 0x44, becomes the event's error number. The cast is needed because the constant lies above the
  // largest positive SCODE.
  void RaiseNotFound() { FireError(static_cast<SCODE>(0x800A0044u), "Fotrix Hardware Not Found"); }
  // The two framework calls must stay paired: the first makes the container disable its modeless
  // windows and the second enables them again. The flag set between them shows that the bracketed
  // part ran.
  BOOL Modal() {
    PreModalDialog();
    modeless_seen_ = true;
    PostModalDialog();
    return TRUE;
  }
  BOOL UserMode() { return AmbientUserMode(); }

  // The map is built on the first call, shared by every instance and kept until the program ends,
  // so the returned pointer stays valid. Ids and names are the outside contract; the template
  // arguments bind each entry to its member functions.
  const DispatchMap* GetDispatchMap() const override {
    static const DispatchMap map{{
        disp_property<&ProbeControl::GetTint, &ProbeControl::SetTint>({"Tint"}, 16, VT_I2),
        disp_property<&ProbeControl::GetName, &ProbeControl::SetName>({"SaveFileName"}, 1, VT_BSTR),
        disp_function<&ProbeControl::Snap>({"Snap"}, 37, VT_BOOL),
        disp_function<&ProbeControl::RaiseNotFound>({"RaiseNotFound"}, 70, VT_EMPTY),
        disp_function<&ProbeControl::Modal>({"Modal"}, 71, VT_BOOL),
        disp_function<&ProbeControl::UserMode>({"UserMode"}, 72, VT_BOOL),
    }};
    return &map;
  }

  // One routine serves both saving and loading, as `px` decides the direction. A stream holds the
  // values one after another without a look-up by name, so the order here is part of the stored
  // format. The last argument of the Tint and SaveFileName lines is the default, which a control
  // has again after init_new.
  void DoPropExchange(CPropExchange* px) override {
    DWORD version = 0;
    px->ExchangeVersion(version, 0x00040000, TRUE);
    // The base class exchanges its own values here, among them the extent that the round-trip test
    // finds in the bag as _ExtentX.
    COleControl::DoPropExchange(px);
    PX_Short(px, "Tint", tint_, 0);
    PX_String(px, "SaveFileName", name_, "Picture");
    PX_Picture(px, "Picture", picture_);
  }

  // Fills the whole bounds and ignores the invalid rectangle, so the drawing test can tell by one
  // pixel inside and one outside where the view placed the control.
  void OnDraw(HDC dc, const RECT& bounds, const RECT&) override {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &bounds, red);
    DeleteObject(red);
  }
  void OnShowToolBars() override { ++observed_.toolbars_shown; }
  void OnHideToolBars() override { ++observed_.toolbars_hidden; }
  // Handles its own verb and leaves the rest to the base class. Without that call the open verb,
  // the properties verb and the answer to an unknown verb would all be lost.
  BOOL OnDoVerb(LONG verb, LPMSG msg, HWND parent, LPCRECT position) override {
    if (verb == kPowerPreviewVerb) return ++observed_.power_previews, TRUE;
    return COleControl::OnDoVerb(verb, msg, parent, position);
  }
  // Takes the place of the base class's display, so an error raised in a test is counted and its
  // text kept for comparison.
  void DisplayError(SCODE, const std::string& text, const std::string&, const std::string&, UINT) override {
    ++observed_.displayed_errors;
    observed_.displayed_text = text;
  }
  void OnAmbientPropertyChange(DISPID) override { ++observed_.ambient_changes; }
  // Offers the format without any data. The content is made in OnRenderData, when somebody asks
  // for it.
  void SetInitialDataFormats() override { DelayRenderFormat(CF_BITMAP); }
  // `tymed` is a set of bits, as a caller may accept several media, so it is tested with a mask
  // and the one medium used is written back. The memory passes to the receiver, who frees it with
  // ReleaseStgMedium.
  BOOL OnRenderData(LPFORMATETC format, LPSTGMEDIUM medium) override {
    if (format->cfFormat != CF_BITMAP || (format->tymed & TYMED_HGLOBAL) == 0) return FALSE;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = GlobalAlloc(GMEM_MOVEABLE, 4);
    return TRUE;
  }
  // Fires the control's event first and then hands every message on, since the base class turns
  // WM_CHAR and WM_LBUTTONUP into the stock events. The virtual key travels as a long: 'A' arrives
  // as 65.
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg == WM_KEYDOWN) FireEvent(kKeyEvent, EventArg::i4(static_cast<LONG>(wparam)));
    return COleControl::WindowProc(msg, wparam, lparam);
  }

  bool modeless_seen_ = false;

 private:
  // The referenced object must outlive the control, because even the destructor writes to it.
  Observed& observed_;
  SHORT tint_ = 0;
  std::string name_ = "Picture";
  CPictureHolder picture_;
};

class ControlTest : public ::testing::Test {
 protected:
  // GetIDispatch(FALSE) adds no reference, so the control still has just the one it was created
  // with when the site takes its own. Giving up the first reference must come after the attach;
  // done earlier, it would destroy the control. From then on the site's reference keeps it alive.
  ControlTest() {
    control_ = new ProbeControl(observed_);
    EXPECT_EQ(site_.attach(control_->GetIDispatch(FALSE)), S_OK);
    control_->ExternalRelease();  // the site holds it now
  }
  // Declared before the site and so destroyed after it: a control that goes only when the site
  // does can still set its flag. `control_` is a plain pointer without a reference.
  Observed observed_;
  ControlSite site_;
  ProbeControl* control_;
};

TEST_F(ControlTest, ActivatesInPlaceAsAChildOfTheSiteAndShowsToolBarsWhenUIActive) {
  ASSERT_EQ(site_.activate(), S_OK);
  HWND window = site_.control_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetParent(window), site_.window());
  // GetWindowRect answers in screen coordinates and the site's position is relative to its client
  // area, so the corner is converted before comparing. The width is a difference and needs no
  // conversion.
  RECT placed{};
  GetWindowRect(window, &placed);
  POINT corner{placed.left, placed.top};
  ScreenToClient(site_.window(), &corner);
  EXPECT_EQ(corner.x, site_.position().left);
  EXPECT_EQ(placed.right - placed.left, site_.position().right - site_.position().left);
  EXPECT_EQ(site_.record().in_place_activations, 1);
  // In-place activation alone must not bring up the tool bars; they belong to the UI-active state
  // entered next.
  EXPECT_EQ(observed_.toolbars_shown, 0);

  ASSERT_EQ(site_.ui_activate(), S_OK);
  EXPECT_EQ(observed_.toolbars_shown, 1);
  EXPECT_EQ(site_.record().ui_activations, 1);
  EXPECT_TRUE(site_.record().active_object_set);
  EXPECT_EQ(GetFocus(), window);

  // The states are left in the reverse order: first the UI, which hides the tool bars and clears
  // the active object, then the place itself.
  ASSERT_EQ(site_.ui_deactivate(), S_OK);
  EXPECT_EQ(observed_.toolbars_hidden, 1);
  EXPECT_FALSE(site_.record().active_object_set);
  ASSERT_EQ(site_.deactivate(), S_OK);
  EXPECT_EQ(site_.record().in_place_deactivations, 1);
  EXPECT_FALSE(control_->IsInPlaceActive());
}

TEST_F(ControlTest, ListsAndRunsItsOwnVerbsAndOpensInAWindowOfItsOwn) {
  const auto verbs = site_.verbs();
  // The probe adds one verb and the list has three, so its own comes last, at index 2.
  ASSERT_EQ(verbs.size(), 3u);
  EXPECT_EQ(verbs[2], (std::pair<LONG, std::string>{kPowerPreviewVerb, "Power Preview"}));
  EXPECT_EQ(site_.do_verb(kPowerPreviewVerb), S_OK);
  EXPECT_EQ(observed_.power_previews, 1);
  // OLEOBJ_S_INVALIDVERB is a success code, so a check with SUCCEEDED would not notice the unknown
  // verb; the exact value is compared.
  EXPECT_EQ(site_.do_verb(9), OLEOBJ_S_INVALIDVERB);
  EXPECT_EQ(site_.do_verb(OLEIVERB_PROPERTIES), E_FAIL) << "this site shows no property frame";
  EXPECT_EQ(site_.record().property_frame_requests, 1);

  ASSERT_EQ(site_.do_verb(OLEIVERB_OPEN), S_OK);
  EXPECT_TRUE(control_->IsOpen());
  EXPECT_TRUE(site_.record().shown_in_own_window);
  // A window without a parent is a top-level one, which tells the open state from in-place
  // activation, where the parent is the site's window.
  EXPECT_EQ(GetParent(control_->m_hWnd), nullptr);
  control_->CloseOpenWindow();
  EXPECT_FALSE(control_->IsOpen());
  EXPECT_FALSE(site_.record().shown_in_own_window);
}

TEST_F(ControlTest, EventsReachTheContainerInOrderLockedInPlace) {
  site_.call("Snap");
  site_.call("Snap");
  EXPECT_EQ(site_.events().ids(), (std::vector<DISPID>{kSnappedEvent, kSnappedEvent}));
  // Each of the two events was wrapped in a lock and an unlock: two lock calls, and a depth back
  // at zero.
  EXPECT_EQ(site_.record().lock_in_place_calls, 2);
  EXPECT_EQ(site_.record().lock_depth, 0);

  ComRef<IOleControl> ole_control;
  site_.control()->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(ole_control.put()));
  // Snap still runs while events are frozen, but its event is dropped and not kept for later:
  // after the thaw the log still holds two entries.
  ole_control->FreezeEvents(TRUE);
  site_.call("Snap");
  ole_control->FreezeEvents(FALSE);
  EXPECT_EQ(site_.events().ids().size(), 2u) << "no events while frozen";

  // Window messages: the control's own handler and the stock events.
  ASSERT_EQ(site_.activate(), S_OK);
  // SendMessageA returns after the message has been handled, so the log's order is the order of
  // these three lines.
  SendMessageA(site_.control_window(), WM_KEYDOWN, 'A', 0);
  SendMessageA(site_.control_window(), WM_CHAR, 'a', 0);
  SendMessageA(site_.control_window(), WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(site_.events().ids(),
            (std::vector<DISPID>{kSnappedEvent, kSnappedEvent, kKeyEvent, DISPID_KEYPRESS, DISPID_CLICK}));
  EXPECT_EQ(site_.events().events()[2].arguments[0].lVal, 'A');
  EXPECT_EQ(site_.events().events()[3].arguments[0].iVal, 'a');
}

// KeyPress carries a character of the 16-bit range as itself; a code point beyond it would be
// cut to another key, so it fires no KeyPress.
TEST_F(ControlTest, KeyPressCarriesWholeCharactersOnly) {
  ASSERT_EQ(site_.activate(), S_OK);
  struct Case {
    WPARAM character;
    bool fired;
  };
  // The refused values are chosen by what cutting to 16 bits would leave: 0x1000D would turn into
  // 0x0D, the Enter key, and 0x10159 into 0x0159, which is a valid case above.
  const Case cases[] = {
      {'a', true},      {0x00FC, true},   {0x0159, true},   {0x20AC, true},   {0xFB01, true},
      {0x1F600, false}, {0x1000D, false}, {0x10000, false}, {0x10159, false},
  };
  for (const Case& c : cases) {
    site_.events().clear();
    SendMessageA(site_.control_window(), WM_CHAR, c.character, 1);
    const auto& events = site_.events().events();
    if (!c.fired) {
      EXPECT_TRUE(events.empty()) << std::hex << c.character;
      continue;
    }
    ASSERT_EQ(events.size(), 1u) << std::hex << c.character;
    EXPECT_EQ(events[0].id, DISPID_KEYPRESS);
    // The event's argument is a signed short, so characters from 0x8000 up arrive negative: 0xFB01
    // reads as -1279. The cast brings the original value back.
    EXPECT_EQ(static_cast<USHORT>(events[0].arguments[0].iVal), c.character) << std::hex << c.character;
  }
}

TEST_F(ControlTest, TheErrorEventCarriesTheCodeAndIsShownUnlessTheContainerCancels) {
  site_.call("RaiseNotFound");
  ASSERT_EQ(site_.events().ids(), (std::vector<DISPID>{DISPID_ERROREVENT}));
  const auto& arguments = site_.events().events()[0].arguments;
  // The stock error event's arguments are number, description, code, source, help file, help
  // context and the by-reference cancel flag. The recorder lists them in that order.
  ASSERT_EQ(arguments.size(), 7u);
  EXPECT_EQ(arguments[0].iVal, 0x44);
  EXPECT_EQ(std::u16string(arguments[1].bstrVal), u"Fotrix Hardware Not Found");
  EXPECT_EQ(arguments[2].scode, static_cast<SCODE>(0x800A0044u));
  EXPECT_EQ(std::u16string(arguments[3].bstrVal), u"Probe.ProbeCtrl.1");
  EXPECT_EQ(observed_.displayed_errors, 1);
  EXPECT_EQ(observed_.displayed_text, "Fotrix Hardware Not Found");

  // From here the recorder sets the cancel flag to true. The second error still fires its event,
  // but the display count stays at one.
  site_.events().answer_boolean_ref(true);  // the container cancels the display
  site_.call("RaiseNotFound");
  EXPECT_EQ(observed_.displayed_errors, 1);
}

TEST_F(ControlTest, RaisedErrorsReachTheCallerAndTheValueStays) {
  EXPECT_EQ(site_.put("Tint", 20), S_OK);
  // The call itself returns the general DISP_E_EXCEPTION; the control's own code and text come
  // back beside it.
  EXPECT_EQ(site_.put("Tint", 99), DISP_E_EXCEPTION);
  EXPECT_EQ(site_.dispatch().last_scode(), CTL_E_INVALIDPROPERTYVALUE);
  EXPECT_EQ(site_.dispatch().last_error(), "Tint out of range");
  EXPECT_EQ(site_.get("tint").as_long(), 20);
}

TEST_F(ControlTest, AmbientPropertiesComeFromTheSite) {
  EXPECT_TRUE(site_.call("UserMode").as_bool());
  // Changing an ambient property also notifies the control, hence the count of one. The control's
  // next question gets the new value.
  site_.set_ambient(DISPID_AMBIENT_USERMODE, Value(false));
  EXPECT_EQ(observed_.ambient_changes, 1);
  EXPECT_FALSE(site_.call("UserMode").as_bool());
  EXPECT_FALSE(control_->AmbientUIDead());
  site_.set_ambient(DISPID_AMBIENT_UIDEAD, Value(true));
  EXPECT_TRUE(control_->AmbientUIDead());
}

TEST_F(ControlTest, ModalDialogsDisableTheContainerMeanwhile) {
  ASSERT_EQ(site_.activate(), S_OK);
  site_.call("Modal");
  EXPECT_TRUE(control_->modeless_seen_);
  EXPECT_EQ(site_.record().modeless_disable_calls, 1);
  EXPECT_EQ(site_.record().modeless_disabled, 0) << "enabled again afterwards";
}

TEST_F(ControlTest, PropertiesRoundTripThroughTheSiteAndTheModifiedFlagFollows) {
  ASSERT_EQ(site_.init_new(), S_OK);
  site_.put("Tint", -7);
  site_.put("SaveFileName", "Holiday");
  ComRef<IPersistStreamInit> persist;
  site_.control()->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(persist.put()));
  // S_OK means modified and S_FALSE unmodified. Both are success codes, so they have to be
  // compared exactly.
  EXPECT_EQ(persist->IsDirty(), S_OK);
  ComRef<IStream> stream;
  CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
  ASSERT_EQ(site_.save(stream.get()), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);

  auto bag = ComRef<PropertyBag>::adopt(PropertyBag::Create());
  ASSERT_EQ(site_.save(bag.get()), S_OK);
  EXPECT_EQ(Value::adopt(bag->value("SaveFileName")).as_string(), "Holiday");
  SIZEL extent = control_->GetExtent();
  EXPECT_EQ(Value::adopt(bag->value("_ExtentX")).as_long(), extent.cx);

  // Going back to the defaults first makes sure that the -7 read below came out of the stream and
  // was not left over.
  ASSERT_EQ(site_.init_new(), S_OK);
  EXPECT_EQ(site_.get("Tint").as_long(), 0) << "a new control has the defaults";
  LARGE_INTEGER start{};
  // Saving left the stream's position at the end, so it goes back to the start before loading.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(site_.load(stream.get()), S_OK);
  EXPECT_EQ(site_.get("Tint").as_long(), -7);
  EXPECT_EQ(site_.get("SaveFileName").as_string(), "Holiday");

  site_.put("Tint", 3);
  ASSERT_EQ(site_.load(bag.get()), S_OK);
  EXPECT_EQ(site_.get("Tint").as_long(), -7);

  // A damaged stream changes nothing.
  ComRef<IStream> damaged;
  CreateStreamOnHGlobal(nullptr, TRUE, damaged.put());
  // Eight bytes are written, which leaves out the literal's closing zero. The failed load must
  // keep the -7 read from the bag.
  const char junk[] = "NCP1\xff\xff\xff\x7f";
  ULONG written = 0;
  damaged->Write(junk, 8, &written);
  damaged->Seek(start, STREAM_SEEK_SET, nullptr);
  EXPECT_TRUE(FAILED(site_.load(damaged.get())));
  EXPECT_EQ(site_.get("Tint").as_long(), -7);
}

TEST_F(ControlTest, DrawsThroughItsViewAndRendersItsDelayedFormats) {
  SIZEL extent{};
  ComRef<IViewObject2> view;
  site_.control()->QueryInterface(IID_IViewObject2, reinterpret_cast<void**>(view.put()));
  ASSERT_EQ(view->GetExtent(DVASPECT_CONTENT, -1, nullptr, &extent), S_OK);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(extent.cx, MulDiv(160, 2540, GetDeviceCaps(screen, LOGPIXELSX)));
  EXPECT_EQ(extent.cy, MulDiv(120, 2540, GetDeviceCaps(screen, LOGPIXELSY)));
  ReleaseDC(nullptr, screen);

  gdi_test::Canvas canvas(8, 8);
  const RECTL bounds{2, 2, 6, 6};
  ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, canvas.dc, &bounds, nullptr, nullptr, 0), S_OK);
  // The canvas gives pixels as 0x00RRGGBB, so red is 0x00FF0000 here, although the COLORREF made
  // by RGB(255, 0, 0) is 0x000000FF. The point (3, 3) lies inside the bounds and (0, 0) outside
  // them.
  EXPECT_EQ(canvas.at(3, 3), 0x00FF0000u);
  EXPECT_EQ(canvas.at(0, 0), 0x00FFFFFFu);

  ComRef<IDataObject> data;
  site_.control()->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(data.put()));
  FORMATETC bitmap{CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  FORMATETC text{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  // Asking whether a format is available renders nothing. The memory is made by the GetData call
  // further down, which reaches OnRenderData.
  EXPECT_EQ(data->QueryGetData(&bitmap), S_OK);
  EXPECT_EQ(data->QueryGetData(&text), DV_E_FORMATETC);
  STGMEDIUM medium{};
  ASSERT_EQ(data->GetData(&bitmap, &medium), S_OK);
  EXPECT_EQ(medium.tymed, TYMED_HGLOBAL);
  ReleaseStgMedium(&medium);
}

TEST_F(ControlTest, TheContainersReleaseDestroysTheControl) {
  ASSERT_EQ(site_.activate(), S_OK);
  // The site gives up the last reference here, so `control_` must not be used afterwards; the flag
  // is read from the fixture's own Observed.
  site_.close();
  EXPECT_TRUE(observed_.destroyed);
}

}  // namespace
