// Property pages bound to an object's properties by name: opening loads the controls from the
// properties, a change marks the page dirty for its frame, Apply writes only what the user
// changed, and a value that fails its check is refused with the standard message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norv/com_ref.h"
#include "norv/desktop_test.h"
#include "olecontrol/property_page.h"

namespace {

using namespace norv::olecontrol;

// The object the page edits: every assignment is recorded.
class Settings final : public CCmdTarget {
 public:
  SHORT GetPort() { return port; }
  // Each setter stores the value and then notes the property's name in puts; the getters note
  // nothing. A test can therefore see which properties a page wrote, and in what order.
  void SetPort(SHORT v) { port = v, puts.push_back("LPTPort"); }
  BOOL GetCamera() { return camera; }
  void SetCamera(BOOL v) { camera = v, puts.push_back("CameraSource"); }
  SHORT GetMode() { return mode; }
  void SetMode(SHORT v) { mode = v, puts.push_back("SnapMode"); }
  BSTR GetType() { return bstr_from_utf8(type); }
  void SetType(LPCSTR v) { type = v, puts.push_back("SaveFileType"); }
  BSTR GetName() { return bstr_from_utf8(name); }
  void SetName(LPCSTR v) { name = v, puts.push_back("SaveFileName"); }

  const DispatchMap* GetDispatchMap() const override {
    // The names here are what ties the page to the object, and they must match the names in
    // AcquirePage::DoDataExchange. The map is static, so one copy serves every Settings object.
    static const DispatchMap map{{
        disp_property<&Settings::GetPort, &Settings::SetPort>({"LPTPort"}, 12, VT_I2),
        disp_property<&Settings::GetCamera, &Settings::SetCamera>({"CameraSource"}, 13, VT_BOOL),
        disp_property<&Settings::GetMode, &Settings::SetMode>({"SnapMode"}, 11, VT_I2),
        disp_property<&Settings::GetType, &Settings::SetType>({"SaveFileType"}, 3, VT_BSTR),
        disp_property<&Settings::GetName, &Settings::SetName>({"SaveFileName"}, 1, VT_BSTR),
    }};
    return &map;
  }

  // These starting values differ from the page's own initial ones, such as 2 against 0 for the
  // port, so a control that was not loaded from its property is noticed.
  SHORT port = 2;
  BOOL camera = TRUE;
  SHORT mode = 1;
  std::string type = "PNG";
  std::string name = "Holiday";
  std::vector<std::string> puts;
};

class AcquirePage final : public COlePropertyPage {
 public:
  AcquirePage() : COlePropertyPage(100, 6) {}
  BOOL OnInitDialog() override {
    // The lists are filled before the base class runs, because an index or a text can only be
    // selected once its entry exists. Mode 1 then selects "Still".
    for (const char* item : {"Moving", "Still", "High Quality", "Highest Quality"})
      SendDlgItemMessageA(m_hWnd, 225, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    for (const char* item : {"BMP", "JPG", "PNG"})
      SendDlgItemMessageA(m_hWnd, 201, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    return COlePropertyPage::OnInitDialog();
  }
  void DoDataExchange(CDataExchange* dx) override {
    // For each control the property step stands before the control step. On loading, the first
    // brings the property into the member and the second shows the member in the control; swapped,
    // the control would show the old member.
    DDP_Text(dx, 228, port_, "LPTPort");
    DDX_Text(dx, 228, port_);
    // Checks the member that the line above has just read from the control, so it has to follow it
    // directly. Both limits are allowed values.
    DDV_MinMaxInt(dx, port_, -1, 1000);
    DDP_Check(dx, 227, camera_, "CameraSource");
    DDX_Check(dx, 227, camera_);
    DDP_CBIndex(dx, 225, mode_, "SnapMode");
    DDX_CBIndex(dx, 225, mode_);
    DDP_CBString(dx, 201, type_, "SaveFileType");
    DDX_CBString(dx, 201, type_);
    DDP_Text(dx, 206, name_, "SaveFileName");
    DDX_Text(dx, 206, name_);
  }

 private:
  int port_ = 0;
  int camera_ = 0;
  // -1 is the combo box's index for no selection.
  int mode_ = -1;
  CString type_;
  CString name_;
};

// The frame's side: what the page reported.
class StatusLog final : public IPropertyPageSite {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // Hands out this object for the two interfaces it has; for others it sets the result to null
    // and reports E_NOINTERFACE.
    if (riid != IID_IUnknown && riid != IID_IPropertyPageSite) return *ppv = nullptr, E_NOINTERFACE;
    *ppv = static_cast<IPropertyPageSite*>(this);
    return S_OK;
  }
  // The counts are constants because the object is a member of the fixture and never deletes
  // itself. The page must have let go of it before the fixture's members are destroyed.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT OnStatusChange(DWORD flags) override { return changes.push_back(flags), S_OK; }
  HRESULT GetLocaleID(LCID* locale) override { return *locale = 0, S_OK; }
  HRESULT GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
  HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }
  std::vector<DWORD> changes;
};

std::string item_text(HWND dialog, int id) {
  char text[256] = {};
  GetDlgItemTextA(dialog, id, text, sizeof(text));
  return text;
}

class PropertyPageTest : public ::testing::Test {
 protected:
  PropertyPageTest() {
    parent_ = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
    settings_ = new Settings;
    auto* page = new AcquirePage;
    // The query gives page_ a reference of its own; the release after it drops the one from
    // construction, leaving page_ as the fixture's sole hold on the page.
    page->ExternalQueryInterface(IID_IPropertyPage, reinterpret_cast<void**>(page_.put()));
    page->ExternalRelease();
    page_->SetPageSite(&log_);
    // FALSE asks for the interface without an added reference, so there is nothing to release for
    // it here. The fixture keeps the reference from construction until its destructor.
    IUnknown* object = settings_->GetIDispatch(FALSE);
    // The object is set before activation, since activating the page is what fills its controls
    // from the properties.
    page_->SetObjects(1, &object);
    const RECT area{0, 0, 380, 180};
    EXPECT_EQ(page_->Activate(parent_, &area, TRUE), S_OK);
    // The parent was created empty, so its first child is the page's window.
    page_window_ = GetWindow(parent_, GW_CHILD);
  }
  ~PropertyPageTest() override {
    // Undoes the setup in reverse: the page leaves the screen, then drops the object and the site,
    // and is released before the settings object and the parent window go away.
    page_->Deactivate();
    page_->SetObjects(0, nullptr);
    page_->SetPageSite(nullptr);
    page_ = {};
    settings_->ExternalRelease();
    DestroyWindow(parent_);
    // A test may have installed an answer that refers to its own locals; it must not stay behind
    // for the next test.
    norv::desktop::set_message_box_answer({});
  }

