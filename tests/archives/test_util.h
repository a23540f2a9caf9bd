#pragma once

#include "archives/parse_progress.h"
#include "base/languages.h"
#include "tests/support/log_capture.h"

#include <string>
#include <vector>

namespace archives_test {

using support::LogCapture;

// Fixes the preferred languages while alive.
class Languages {
public:
    explicit Languages(std::vector<std::string> langs) {
        base::setPreferredLanguagesProvider([langs] { return langs; });
    }
    ~Languages() { base::setPreferredLanguagesProvider({}); }
};

// Every value a parse writes to loaded, and what loaded() read back at that moment.
struct ProgressLog {
    std::vector<double> written;
    std::vector<double> readBack;

    void attach(ParseProgress &object) {
        object.addProgressObserver([this, &object](double fraction) {
            written.push_back(fraction);
            readBack.push_back(object.loaded());
        });
    }
};

} // namespace archives_test
