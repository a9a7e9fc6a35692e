// The user's language for the desktop program: its locale from the environment, and its message
// catalog installed as the translator of every text it shows or prints.
#pragma once

#include <string>

namespace zorvel {

// Sets the locale from the environment (numbers stay as in the C locale, so files read and write
// alike everywhere) and installs the catalog: from `folder` when given, else "locale" beside the
// executable (the build folder), else the installed one found from the executable's folder. False
// when no catalog folder exists: every text then stays English.
bool UseMessageCatalog(const std::string& folder = std::string());

}  // namespace zorvel
