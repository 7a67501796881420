// The modeless dialogs come back at the next start as they were when the program closed.
#include "SarnixApp/shell/dialog_show_states.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Dialogs {
  CDialogEx scope;
  CDialogEx configuration;
};

TEST(DialogShowStatesTest, TheShowStatesAtCloseComeBackAtTheFirstActivation) {
  struct Case {
    const char* what;
    bool scopeShown;
    bool configurationMinimised;  // shown, minimised
    int scopeCommand;
    int configurationCommand;
  };
  const Case cases[] = {
      {"both hidden", false, false, kShowHide, kShowHide},
      {"scope shown", true, false, kShowNormal, kShowHide},
      {"configuration minimised", false, true, kShowHide, kShowMinimized},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsBlock settings;
    {
      Dialogs before;
      DialogShowStates states(settings);
      states.Add(&SettingsBlock::OnlineMessungDlgShowCmd_Talq, before.scope);
      states.Add(&SettingsBlock::ConfigDlgShowCmd, before.configuration);
      if (c.scopeShown) before.scope.show();
      if (c.configurationMinimised) before.configuration.showMinimized();
      states.Store();
    }
    EXPECT_EQ(settings.OnlineMessungDlgShowCmd_Talq, c.scopeCommand);
    EXPECT_EQ(settings.ConfigDlgShowCmd, c.configurationCommand);

    Dialogs after;
    DialogShowStates states(settings);
    states.Add(&SettingsBlock::OnlineMessungDlgShowCmd_Talq, after.scope);
    states.Add(&SettingsBlock::ConfigDlgShowCmd, after.configuration);
    states.Restore();
    EXPECT_EQ(CurrentShowCommand(after.scope), c.scopeCommand);
    EXPECT_EQ(CurrentShowCommand(after.configuration), c.configurationCommand);
  }
}

TEST(DialogShowStatesTest, ADialogThatIsGoneIsLeftOut) {
  SettingsBlock settings;
  settings.ConfigDlgShowCmd = kShowNormal;
  DialogShowStates states(settings);
  auto dialog = std::make_unique<CDialogEx>();
  states.Add(&SettingsBlock::ConfigDlgShowCmd, *dialog);
  dialog.reset();
  states.Restore();
  states.Store();
  EXPECT_EQ(settings.ConfigDlgShowCmd, kShowNormal);
}

}  // namespace
