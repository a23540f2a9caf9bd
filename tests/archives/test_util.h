#pragma once

#include "archives/parse_progress.h"
#include "base/languages.h"
#include "base/log.h"

#include <mutex>
#include <string>
#include <vector>

namespace archives_test {

// Collects log lines while alive.
class LogCapture {
public:
    LogCapture() {
        base::setLogSink([this](std::string_view line) {
            std::lock_guard guard(mutex_);
            lines_.emplace_back(line);
        });
    }
    ~LogCapture() { base::setLogSink({}); }
    std::vector<std::string> lines() const {
        std::lock_guard guard(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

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
        object.setProgressObserver([this, &object](double fraction) {
            written.push_back(fraction);
            readBack.push_back(object.loaded());
        });
    }
};

} // namespace archives_test
