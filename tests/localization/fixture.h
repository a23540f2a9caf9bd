#pragma once

#include "localization/parlandi.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace loctest {

using Table = std::map<std::string, std::string>;

// An XML property list whose root dictionary maps each key to its text.
std::string stringsPlist(const Table &table);

// A resource directory of its own with string tables in English and German, the preferred
// languages set to {"en", "de"} and an empty cache.
class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes lproj/<language>/<table>.strings below the resource directory.
    std::string writeTable(const std::string &language, const std::string &table,
                           const Table &entries) const;
    void setLanguages(std::vector<std::string> languages);

    Parlandi &parlandi = Parlandi::sharedParlandi();
    support::TempDir resources;
};

} // namespace loctest
