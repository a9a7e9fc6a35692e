// The report page's template and the charting library, built into the program.
#pragma once

#include <string_view>

namespace zorvel::sim {

std::string_view ReportPageTemplate();
// Empty when the program was built without the library installed.
std::string_view ChartLibrary();

}  // namespace zorvel::sim
