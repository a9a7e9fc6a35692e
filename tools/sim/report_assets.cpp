#include "tools/sim/report_assets.h"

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

ZORVEL_EMBED(zorvel_report_page, ZORVEL_REPORT_PAGE)
#ifdef ZORVEL_CHART_LIBRARY
ZORVEL_EMBED(zorvel_chart_library, ZORVEL_CHART_LIBRARY)
#endif

namespace zorvel::sim {

std::string_view ReportPageTemplate() {
  return zorvel_report_page;
}

std::string_view ChartLibrary() {
#ifdef ZORVEL_CHART_LIBRARY
  return zorvel_chart_library;
#else
  return {};
#endif
}

}  // namespace zorvel::sim
