#pragma once

#include <functional>
#include <string>
#include <vector>

namespace base {

// The user's preferred languages, most preferred first, as identifiers like "de" or "de-DE".
std::vector<std::string> preferredLanguages();

// The application replaces the source (its "AppleLanguages" setting); tests set a fixed list.
// An empty function restores the default, which reads the locale environment.
using LanguagesProvider = std::function<std::vector<std::string>()>;
void setPreferredLanguagesProvider(LanguagesProvider provider);

// LANGUAGE (colon-separated), else LC_ALL, LC_MESSAGES, LANG; "de_DE.UTF-8" becomes "de-DE".
std::vector<std::string> languagesFromEnvironment();

} // namespace base
