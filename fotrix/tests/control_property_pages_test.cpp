// The control's four property pages over the control itself: their registration, what each
// page loads from the properties, what Apply writes and refuses, and the Adjust page's handlers.
#include <string>
#include <vector>

#include "control_host.h"
#include "fotrix/fotrix_ids.h"
#include "norv/com_ref.h"
#include "olecontrol/cmd_target.h"
#include "olecontrol/dispatch_map.h"
#include "win/guid.h"
#include "win/olectl.h"

namespace fotrix::test {
namespace {

std::string Text(HWND page, int id) {
  char text[256] = {};
  GetDlgItemTextA(page, id, text, sizeof text);
  return text;
}

// Types into an edit as a user does: the text and its change notification.
void Type(HWND page, int id, const char* text) { SetDlgItemTextA(page, id, text); }

void Choose(HWND page, int id, int item) {
  SendDlgItemMessageA(page, id, CB_SETCURSEL, WPARAM(item), 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

LRESULT Selected(HWND page, int id) { return SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0); }

class PropertyPages : public ControlHost {
 protected:
  void SetUp() override {
    ControlHost::SetUp();
    Create();
    parent_ = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 500, 300, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    Close();
    DestroyWindow(parent_);
    ControlHost::TearDown();
  }
  // Opens page `clsid` on the control; its window.
  HWND Open(REFCLSID clsid) {
    Close();
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, reinterpret_cast<void**>(page_.put())), S_OK);
    if (!page_) return nullptr;
    IUnknown* control = site_.control();
    EXPECT_EQ(page_->SetObjects(1, &control), S_OK);
    const RECT area{0, 0, 480, 280};
    EXPECT_EQ(page_->Activate(parent_, &area, TRUE), S_OK);
    return GetWindow(parent_, GW_CHILD);
  }
  void Close() {
    if (!page_) return;
    page_->Deactivate();
    page_->SetObjects(0, nullptr);
    page_ = {};
  }
  HRESULT Apply() {
    messages_.clear();
    boxes_.clear();
    const HRESULT result = page_->Apply();
    for (const auto& box : boxes_) messages_.push_back(box.text);
    return result;
  }

  HWND parent_ = nullptr;
  norv::ComRef<IPropertyPage> page_;
  std::vector<std::string> messages_;
};

TEST_F(PropertyPages, TheControlNamesItsFourPagesInOrderAndEachIsRegistered) {
  norv::ComRef<ISpecifyPropertyPages> pages;
  ASSERT_EQ(site_.control()->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(pages.put())), S_OK);
  CAUUID ids{};
  ASSERT_EQ(pages->GetPages(&ids), S_OK);
  ASSERT_EQ(ids.cElems, 4u);
  const CLSID expected[] = {CLSID_FotrixPropPage, CLSID_AdjustPpg, CLSID_SaveOptsPpg, CLSID_FotrixMiscPpg};
  for (ULONG i = 0; i < 4; ++i) EXPECT_TRUE(ids.pElems[i] == expected[i]) << i;
  CoTaskMemFree(ids.pElems);
  EXPECT_TRUE(CLSID_FotrixPropPage == IID_IFotrixCtrlPrivate);

  const struct {
    CLSID clsid;
    const char* prog_id;
    const char* name;
    const char16_t* caption;
  } pages_registered[] = {
      {CLSID_FotrixPropPage, "Fotrix.FotrixPropPage.1", "Fotrix Property Page", u"Acquire"},
      {CLSID_AdjustPpg, "FOTRIX.CAdjustPpg", "Fotrix Adjust Property Page", u"Adjust"},
      {CLSID_SaveOptsPpg, "FOTRIX.CSaveOptsPpg", "Fotrix Save Property Page", u"Save"},
      {CLSID_FotrixMiscPpg, "Fotrix.CFotrixMiscPpg", "Fotrix Miscellaneous Property Page", u"Misc"},
  };
  for (const auto& p : pages_registered) {
    SCOPED_TRACE(p.prog_id);
    // A page is registered by its class alone, under its registration name.
    char text[128] = {};
    LONG size = sizeof text;
    ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ("CLSID\\" + norv::guid_to_string(p.clsid)).c_str(), text, &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(text, p.name);
    Open(p.clsid);
    PROPPAGEINFO info{};
    ASSERT_EQ(page_->GetPageInfo(&info), S_OK);
    EXPECT_EQ(std::u16string(info.pszTitle), p.caption);
    CoTaskMemFree(info.pszTitle);
  }
}

