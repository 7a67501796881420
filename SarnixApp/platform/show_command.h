// Show commands, as the profile stores a window's show state and the show message carries it;
// any other value simply shows.
#pragma once

enum ShowCommand : int {
  kShowHide = 0,
  kShowNormal = 1,
  kShowMinimized = 2,
  kShowMaximized = 3,
  kShowShow = 5,
  kShowMinimize = 6,
  kShowMinNoActive = 7,
  kShowRestore = 9,
};
