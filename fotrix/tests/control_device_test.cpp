// The capture control over a device: the stand-in device served under the NTSC class (which the
// machine's "Default" stands for when it names no format) records what the control asks of it,
// and its sink carries notifications back to the container.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "control_host.h"
#include "fixtures/fake_device.h"
#include "fotrix/fotrix_errors.h"
#include "norv/com_ref.h"
#include "win/guid.h"
#include "olecontrol/dispatch_error.h"
#include "olecontrol/property_bag.h"
#include "pixvert/ids.h"
#include "pixvert/image.h"
#include "server/ctrl_private.h"

namespace fotrix::test {
namespace {

using norv::ComRef;

void RegisterFakeDevice() {
  static bool registered = false;
  if (registered) return;
  // Set before the writes, so a failed registration is reported once and not tried again by later
  // tests. The assertion below leaves this function only, not the test that called it.
  registered = true;
  for (const CLSID& clsid : {CLSID_FotrixDeviceNTSC, CLSID_FakeDeviceProbe}) {
    const std::string key = "CLSID\\" + norv::guid_to_string(clsid) + "\\InprocServer32";
    const std::string path = WindowsPath(FOTRIX_FAKE_DEVICE_LIBRARY);
    // `RegSetValueA` writes the default value of the subkey and creates the key if needed; COM
    // looks there for the library to load.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, path.c_str(), 0), ERROR_SUCCESS);
  }
}

class ControlDevice : public ControlHost {
 protected:
  void SetUp() override {
    ControlHost::SetUp();
    RegisterFakeDevice();
  }
  void TearDown() override {
    // The probe's reference goes first, so the test holds nothing of the device while the host is
    // torn down.
    device_ = {};
    ControlHost::TearDown();
  }
  // A control bound to a new stand-in device, whose calls so far are forgotten.
  void CreateBound() {
    Create();
    // The probe is made after the control, and its `Sink()` is the one the control registered: it
    // reaches the control's device and not a separate one.
    ASSERT_EQ(CoCreateInstance(CLSID_FakeDeviceProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IFakeDevice,
                               reinterpret_cast<void**>(device_.put())),
              S_OK);
    device_->ClearCalls();
  }
  // The calls whose names begin with one of `prefixes`.
  std::vector<std::string> CallsOf(std::initializer_list<const char*> prefixes) {
    std::vector<std::string> kept;
    for (const std::string& call : device_->Calls())
      for (const char* prefix : prefixes)
        if (call.rfind(prefix, 0) == 0) kept.push_back(call);
    return kept;
  }

  ComRef<IFakeDevice> device_;
};

TEST_F(ControlDevice, TheDefaultFormatWithoutAMachineValueBindsTheNTSCClassOnce) {
  CreateBound();
  EXPECT_EQ(site_.get("VideoFormat").as_string(), "NTSC");
  ASSERT_NE(device_->Sink(), nullptr);
  // "Default" resolves to the NTSC class that is already bound, so neither spelling may register
  // the sink again or make a second device.
  for (const char* same : {"NTSC", "Default"}) {
    EXPECT_EQ(site_.put("VideoFormat", same), S_OK);
    EXPECT_TRUE(CallsOf({"Advise"}).empty()) << same;
    EXPECT_EQ(device_->Alive(), 1);
  }
}

TEST_F(ControlDevice, TheContainersReleaseDestroysTheControlThoughTheDeviceHoldsItsSink) {
  CreateBound();
  site_.close();
  // Unbound last: stopped, then the sink given back.
  const std::vector<std::string> calls = device_->Calls();
  // Fatal, because the next line steps back two entries from the end.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()), (std::vector<std::string>{"Abort", "Advise null"}));
  EXPECT_EQ(device_->Sink(), nullptr);
  // The control gave back its references: the test holds the last.
  EXPECT_EQ(device_.detach()->Release(), 0u);
}

TEST_F(ControlDevice, OnlyHoldersOfTheSinkReachItsInterfacesAndTheSinkReachesTheControls) {
  CreateBound();
  IFotrixNotify* sink = device_->Sink();
  ASSERT_NE(sink, nullptr);
  // The control itself refuses these interfaces, so a container cannot reach them by asking it;
  // the same request on the sink succeeds.
  for (const IID& iid : {IID_IFotrixNotify, IID_IFotrixProgress, IID_IFotrixCtrlPrivate}) {
    ComRef<IUnknown> from_control;
    EXPECT_EQ(site_.control()->QueryInterface(iid, reinterpret_cast<void**>(from_control.put())), E_NOINTERFACE);
    ComRef<IUnknown> from_sink;
    EXPECT_EQ(sink->QueryInterface(iid, reinterpret_cast<void**>(from_sink.put())), S_OK);
  }
  ComRef<IDispatch> dispatch;
  ASSERT_EQ(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.put())), S_OK);