TEST_F(PropertyPages, TheAcquirePageLoadsItsControlsAndChecksThePort) {
  ASSERT_EQ(site_.put("LPTPort", Value(SHORT(2))), S_OK);
  HWND page = Open(CLSID_FotrixPropPage);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Text(page, 228), std::to_string(site_.get("LPTPort").as_long()));
  EXPECT_EQ(Selected(page, 225), site_.get("SnapMode").as_long());
  EXPECT_EQ(IsDlgButtonChecked(page, 226), site_.get("ColorSource").as_bool() ? 1u : 0u);
  EXPECT_EQ(SendDlgItemMessageA(page, 230, CB_GETCOUNT, 0, 0), 3);
  struct Case {
    const char* port;
    bool taken;
  };
  const Case cases[] = {{"-2", false}, {"1001", false}, {"-1", true}, {"0", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    Type(page, 228, c.port);
    const HRESULT result = Apply();
    if (c.taken) {
      EXPECT_EQ(result, S_OK);
      EXPECT_TRUE(messages_.empty());
      EXPECT_EQ(site_.get("LPTPort").as_long(), std::stol(c.port));
    } else {
      EXPECT_EQ(result, E_FAIL);
      EXPECT_EQ(messages_, std::vector<std::string>{"Please enter an integer between -1 and 1000."});
    }
  }
}

TEST_F(PropertyPages, TheMiscPageRefusesADelayOfZero) {
  HWND page = Open(CLSID_FotrixMiscPpg);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(SendDlgItemMessageA(page, 279, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(Selected(page, 279), site_.get("ProcessFilter").as_long());
  const struct {
    int id;
    const char* text;
    const char* property;
    const char* message;  // null: taken
  } cases[] = {{281, "0", "DelaySnapTime", "Please enter an integer between 1 and 32000."},
               {281, "1", "DelaySnapTime", nullptr},
               {280, "0", "AutoSnapTime", nullptr},
               {280, "32001", "AutoSnapTime", "Please enter an integer between 0 and 32000."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " " + c.text);
    Type(page, c.id, c.text);
    const HRESULT result = Apply();
    if (c.message == nullptr) {
      EXPECT_EQ(result, S_OK);
      EXPECT_EQ(site_.get(c.property).as_long(), std::stol(c.text));
    } else {
      EXPECT_EQ(result, E_FAIL);
      EXPECT_EQ(messages_, std::vector<std::string>{c.message});
      Type(page, c.id, "5");
      ASSERT_EQ(Apply(), S_OK);
    }
  }
}

TEST_F(PropertyPages, TheSavePageBindsTheTypeByItsText) {
  ASSERT_EQ(site_.put("SaveFileType", Value("PNG")), S_OK);
  HWND page = Open(CLSID_SaveOptsPpg);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Text(page, 201), "PNG");
  EXPECT_EQ(Text(page, 203), std::to_string(site_.get("SaveFileCompression").as_long()));
  Choose(page, 201, 1);
  Type(page, 203, "101");
  EXPECT_EQ(Apply(), E_FAIL);
  Type(page, 203, "40");
  ASSERT_EQ(Apply(), S_OK);
  EXPECT_EQ(site_.get("SaveFileType").as_string(), "JPG");
  EXPECT_EQ(site_.get("SaveFileCompression").as_long(), 40);
}

TEST_F(PropertyPages, TheAdjustPageEditsOneColourValueAtATime) {
  ASSERT_EQ(site_.put("Gamma", Value(SHORT(7))), S_OK);
  ASSERT_EQ(site_.put("Saturation", Value(SHORT(-3))), S_OK);
  HWND page = Open(CLSID_AdjustPpg);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page_->IsPageDirty(), S_FALSE) << "opening is no change";
  EXPECT_EQ(Selected(page, 210), 0);
  EXPECT_EQ(Text(page, 220), std::to_string(site_.get("Tint").as_long()));
  const struct {
    int item;
    const char* property;
    int hidden;
  } choices[] = {{4, "Gamma", 215}, {1, "Saturation", 212}};
  for (const auto& c : choices) {
    SCOPED_TRACE(c.property);
    Choose(page, 210, c.item);
    EXPECT_EQ(Text(page, 220), std::to_string(site_.get(c.property).as_long()));
    Type(page, 220, "75");
    EXPECT_EQ(Text(page, c.hidden), "50");
    ASSERT_EQ(Apply(), S_OK);
    EXPECT_EQ(site_.get(c.property).as_long(), 50);
  }
  Choose(page, 210, 6);
  Type(page, 220, "-80");
  EXPECT_EQ(Text(page, 217), "-50");
  ASSERT_EQ(Apply(), S_OK);
  EXPECT_EQ(site_.get("Red").as_long(), -50);
}

