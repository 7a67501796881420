// The driver layer's device list as a vector, for tests of whatever backend is in use.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/d2xx/d2xx.h"

inline std::vector<d2xx::DeviceInfoRecord> ListedChannels() {
  std::uint32_t count = 0;
  EXPECT_EQ(d2xx::CreateDeviceInfoList(&count), d2xx::kOk);
  std::vector<d2xx::DeviceInfoRecord> records(count);
  EXPECT_EQ(d2xx::GetDeviceInfoList(records.data(), &count), d2xx::kOk);
  records.resize(count);
  return records;
}