  // Without the UI frame progress shows nowhere and is still accepted.
  ComRef<IFotrixProgress> progress;
  ASSERT_EQ(sink->QueryInterface(IID_IFotrixProgress, reinterpret_cast<void**>(progress.put())), S_OK);
  ProgressInfo info{1, 2, 0, 1};
  EXPECT_EQ(progress->BeginProgress(), S_OK);
  EXPECT_EQ(progress->UpdateProgress(&info), S_OK);
  EXPECT_EQ(progress->EndProgress(), S_OK);
  EXPECT_EQ(sink->ProgressChanged(2, 5, 10), S_OK);
  ComRef<IFotrixCtrlPrivate> private_call;
  ASSERT_EQ(sink->QueryInterface(IID_IFotrixCtrlPrivate, reinterpret_cast<void**>(private_call.put())), S_OK);
  EXPECT_EQ(private_call->Signal(7), S_OK);
  // Neither the progress calls nor `Signal` may show up as events in the container.
  EXPECT_TRUE(site_.events().ids().empty());
}

TEST_F(ControlDevice, SettersHandTheirValuesToTheDeviceInItsOwnTerms) {
  CreateBound();
  struct Case {
    const char* property;
    LONG value;
    std::vector<std::string> calls;
  };
  // The rows run in order on one control, so later ones depend on earlier ones. `CropLeft` 10
  // reaches the device once and its repetition does not, and `CropBottom` 4 then sends the left
  // edge of 10 along with it. Values 0 and 1 are swapped for `ProcessFilter`, and `Termination` 0
  // turns the device's flag on. `ProcessFilter` 3 and `Tint` 51 are out of range and produce no
  // call. A width of 800 brings its height along: 800 * 3 / 4 = 600.
  const std::vector<Case> cases = {
      {"ProcessFilter", 0, {"SetProcessFilter 1"}},
      {"ProcessFilter", 1, {"SetProcessFilter 0"}},
      {"ProcessFilter", 2, {"SetProcessFilter 2"}},
      {"ProcessFilter", 3, {}},
      {"Termination", 0, {"SetTerminated 1"}},
      {"Termination", 1, {"SetTerminated 0"}},
      {"Termination", 2, {"SetSVideo 1"}},
      {"Tint", 20, {"SetTint 20"}},
      {"Tint", 51, {}},
      {"Sharpness", -50, {"SetSharpness -50"}},
      {"SnapMode", 2, {"SetSnapMode 2"}},
      {"LPTPort", 0, {"SetLptPort 1"}},
      {"LPTPort", 2, {"SetLptPort 2"}},
      {"CropLeft", 0, {}},
      {"CropLeft", 10, {"SetCrop 10 0 0 0"}},
      {"CropLeft", 10, {}},
      {"CropBottom", 4, {"SetCrop 10 0 0 4"}},
      {"ImageWidth", 800, {"SetFinalSize 800x600"}},
  };
  for (const Case& c : cases) {
    device_->ClearCalls();
    // A value out of range also returns `S_OK`, so only the recorded calls show whether it was
    // passed on.
    EXPECT_EQ(site_.put(c.property, c.value), S_OK);
    EXPECT_EQ(CallsOf({"Set"}), c.calls) << c.property << " = " << c.value;
  }
}

TEST_F(ControlDevice, ReadyingAndStoppingFollowTheDevicesAnswers) {
  CreateBound();
  EXPECT_TRUE(site_.call("PrepareToSnap").as_bool());
  EXPECT_TRUE(site_.call("Abort").as_bool());
  device_->Refuse("PrepareToSnap");
  device_->Refuse("Abort");
  EXPECT_FALSE(site_.call("PrepareToSnap").as_bool());
  EXPECT_FALSE(site_.call("Abort").as_bool());
  // A refused call is still recorded, so both rounds appear; the refusal shows only in the
  // returned value.
  EXPECT_EQ(CallsOf({"PrepareToSnap", "Abort"}),
            (std::vector<std::string>{"PrepareToSnap", "Abort", "PrepareToSnap", "Abort"}));
}

