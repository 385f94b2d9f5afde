// A control's property page: a child dialog page (its template from the control module's
// resources) whose controls are bound to the control's properties by name with DDP_ functions
// beside the DDX_ and DDV_ ones:
//
//   void DoDataExchange(CDataExchange* dx) override {
//     DDP_Text(dx, 228, port_, "LPTPort");
//     DDX_Text(dx, 228, port_);
//     DDV_MinMaxInt(dx, port_, -1, 1000);
//   }
//
// Opening the page loads each bound member from its property (of the first object) and then the
// controls; Apply reads and checks the controls and writes the properties of the controls the
// user changed to every object. A frame (OleCreatePropertyFrame) shows the pages.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "norv/com_ref.h"
#include "olecontrol/dialog.h"
#include "win/olectl.h"

class COlePropertyPage : public CDialog {
 public:
  // `caption_id`: the string resource of the page's title.
  COlePropertyPage(UINT template_id, UINT caption_id);
  ~COlePropertyPage() override;

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;
  // The page's changes are (or are no longer) waiting for Apply; the frame hears of it.
  void SetModifiedFlag(BOOL modified = TRUE);
  BOOL IsModified() const { return modified_; }
  // The objects the page edits (their dispatch interfaces).
  const std::vector<norv::ComRef<IDispatch>>& GetObjects() const { return objects_; }

  // ---- Used by the DDP_ functions -------------------------------------------------------
  // Loading: the property `name` of the first object coerced to `type` (FALSE when unknown).
  BOOL GetProperty(const std::string& name, VARTYPE type, VARIANT* value);
  // Saving: the write waits until every control has passed its checks; `value` reads the member
  // then (the DDX_ after the DDP_ fills it).
  void QueuePropertyWrite(int control_id, const std::string& name, std::function<VARIANT()> value);
  bool WasControlChanged(int control_id) const { return changed_controls_.count(control_id) != 0; }

 protected:
  void* GetInterfaceHook(REFIID riid) override;

 private:
  class PageInterface;
  friend class PageInterface;
  HRESULT Apply();
  struct PendingWrite {
    std::string name;
    std::function<VARIANT()> value;
  };

  UINT caption_id_;
  std::unique_ptr<PageInterface> interface_;
  norv::ComRef<IPropertyPageSite> site_;
  std::vector<norv::ComRef<IDispatch>> objects_;
  std::set<int> changed_controls_;
  std::vector<PendingWrite> pending_;
  bool modified_ = false;
  bool loading_ = false;
};

void DDP_Text(CDataExchange* dx, int id, int& member, const char* property);
void DDP_Text(CDataExchange* dx, int id, SHORT& member, const char* property);
void DDP_Text(CDataExchange* dx, int id, UINT& member, const char* property);
void DDP_Text(CDataExchange* dx, int id, CString& member, const char* property);
void DDP_Check(CDataExchange* dx, int id, int& member, const char* property);
void DDP_CBIndex(CDataExchange* dx, int id, int& member, const char* property);
void DDP_CBString(CDataExchange* dx, int id, CString& member, const char* property);
