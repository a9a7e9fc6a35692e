// The report pages' templates and the charting library, built into the program.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace zorvel::sim {

std::string_view ReportPageTemplate();
std::string_view TunePageTemplate();
// Empty when the program was built without the library installed.
std::string_view ChartLibrary();

// JSON text made safe inside a script element: '<' occurs only inside its strings, and as \u003c no
// text can close the element.
std::string ScriptSafe(std::string_view json);

// `page` with each marker (a comment such as /*zorvel:report-data*/) replaced by its content, in
// order; a marker missing from the template throws InputError.
std::string FilledPage(std::string_view page,
                       std::initializer_list<std::pair<std::string_view, std::string_view>> contents);

}  // namespace zorvel::sim
