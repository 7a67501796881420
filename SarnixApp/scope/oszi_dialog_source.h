// What the oscilloscope dialog of one channel asks of the program beyond what its picture reads:
// the time bases it offers, the records an automatic scaling looks at, and marking the settings
// changed. The program gives it the document's; tests may give their own.
#pragma once

#include <vector>

#include "SarnixApp/scope/oszi_view_source.h"

class OsziDialogSource : public OsziViewSource {
 public:
  virtual const CDynamicArray<_STRUCT_WERTE_OSZI>& TimeBases() const = 0;
  // The records the shown screen was made from.
  virtual std::vector<_STRUCT_WERTE_CALC> AutoSetRecords() const = 0;
  // The dialog changed the channel's settings: the document has changes to save.
  virtual void MarkModified() = 0;
};