// An object of one property: the control itself takes only the depths the list has.
class DepthOnly final : public CCmdTarget {
 public:
  SHORT GetDepth() { return depth; }
  void SetDepth(SHORT value) { depth = value; }
  const norv::olecontrol::DispatchMap* GetDispatchMap() const override {
    static const norv::olecontrol::DispatchMap map{
        {norv::olecontrol::disp_property<&DepthOnly::GetDepth, &DepthOnly::SetDepth>({"ImageBitDepth"}, 1, VT_I2)}};
    return &map;
  }
  SHORT depth = 1;
};

TEST_F(PropertyPages, ABitDepthOutsideTheListSelectsNoItem) {
  auto* object = new DepthOnly;
  ASSERT_EQ(CoCreateInstance(CLSID_AdjustPpg, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                             reinterpret_cast<void**>(page_.put())),
            S_OK);
  IUnknown* unknown = object->GetIDispatch(FALSE);
  ASSERT_EQ(page_->SetObjects(1, &unknown), S_OK);
  const RECT area{0, 0, 480, 280};
  ASSERT_EQ(page_->Activate(parent_, &area, TRUE), S_OK);
  HWND page = GetWindow(parent_, GW_CHILD);
  EXPECT_EQ(Text(page, 207), "1");
  EXPECT_EQ(Selected(page, 202), -1);
  Close();
  object->ExternalRelease();
}

TEST_F(PropertyPages, TheAdjustPageKeepsTheAspectAndTheColourCount) {
  ASSERT_EQ(site_.put("ImageAspectCorrect", Value(true)), S_OK);
  ASSERT_EQ(site_.put("ImageBitDepth", Value(SHORT(8))), S_OK);
  HWND page = Open(CLSID_AdjustPpg);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Selected(page, 202), 1);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 208)));
  const struct {
    int left, other;
    const char* typed;
    const char* follows;
  } sizes[] = {{205, 204, "600", "800"}, {204, 205, "1000", "750"}};
  for (const auto& s : sizes) {
    SetFocus(GetDlgItem(page, s.left));
    Type(page, s.left, s.typed);
    SetFocus(GetDlgItem(page, 222));
    EXPECT_EQ(Text(page, s.other), s.follows) << s.typed;
  }
  const struct {
    int item;
    const char* depth;
    bool palette;
  } colours[] = {{0, "4", false}, {1, "8", true}, {2, "16", false}, {3, "24", false}};
  for (const auto& c : colours) {
    Choose(page, 202, c.item);
    EXPECT_EQ(Text(page, 207), c.depth);
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, 208)) != FALSE, c.palette) << c.depth;
  }
  // The hidden depth edit selects the list's item for the depths it has, and nothing else.
  Type(page, 207, "8");
  EXPECT_EQ(Selected(page, 202), 1);
  Type(page, 207, "12");
  EXPECT_EQ(Selected(page, 202), 1);
  Type(page, 207, "16");
  ASSERT_EQ(Apply(), S_OK);
  EXPECT_EQ(site_.get("ImageBitDepth").as_long(), 16);
  EXPECT_EQ(site_.get("ImageWidth").as_long(), 1000);
  EXPECT_EQ(site_.get("ImageHeight").as_long(), 750);
}

}  // namespace
}  // namespace fotrix::test
