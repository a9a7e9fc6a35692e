// A digest that tells texts apart: 16 lower-case hexadecimal digits of the text's 64-bit FNV-1a
// hash. Records, traces and tune's files carry such digests, so its value never changes; it is no
// guard against forgery.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zorvel {

inline std::string TextDigest(std::string_view text) {
  std::uint64_t hash = 14695981039346656037u;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

}  // namespace zorvel