TEST_F(ControlDevice, TerminationReadsSVideoWhateverTheTerminationFlagSays) {
  CreateBound();
  struct Case {
    BOOL svideo, terminated;
    LONG reads;
  };
  // S-Video wins and reads 2 whatever the other flag is. Without it, a set flag reads 0 and a
  // cleared one 1, matching the setter, where `Termination` 0 sends "SetTerminated 1".
  for (const Case& c : {Case{TRUE, TRUE, 2}, Case{TRUE, FALSE, 2}, Case{FALSE, TRUE, 0}, Case{FALSE, FALSE, 1}}) {
    device_->SetSVideo(c.svideo, c.terminated);
    EXPECT_EQ(site_.get("Termination").as_long(), c.reads) << c.svideo << c.terminated;
  }
}

TEST_F(ControlDevice, ARefusingDeviceLeavesTheStoredValue) {
  CreateBound();
  site_.put("ProcessFilter", SHORT(2));
  device_->Refuse("SetProcessFilter");
  // The device turns this one down, so the 2 it accepted before must still be read back.
  site_.put("ProcessFilter", SHORT(0));
  EXPECT_EQ(site_.get("ProcessFilter").as_long(), 2);
}

TEST_F(ControlDevice, NotificationsReachTheContainerAsEvents) {
  CreateBound();
  IFotrixNotify* sink = device_->Sink();
  ASSERT_NE(sink, nullptr);
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers.
    HRESULT (*notify)(IFotrixNotify*);
    std::vector<DISPID> ids;
    int argument;  // -1: none
  };
  // The sink is shared by all rows, so their order matters: the second "video lost" changes
  // nothing and fires no event, and "video back" fires again. The video-through argument is
  // inverted: TRUE from the device arrives as false.
  const Case cases[] = {
      {"field snapped", [](IFotrixNotify* s) { return s->FieldSnapped(); }, {1}, -1},
      {"ready", [](IFotrixNotify* s) { return s->ReadyToSnap(); }, {4}, -1},
      {"power on", [](IFotrixNotify* s) { return s->PowerChanged(TRUE); }, {5}, 1},
      {"video through on", [](IFotrixNotify* s) { return s->VideoThruChanged(TRUE); }, {6}, 0},
      {"video through off", [](IFotrixNotify* s) { return s->VideoThruChanged(FALSE); }, {6}, 1},
      {"battery low", [](IFotrixNotify* s) { return s->BatteryLowChanged(TRUE); }, {7}, 1},
      {"video cold", [](IFotrixNotify* s) { return s->VideoHotChanged(FALSE); }, {8}, 0},
      {"video lost", [](IFotrixNotify* s) { return s->VideoAvailChanged(FALSE); }, {9}, 0},
      {"video lost again", [](IFotrixNotify* s) { return s->VideoAvailChanged(FALSE); }, {}, -1},
      {"video back", [](IFotrixNotify* s) { return s->VideoAvailChanged(TRUE); }, {9}, 1},
  };
  for (const Case& c : cases) {
    site_.events().clear();
    EXPECT_EQ(c.notify(sink), S_OK) << c.what;
    // Fatal, so that the first event is read below only when it exists. The row expecting no event
    // has the argument -1 and is skipped before that.
    ASSERT_EQ(site_.events().ids(), c.ids) << c.what;
    if (c.argument < 0) continue;
    const VARIANT& argument = site_.events().events()[0].arguments.at(0);
    // A true `VARIANT_BOOL` is -1, not 1, so the value is compared with `VARIANT_FALSE`.
    EXPECT_EQ(argument.boolVal != VARIANT_FALSE, c.argument == 1) << c.what;
  }
  EXPECT_EQ(sink->QueryNotify(TRUE), E_NOTIMPL);
}

