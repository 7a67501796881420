// Marks what the bridge libraries export; everything else stays inside each library.
#pragma once

#define SARNIX_BRIDGE_API __attribute__((visibility("default")))
