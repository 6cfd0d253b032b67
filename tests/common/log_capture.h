// Captures the process log for a test: while the object lives the process
// log stream writes to a private file, and the global and default log
// settings enable every category and level (both are restored afterwards).
//
//     varnok_test::LogCapture log;
//     channel.entry() << "x" << std::endl;
//     EXPECT_EQ(log.text(), "[name] x\n");
#pragma once

#include <memory>
#include <string>

#include "tovre/log.h"

namespace varnok_test {

class TempDir;

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything written so far (pending text is written out first).
    std::string text() const;
    // The file the capture writes to.
    std::string path() const;

private:
    std::unique_ptr<TempDir> dir_;
    std::string previous_name_;
    tovre::LogSettings previous_global_;
    tovre::LogSettings previous_default_;
};

}  // namespace varnok_test
