#include "base/diagnostics.h"

// Placeholder bodies so that the engine's other parts link while the logs are written; the
// real logs replace them.
namespace vireo {

void OpenLogs() {}
int Print(const char*, ...) { return 1; }
void SetPrinting(bool) {}
void SetTarget(const std::string&) {}
HRESULT Report(HRESULT code, const char*, int) { return code; }
void ReportText(const char*, const char*, int) {}
std::string FacilityName(HRESULT) { return "\n"; }

}  // namespace vireo
