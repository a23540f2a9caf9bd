/*
 * Sets the four locale variables case by case and compares the language list made from them, then
 * checks that a provider takes the place of the environment until it is cleared.
 */
#include "base/languages.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct Env {
    const char *language, *lcAll, *lcMessages, *lang;
    std::vector<std::string> expected;
};

void set(const char *name, const char *value) {
    // Null removes the variable, which is a different case from setting it to an empty string.
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

} // namespace

TEST(Languages, ReadsTheLocaleEnvironmentInOrder) {
    // An empty variable is passed over like an unset one, while LC_ALL set to C ends the search
    // with no language, even though LANG names German.
    const Env cases[] = {
        {"de_DE.UTF-8:en", "fr_FR.UTF-8", nullptr, nullptr, {"de-DE", "en"}},
        {nullptr, "fr_FR.UTF-8", "it_IT", "es_ES", {"fr-FR"}},
        {"", nullptr, "it_IT@euro", "es_ES", {"it-IT"}},
        {nullptr, nullptr, nullptr, "pt_BR.UTF-8", {"pt-BR"}},
        {nullptr, "C", nullptr, "de_DE", {}},
        {"C:POSIX", nullptr, nullptr, "nl_NL", {"nl-NL"}},
        {nullptr, nullptr, nullptr, nullptr, {}},
    };
    for (const auto &c : cases) {
        set("LANGUAGE", c.language);
        set("LC_ALL", c.lcAll);
        set("LC_MESSAGES", c.lcMessages);
        set("LANG", c.lang);
        EXPECT_EQ(base::languagesFromEnvironment(), c.expected) << (c.language ? c.language : "-");
    }
}

TEST(Languages, ProviderReplacesTheEnvironment) {
    base::setPreferredLanguagesProvider([] { return std::vector<std::string>{"de", "en"}; });
    EXPECT_EQ(base::preferredLanguages(), (std::vector<std::string>{"de", "en"}));
    // An empty function removes the provider, so the next call reads the environment again.
    base::setPreferredLanguagesProvider({});
    set("LANGUAGE", "sv_SE");
    EXPECT_EQ(base::preferredLanguages(), (std::vector<std::string>{"sv-SE"}));
}
