// The signal check's report as JSON, as the monitor saves it: the device, the verdict and every
// figure of the raw and the corrected signals with value, extremes, unit, tolerance and verdict.
#pragma once

#include <QByteArray>

#include "SarnixApp/analysis/report/check_report_pdf.h"

namespace analysis {

QByteArray CheckReportJson(const CheckReportHeader& header, const CheckResult& result);

}  // namespace analysis
