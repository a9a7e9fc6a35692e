// Texts a person reads pass through Tr(). A program that speaks the user's language installs its
// message catalog with SetTranslator; where none is installed (the simulator, the tests) every text
// stays as written, in English.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace zorvel {

using Translator = const char* (*)(const char* text);
using PluralTranslator = const char* (*)(const char* singular, const char* plural, unsigned long count);

inline Translator activeTranslator = nullptr;
inline PluralTranslator activePluralTranslator = nullptr;

inline void SetTranslator(Translator translator, PluralTranslator pluralTranslator) {
  activeTranslator = translator;
  activePluralTranslator = pluralTranslator;
}

// format_arg: a translated format is checked against its arguments like the English one.
[[gnu::format_arg(1)]] inline const char* Tr(const char* text) {
  return activeTranslator != nullptr && text[0] != '\0' ? activeTranslator(text) : text;
}

// The form for `count` of a text about a number of things; English has one for 1 and one for others.
[[gnu::format_arg(1)]] [[gnu::format_arg(2)]] inline const char* TrN(const char* singular, const char* plural,
                                                                     long count) {
  if (activePluralTranslator != nullptr) {
    return activePluralTranslator(singular, plural, count < 0 ? 0ul : static_cast<unsigned long>(count));
  }
  return count == 1 ? singular : plural;
}

// Marks a text kept in a table or a constant for the catalog; Tr() translates it where it is shown.
constexpr const char* TrNoop(const char* text) {
  return text;
}

// A translated message with its values in place: the translation may put them in another order
// ("%2$s ... %1$s").
[[gnu::format(printf, 1, 2)]] inline std::string Formatted(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

}  // namespace zorvel
