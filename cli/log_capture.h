#pragma once

// The layers below log every event on standard error. The command-line tool reports failures
// in its own words, so it keeps those lines back unless --verbose asks for them, and lets a
// command look at what was logged (the reason of an inflate failure).

#include <mutex>
#include <string>
#include <vector>

namespace cli {

class LogCapture {
public:
    static LogCapture &instance();

    // Becomes the log sink of the process.
    void install();
    void setVerbose(bool verbose);
    bool verbose() const;

    // The last line logged that begins with prefix; empty when none.
    std::string lastStartingWith(const std::string &prefix) const;

private:
    LogCapture() = default;
    void add(std::string line);

    mutable std::mutex _mutex;
    bool _verbose = false;
    std::vector<std::string> _lines;
};

} // namespace cli
