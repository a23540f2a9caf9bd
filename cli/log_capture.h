#pragma once

// The layers below log every event on standard error. The command-line tool reports failures
// in its own words, so it keeps those lines back unless --verbose asks for them.

#include <mutex>
#include <string_view>

namespace cli {

class LogCapture {
public:
    static LogCapture &instance();

    // Becomes the log sink of the process.
    void install();
    void setVerbose(bool verbose);
    bool verbose() const;

private:
    LogCapture() = default;
    void add(std::string_view line);

    mutable std::mutex _mutex;
    bool _verbose = false;
};

} // namespace cli
