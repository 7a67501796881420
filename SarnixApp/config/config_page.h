// The tabs of the configuration dialog, in their order.
#pragma once

enum class ConfigPage { MorvaSensor = 0, TaliqSensor = 1, Software = 2, Streaming = 3 };
