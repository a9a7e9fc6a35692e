/*
 * Embeds the report page, the tune page and, when its path is defined, the chart library into
 * read-only data at build time, and hands them out as string views. It also escapes JSON for
 * placement in a script element and fills a template's markers with content.
 */
#include "tools/sim/report_assets.h"

#include "tools/sim/sim_options.h"

// The files are taken in by the assembler at build time, each followed by a 0 byte.
#define ZORVEL_EMBED(name, file) \
  __asm__(                       \
      ".section .rodata\n"       \
      ".global " #name           \
      "\n"                       \
      ".balign 16\n" #name       \
      ":\n"                      \
      ".incbin \"" file          \
      "\"\n"                     \
      ".byte 0\n"                \
      ".previous\n");            \
  extern "C" const char name[];

// Each view is built from a bare const char*, so its length ends at the first 0 byte. The macro's
// trailing 0 marks the file's end, and a 0 inside a file would cut the view short.
ZORVEL_EMBED(zorvel_report_page, ZORVEL_REPORT_PAGE)
ZORVEL_EMBED(zorvel_tune_page, ZORVEL_TUNE_PAGE)
#ifdef ZORVEL_CHART_LIBRARY
ZORVEL_EMBED(zorvel_chart_library, ZORVEL_CHART_LIBRARY)
#endif

namespace zorvel::sim {

std::string_view ReportPageTemplate() {
  return zorvel_report_page;
}

std::string_view TunePageTemplate() {
  return zorvel_tune_page;
}

std::string_view ChartLibrary() {
#ifdef ZORVEL_CHART_LIBRARY
  return zorvel_chart_library;
#else
  return {};
#endif
}

std::string ScriptSafe(std::string_view json) {
  std::string safe;
  safe.reserve(json.size());
  for (const char ch : json) safe += ch == '<' ? std::string_view("\\u003c") : std::string_view(&ch, 1);
  return safe;
}

// Each marker replaces only its first occurrence. Later markers are searched in text that already
// holds earlier contents, so a marker appearing inside an earlier content would be the one filled.
std::string FilledPage(std::string_view page,
                       std::initializer_list<std::pair<std::string_view, std::string_view>> contents) {
  std::string filled(page);
  for (const auto& [marker, content] : contents) {
    const std::size_t at = filled.find(marker);
    if (at == std::string::npos) throw InputError{"the page template has no " + std::string(marker)};
    filled.replace(at, marker.size(), content);
  }
  return filled;
}

}  // namespace zorvel::sim