TEST_F(ControlDevice, DeviceErrorsBecomeTheControlsErrorsWithTheirTexts) {
  CreateBound();
  struct Case {
    HRESULT device;
    HRESULT result;
    HRESULT raised;
    const char16_t* text;
  };
  // Two device codes share the hardware error. The last row is a code without a text of its own:
  // the container still gets an error event, as "Unknown Error", but the device is answered with
  // `E_NOTIMPL`.
  const Case cases[] = {
      {FTX_E_BUSY, S_OK, FTX_CTL_E_BUSY, u"Fotrix Busy"},
      {FTX_E_NOTRANSPORT, S_OK, FTX_CTL_E_HARDWARENOTFOUND, u"Fotrix Hardware Not Found"},
      {FTX_E_NOTREADY, S_OK, FTX_CTL_E_HARDWARENOTFOUND, u"Fotrix Hardware Not Found"},
      {FTX_E_INVALIDBUFFER, S_OK, FTX_CTL_E_INVALIDBUFFER, u"Invalid Buffer"},
      {FTX_E_FILEINVALID, S_OK, FTX_CTL_E_FILEINVALID, u"File Invalid"},
      {FTX_E_NOTINITIALIZED, S_OK, FTX_CTL_E_NOTINITIALIZED, u"Not Initialized"},
      {FTX_E_SETTINGSCHANGED, S_OK, FTX_CTL_E_SETTINGSCHANGED, u"Settings Changed While Snapping"},
      {FTX_E_INVALIDPOINTER, S_OK, FTX_CTL_E_INVALIDPOINTER, u"Invalid Pointer"},
      {FTX_E_WRONGTHREAD, E_NOTIMPL, FTX_CTL_E_UNKNOWN, u"Unknown Error"},
  };
  for (const Case& c : cases) {
    site_.events().clear();
    boxes_.clear();
    EXPECT_EQ(device_->Sink()->Error(c.device, 0), c.result) << std::hex << c.device;
    ASSERT_EQ(site_.events().ids(), (std::vector<DISPID>{DISPID_ERROREVENT})) << std::hex << c.device;
    const auto& arguments = site_.events().events()[0].arguments;
    EXPECT_EQ(arguments[2].scode, c.raised);
    EXPECT_EQ(std::u16string(arguments[1].bstrVal), c.text);
    // With the UI hidden the only box is the error's own: no set-up dialog follows.
    ASSERT_EQ(boxes_.size(), 1u) << std::hex << c.device;
    EXPECT_EQ(boxes_[0].caption, "Fotrix");
  }
}

TEST_F(ControlDevice, LoadedSettingsReachTheDeviceInTheirOrder) {
  ComRef<PropertyBag> bag = ComRef<PropertyBag>::adopt(PropertyBag::Create());
  Create();
  ASSERT_EQ(site_.save(bag.get()), S_OK);
  site_.close();
  // Without this entry the second control loads settings but no raw frame.
  bag->remove("UnprocessedFotrixData");
  ASSERT_EQ(site_.create(CLSID_Fotrix), S_OK);
  ASSERT_EQ(site_.load(bag.get()), S_OK);
  // `CreateBound` is not used here because it forgets the calls made so far, and those made while
  // binding and loading are what this test compares.
  ASSERT_EQ(CoCreateInstance(CLSID_FakeDeviceProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IFakeDevice,
                             reinterpret_cast<void**>(device_.put())),
            S_OK);
  std::vector<std::string> names;
  // Keeps only the name, so the sequence is compared without the values: "SetTint 0" would become
  // "SetTint".
  for (const std::string& call : CallsOf({"Set"})) names.push_back(call.substr(0, call.find(' ')));
  const std::vector<std::string> expected = {
      "SetPreviewBuffer",  // the binding's buffer
      "SetSnapMode", "SetLptPort", "SetCameraSource", "SetColorSource", "SetNegative", "SetTerminated",
      "SetTint", "SetSaturation", "SetBrightness", "SetContrast", "SetGamma", "SetSharpness", "SetRed",
      "SetGreen", "SetBlue", "SetFinalSize", "SetFinalSize", "SetCrop",
      "SetPreviewBuffer",  // the stored preview type is colour, the binding's buffer grey
      "SetProcessFilter",
  };
  // Without a raw frame in the bag the device's frame is cleared.
  std::vector<std::string> without_raw = names;
  // The raw data call is taken out of the sequence and checked on its own, so its position is not
  // fixed by this test.
  std::erase(without_raw, "SetRawData");
  EXPECT_EQ(without_raw, expected);
  EXPECT_EQ(CallsOf({"SetRawData"}), (std::vector<std::string>{"SetRawData null"}));
}

// A property bag holding a raw frame of `size` bytes (its first field says so).
ComRef<PropertyBag> BagWithRawFrame(std::uint32_t size) {
  ComRef<PropertyBag> bag = ComRef<PropertyBag>::adopt(PropertyBag::Create());
  SAFEARRAY* frame = SafeArrayCreateVector(VT_UI1, 0, size);
  // Copies four bytes into the array, so `size` must be at least 4.
  std::memcpy(frame->pvData, &size, sizeof size);
  VARIANT blob{};
  blob.vt = VT_ARRAY | VT_UI1;
  blob.parray = frame;
  bag->set("UnprocessedFotrixData", blob);
  // This frees the array as well, so `frame` must not be used afterwards.
  VariantClear(&blob);
  return bag;
}

