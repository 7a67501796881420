/*
 * Checks that AccessProblemLog writes a hint naming the udev rule file and the device's bus and
 * address only once per device: a repeat for bus 1, address 5 adds nothing, while address 6 gets a
 * message of its own.
 */
#include "platform/d2xx/ftdi/access_problem_log.h"

#include <gtest/gtest.h>

#include <sstream>

namespace d2xx::ftdi {
namespace {

TEST(AccessProblemLog, NamesTheUdevRuleOncePerDevice) {
  std::ostringstream out;
  AccessProblemLog log(out);

  log.NoteNoAccess(1, 5);
  const std::string first = out.str();
  log.NoteNoAccess(1, 5);
  EXPECT_EQ(out.str(), first);
  log.NoteNoAccess(1, 6);

  EXPECT_NE(first.find("60-sarnix.rules"), std::string::npos) << first;
  EXPECT_NE(first.find("bus 1, address 5"), std::string::npos) << first;
  EXPECT_NE(out.str().find("address 6"), std::string::npos);
}

}  // namespace
}  // namespace d2xx::ftdi
