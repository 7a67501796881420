// The configuration dialog: one modeless window, created with the main window and kept until the
// program ends, with a tab per chip (its sensor page or, swapped in by the page's buttons, its
// expert page), the software and streaming pages and, in maker mode only, the register page; a
// picture of what the shown tab configures and "Close", which hides it. It owns the chip channels
// that every page's chip actions run on, and offers to read the sensors' configuration once per
// connection.
#pragma once

#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

#include <array>
#include <memory>

#include "SarnixApp/config/config_context.h"
#include "SarnixApp/config/config_page.h"
#include "SarnixApp/config/read_offer.h"
#include "SarnixApp/controls/dialog_ex.h"

class CAutomaticClock;
class CChipChannel;
class CConfigPageExpertMorvaDlg;
class CConfigPageExpertTalqDlg;
class CConfigPageKelvorDlg;
class CConfigPageSensorMorvaDlg;
class CConfigPageSensorTalqDlg;
class CConfigPageStreamingDlg;
class CConfigPageSWParamDlg;
class CStaticPlus;

class CConfigDlg : public CDialogEx {
  Q_OBJECT

 public:
  static constexpr int kDefaultWidth = 960;  // room for the expert pages' four columns
  static constexpr int kDefaultHeight = 640;

  explicit CConfigDlg(ConfigContext context, QWidget* parent = nullptr);
  ~CConfigDlg() override;

  // Hint 0: every page refreshes; hint 1 also makes the read offer; hint 2 (maker mode) adds or
  // removes the register page's tab and shows or hides the maker buttons.
  void OnDocUpdate(CDocUpdateTarget* sender, int hint, void* hintObject) override;

  // Selects the page's tab; an expert page is swapped in on its chip's tab. The register page
  // can be shown only while its tab is there.
  void ShowPage(ConfigPage page);
  ConfigPage CurrentPage() const;

  CChipChannel& Channel(int channel) { return *channels_.at(static_cast<std::size_t>(channel)); }
  CAutomaticClock& Clock() { return *clock_; }
  CReadOffer& ReadOffer() { return *readOffer_; }
  QTabWidget& Tabs() { return *tabs_; }
  CConfigPageSensorMorvaDlg& MorvaPage() { return *morva_; }
  CConfigPageSensorTalqDlg& TaliqPage() { return *taliq_; }
  CConfigPageExpertMorvaDlg& MorvaExpertPage() { return *morvaExpert_; }
  CConfigPageExpertTalqDlg& TaliqExpertPage() { return *taliqExpert_; }
  CConfigPageKelvorDlg& RegisterPage() { return *register_; }
  CConfigPageSWParamDlg& SoftwarePage() { return *software_; }
  CConfigPageStreamingDlg& StreamingPage() { return *streaming_; }

 signals:
  void ShownChanged(bool shown);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void RefreshPages();
  void UpdateRegisterTab();
  // Shows the sensor or the expert page of a chip's tab.
  void SwapChipPage(QStackedWidget& tab, QWidget& page);
  void OnTabChanged(int index);
  void AskReadOffer(std::function<void(bool yes)> answered);
  void StartOfferedRead(int channel);

  ConfigContext context_;
  // The pages go first (see the destructor), then these wait for a running chip action.
  std::array<std::unique_ptr<CChipChannel>, 2> channels_;
  std::unique_ptr<CAutomaticClock> clock_;  // runs whether the dialog is shown or not
  std::unique_ptr<CReadOffer> readOffer_;
  QTabWidget* tabs_ = nullptr;
  CStaticPlus* picture_ = nullptr;
  QPushButton* close_ = nullptr;
  QStackedWidget* morvaTab_ = nullptr;
  QStackedWidget* taliqTab_ = nullptr;
  CConfigPageSensorMorvaDlg* morva_ = nullptr;
  CConfigPageExpertMorvaDlg* morvaExpert_ = nullptr;
  CConfigPageSensorTalqDlg* taliq_ = nullptr;
  CConfigPageExpertTalqDlg* taliqExpert_ = nullptr;
  // Lives with the dialog; only its tab comes and goes with maker mode.
  CConfigPageKelvorDlg* register_ = nullptr;
  CConfigPageSWParamDlg* software_ = nullptr;
  CConfigPageStreamingDlg* streaming_ = nullptr;
  bool pagesStale_ = false;  // a refresh came while the dialog was hidden
};
