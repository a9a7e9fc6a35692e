/*
 * Sets the program's locale and points gettext at a message catalog folder, then installs dgettext
 * and dngettext lookups in that domain as the translator. The folder comes from the caller, or
 * else is searched from the executable's folder, which SDL reports. When no folder is found, or
 * binding the domain fails, the translator is left as it was.
 */
#include "platform/message_catalog.h"

#include <SDL.h>
#include <libintl.h>
#include <sys/stat.h>

#include <clocale>

#include "base/translation.h"

#ifndef ZORVEL_LOCALE_FROM_BIN
#define ZORVEL_LOCALE_FROM_BIN "../share/locale"
#endif

namespace zorvel {
namespace {

constexpr const char* kDomain = "zorvel";

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string CatalogFolder() {
  char* base = SDL_GetBasePath();  // with a trailing '/'
  if (base == nullptr) return std::string();
  const std::string executableFolder(base);
  SDL_free(base);
  // The candidates are tried in order: the "locale" folder beside the executable, then the path
  // ZORVEL_LOCALE_FROM_BIN gives relative to it. The first that exists as a folder wins.
  for (const std::string& candidate :
       {executableFolder + "locale", executableFolder + ZORVEL_LOCALE_FROM_BIN}) {
    if (IsFolder(candidate)) return candidate;
  }
  return std::string();
}

const char* CatalogText(const char* text) {
  return dgettext(kDomain, text);
}

const char* CatalogPlural(const char* singular, const char* plural, unsigned long count) {
  return dngettext(kDomain, singular, plural, count);
}

}  // namespace

bool UseMessageCatalog(const std::string& folder) {
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  const std::string found = folder.empty() ? CatalogFolder() : folder;
  if (found.empty() || bindtextdomain(kDomain, found.c_str()) == nullptr) return false;
  bind_textdomain_codeset(kDomain, "UTF-8");
  SetTranslator(CatalogText, CatalogPlural);
  return true;
}

}  // namespace zorvel
