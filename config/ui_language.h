// The interface language of a user who has stored none: the one their locale
// names, as other programs on the desktop choose it, when the program offers
// it; English otherwise.
#pragma once

#include <cstdint>
#include <string_view>

namespace tnv::config {

// The language id of the LanguageTable entry whose locale code starts
// `locale` ("de_DE.UTF-8", "de", "pt_BR@euro"), or 0 when none does ("C",
// "POSIX", "nl_NL", empty).
std::uint16_t LanguageForLocale(std::string_view locale);

// The locale that names the messages' language (LC_ALL, else LC_MESSAGES,
// else LANG: the first that is set and not empty) mapped by
// LanguageForLocale; English when it maps to nothing.
std::uint16_t EnvironmentLanguage();

}  // namespace tnv::config