TEST_F(ControlDevice, ALoadedRawFrameIsPresentOnlyWhenTheDeviceTookIt) {
  struct Case {
    bool refused;
    bool present;
  };
  // Each round uses a new control and device, so the refusal set up in the second cannot affect
  // the first.
  for (const Case& c : {Case{false, true}, Case{true, false}}) {
    CreateBound();
    if (c.refused) device_->Refuse("SetRawData");
    ComRef<PropertyBag> bag = BagWithRawFrame(36);
    ASSERT_EQ(site_.load(bag.get()), S_OK);
    // The device is offered the 36 bytes in both rounds, as a refused call is recorded too.
    EXPECT_EQ(CallsOf({"SetRawData"}).front(), "SetRawData 36");
    const LONG token = site_.get("UnprocessedFotrixData").as_long();
    EXPECT_EQ(token != 0, c.present) << c.refused;
    if (token != 0) {
      // The first call gives the token up; the second must fail because the token is no longer
      // known.
      EXPECT_TRUE(site_.call("FreeUnprocessedFotrixData", {Value(token)}).as_bool());
      EXPECT_FALSE(site_.call("FreeUnprocessedFotrixData", {Value(token)}).as_bool());
    }
    device_ = {};
    site_.close();
  }
}

TEST_F(ControlDevice, ScriptsHandBackOnlyTokensTheControlGaveOut) {
  CreateBound();
  ComRef<PropertyBag> bag = BagWithRawFrame(36);
  ASSERT_EQ(site_.load(bag.get()), S_OK);
  const LONG token = site_.get("UnprocessedFotrixData").as_long();
  ASSERT_NE(token, 0);
  device_->ClearCalls();
  // A number the control never handed out raises an error and must not reach the device.
  EXPECT_EQ(site_.put("UnprocessedFotrixData", LONG(token + 1000)), DISP_E_EXCEPTION);
  EXPECT_TRUE(CallsOf({"SetRawData"}).empty());
  EXPECT_EQ(site_.put("UnprocessedFotrixData", token), S_OK);
  EXPECT_EQ(CallsOf({"SetRawData"}), (std::vector<std::string>{"SetRawData 40"}));
  // Zero is accepted although it is no token: it clears the device's frame.
  EXPECT_EQ(site_.put("UnprocessedFotrixData", LONG(0)), S_OK);
  EXPECT_EQ(CallsOf({"SetRawData"}).back(), "SetRawData null");
  // Assigning the token did not use it up, so it can still be freed.
  EXPECT_TRUE(site_.call("FreeUnprocessedFotrixData", {Value(token)}).as_bool());
}

// A byte array handed by reference, as a script's buffer.
Value ByteArrayRef(SAFEARRAY** array) {
  VARIANT v{};
  v.vt = VT_ARRAY | VT_UI1 | VT_BYREF;
  v.pparray = array;
  return Value::adopt(v);
}

TEST_F(ControlDevice, ProcessLineWritesOnlyIntoABufferLargeEnoughForTheLine) {
  CreateBound();
  device_->SetRawAvailable(TRUE);
  struct Case {
    ULONG bytes;
    bool done;
  };
  // A line is 640 pixels of three bytes, 1920 in all. With 1919 the call must fail before the
  // device is asked.
  for (const Case& c : {Case{640 * 3 - 1, false}, Case{640 * 3, true}}) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, c.bytes);
    device_->ClearCalls();
    EXPECT_EQ(site_.call("ProcessLine", {Value(SHORT(5)), ByteArrayRef(&array)}).as_bool(), c.done) << c.bytes;
    EXPECT_EQ(CallsOf({"ProcessLine"}).size(), c.done ? 1u : 0u);
    const auto* bytes = static_cast<const std::uint8_t*>(array->pvData);
    // The last byte is the telling one: 0x5A at index 1919 shows the line was filled to its end,
    // and 0 shows the short buffer was left alone.
    EXPECT_EQ(bytes[c.bytes - 1], c.done ? 0x5A : 0) << c.bytes;
    SafeArrayDestroy(array);
  }
}

}  // namespace
}  // namespace fotrix::test
