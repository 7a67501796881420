// The values the oscilloscope, the displays and the export can show, and the time bases of the
// oscilloscope. Both lists are built once at start-up and only read afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "SarnixApp/scope/dynamic_array.h"

// One entry of the value catalogue. The position in the catalogue is what the track lists
// select; `Index` says which value of a calculated record is meant.
struct _STRUCT_WERTE_XY {
  std::int32_t Index = 0;
  std::string Name;
  std::int32_t FixedRange = 0;  // Min and Max apply only when set
  std::int32_t Min = 0;
  std::int32_t Max = 0;
  std::string Unit;
  std::string Format;           // printf format of one value
  std::int32_t Width = 0;       // column width in characters
  int NameId = 0;               // string-table id of Name
  int UnitId = 0;               // string-table id of Unit; 0 for a literal unit
};

// One time base: samples per division, and its texts in the time graph and the X/Y graph. The
// texts carry leading blanks so that they line up in the combo box.
struct _STRUCT_WERTE_OSZI {
  std::int32_t SamplesPerDiv = 0;
  std::string TimeText;
  std::string XYText;
};

CDynamicArray<_STRUCT_WERTE_XY> BuildValueCatalogue();
CDynamicArray<_STRUCT_WERTE_OSZI> BuildTimeBaseList();