  HWND parent_;
  Settings* settings_;
  StatusLog log_;
  norv::ComRef<IPropertyPage> page_;
  HWND page_window_ = nullptr;
};

TEST_F(PropertyPageTest, OpeningLoadsEveryBoundControlFromItsProperty) {
  ASSERT_NE(page_window_, nullptr);
  EXPECT_EQ(item_text(page_window_, 228), "2");
  EXPECT_EQ(IsDlgButtonChecked(page_window_, 227), 1u);
  EXPECT_EQ(SendDlgItemMessageA(page_window_, 225, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(item_text(page_window_, 201), "PNG");
  EXPECT_EQ(item_text(page_window_, 206), "Holiday");
  // Filling an edit control can raise the same change notification as typing, so the page has to
  // tell its own loading apart from the user's edits.
  EXPECT_EQ(page_->IsPageDirty(), S_FALSE) << "loading is no change";
  PROPPAGEINFO info{};
  ASSERT_EQ(page_->GetPageInfo(&info), S_OK);
  EXPECT_EQ(std::u16string(info.pszTitle), u"Acquire");
  EXPECT_GT(info.size.cx, 0);
  // The title was allocated for the caller and is freed here.
  CoTaskMemFree(info.pszTitle);
}

TEST_F(PropertyPageTest, ApplyWritesOnlyWhatTheUserChanged) {
  SetDlgItemTextA(page_window_, 228, "0");
  // Repeats the edit control's change notification to the page, which is how the page learns which
  // control was touched.
  SendMessageA(page_window_, WM_COMMAND, MAKELONG(228, EN_CHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page_window_, 228)));
  EXPECT_EQ(page_->IsPageDirty(), S_OK);
  ASSERT_FALSE(log_.changes.empty());
  EXPECT_EQ(log_.changes.back(), PROPPAGESTATUS_DIRTY);
  ASSERT_EQ(page_->Apply(), S_OK);
  EXPECT_EQ(settings_->port, 0);
  // Five properties are bound, yet just the touched one may be written; the other four setters
  // must not have run.
  EXPECT_EQ(settings_->puts, (std::vector<std::string>{"LPTPort"}));
  EXPECT_EQ(page_->IsPageDirty(), S_FALSE);
  EXPECT_EQ(log_.changes.back(), PROPPAGESTATUS_CLEAN);
}

TEST_F(PropertyPageTest, AValueOutsideItsRangeIsRefusedAndNothingIsWritten) {
  struct Case {
    const char* port;
    HRESULT result;
  };
  // The values on both sides of each limit: -2 and 1001 lie just outside, -1 and 1000 are the
  // limits themselves.
  const Case cases[] = {{"-2", E_FAIL}, {"1001", E_FAIL}, {"-1", S_OK}, {"1000", S_OK}};
  for (const auto& c : cases) {
    std::vector<std::string> messages;
    // Installed anew in each round, because the callback refers to the message list of that round.
    norv::desktop::set_message_box_answer([&](const std::string& text, const std::string&, UINT) {
      messages.push_back(text);
      return IDOK;
    });
    // Clears the names from earlier rounds, so an empty list after a refusal means that this Apply
    // wrote nothing.
    settings_->puts.clear();
    SetDlgItemTextA(page_window_, 228, c.port);
    SendMessageA(page_window_, WM_COMMAND, MAKELONG(228, EN_CHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page_window_, 228)));
    EXPECT_EQ(page_->Apply(), c.result) << c.port;
    if (FAILED(c.result)) {
      EXPECT_TRUE(settings_->puts.empty()) << c.port;
      ASSERT_EQ(messages.size(), 1u) << c.port;
      EXPECT_EQ(messages[0], "Please enter an integer between -1 and 1000.");
      // A refused value leaves the page dirty, so the user can correct it and apply again, as the
      // next round does.
      EXPECT_EQ(page_->IsPageDirty(), S_OK) << "the change still waits";
    } else {
      EXPECT_EQ(settings_->port, std::stoi(c.port));
      EXPECT_TRUE(messages.empty());
    }
  }
}

}  // namespace
