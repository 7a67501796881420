// What the value calculation reads: the raw records of one channel's recording, by the snapshot
// the caller took. The recording's ring file provides it; the calculation knows nothing else of
// the recording.
#pragma once

#include "SarnixApp/device/raw_values.h"

class RawRecordSource {
 public:
  virtual ~RawRecordSource() = default;

  // Reads `count` records starting at logical index `start`; `writePosition` is the snapshot taken
  // with the record count. With `clamp`, a negative start reads from index 0.
  virtual bool ReadAt(int start, _STRUCT_ROHWERTE* buffer, int count, int writePosition, bool clamp) = 0;
  // Reads the `count` newest records before physical index `writePosition`, oldest first; `read`
  // (if given) is the number of records read on success, else 0.
  virtual bool ReadNewest(_STRUCT_ROHWERTE* buffer, int count, int* read, int writePosition) = 0;
};
