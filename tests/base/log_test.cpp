/*
 * Collects log lines through a sink and compares the formatted texts, one of them 2000 characters
 * long to show that nothing is cut.
 */
#include "base/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Log, FormatsOneLinePerEventIntoTheSink) {
    std::vector<std::string> lines;
    base::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    base::log("WARNING: can't find acm file named %s; %s", "/x.acm", "Cannot open file");
    std::string longText(2000, 'x');
    base::log("%s", longText.c_str());
    // The sink refers to the local vector, so it is removed before that goes.
    base::setLogSink({});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "WARNING: can't find acm file named /x.acm; Cannot open file");
    EXPECT_EQ(lines[1], longText);
}
