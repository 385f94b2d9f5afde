// NorvPropertiesPanel: a panel that shows one page of controls at a time. The host adds named
// pages and puts controls on them; a header row of a close button, a page button (the current
// page's name, opening a menu of the pages) and a Revert button sits over the pages. The header
// objects belong to the properties panel alone: they are not its children, so the panel neither
// arranges them with the pages' controls nor keeps them in its file.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "ctlkit/com_ref.h"
#include "ctlkit/notify_sink.h"
#include "ctlkit/popup.h"
#include "ctlkit/properties_panel.h"
#include "panel/norv_panel.h"

namespace ctlkit {

class NorvPropertiesPanel;

// The sink of the header buttons. It counts its own references and reaches the panel through a
// pointer the panel clears when it goes, so a button released late calls nothing freed and the
// buttons do not keep the panel alive.
class PropertiesHeaderSink final : public NorvNotifySink {
 public:
  explicit PropertiesHeaderSink(NorvPropertiesPanel* panel) : panel_(panel) {}
  void Detach() { panel_ = nullptr; }
  HRESULT OnClick(INorvControl* control) override;

 private:
  NorvPropertiesPanel* panel_;
};

struct PropertiesPage {
  long id = 0;
  std::string name;
  // Newest first; the panel's child entries hold the references.
  std::vector<INorvControl*> controls;
  bool listed = true;
  // How many pages the panel had when this one was added.
  long index = 0;
};

// Header command ids.
inline constexpr long kPropertiesClose = 1;
inline constexpr long kPropertiesPageButton = 2;
inline constexpr long kPropertiesRevert = 3;

class NorvPropertiesPanel final : public NorvPanel, public INorvPropertiesPanel, public INorvPropertiesPanel2 {
 public:
  NorvPropertiesPanel(IUnknown* outer, HRESULT* hr);
  ~NorvPropertiesPanel() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  // The panel's arrangement, then the header along the top of the window.
  long Arrange() override;
  // Header windows first (Revert only when a page sink is set by now), then the panel's own.
  HRESULT PutInWindow(HWND host, const char* panel_file) override;

  // ---- INorvPropertiesPanel -------------------------------------------------------------------
  HRESULT AddPage(const char* name, long* page_id) override;
  HRESULT AddPageControl(long page_id, INorvControl* control, long layout_flags) override;
  HRESULT ShowPage(long page_id) override;
  HRESULT UnlistPage(long page_id) override;
  HRESULT ListPage(long page_id) override;
  HRESULT SetPageName(const char* name, long page_id) override;
  HRESULT SetPageSink(INorvPropertiesSink* sink) override;
  // ---- INorvPropertiesPanel2 ------------------------------------------------------------------
  HRESULT TrackPageMenu(INorvControl* anchor, long dy, long dx) override;

  // What the header buttons' clicks do, by command id.
  HRESULT HeaderClicked(INorvControl* control);

  // ---- For tests --------------------------------------------------------------------------------
  INorvControl* close_button() const { return close_.get(); }
  INorvControl* page_button() const { return page_button_.get(); }
  INorvControl* revert_button() const { return revert_.get(); }
  INorvControl* caption() const { return caption_.get(); }
  INorvPopup* page_menu() const { return menu_.get(); }
  long current_page() const { return current_; }
  long control_total() const { return control_total_; }
  const PropertiesPage* page(long page_id) const;

 private:
  PropertiesPage* FindPage(long page_id);
  HRESULT SetListed(long page_id, bool listed);
  HRESULT CreateHeader();
  void UpdatePageButton();
  void FillPageMenu(bool all);

  PropertiesHeaderSink* sink_ = nullptr;
  ComRef<INorvControl> close_;
  ComRef<INorvControl> page_button_;
  ComRef<INorvControl> revert_;
  ComRef<INorvControl> caption_;
  ComRef<INorvPopup> menu_;
  // Newest first.
  std::list<PropertiesPage> pages_;
  long current_ = -1;
  long control_total_ = 0;
  ComRef<INorvPropertiesSink> page_sink_;
};

}  // namespace ctlkit
