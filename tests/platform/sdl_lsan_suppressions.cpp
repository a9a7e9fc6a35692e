// Allocations that libraries keep for the life of the process, which LeakSanitizer would report
// at exit: fontconfig's parsed configuration, and the sanitizer runtime's own (seen once GL is up).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libubsan.so\n";
}
