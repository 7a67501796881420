// A document as the reports show it: every field the document file stores, the configuration
// images also decoded into their fields.
#pragma once

#include "SarnixApp/acquisition/document_data.h"
#include "SarnixApp/acquisition/document_file.h"
#include "tools/sarnixctl/report.h"

namespace sarnixctl {

// The file's version, whether it is the 108-byte first format and whether it is current.
Node DocumentFormat(const DocumentLoadResult& loaded);

// Adds the EEPROM ids, both images, the presets and both channels' oscilloscope settings to
// `report`. The document does not record the Taliq variant; its image is decoded as a KV-Taliq's.
void AddDocumentFields(Node& report, const DocumentData& document);

}  // namespace sarnixctl
