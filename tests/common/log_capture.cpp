#include "tests/common/log_capture.h"

#include "tests/common/temp_dir.h"
#include "tovre/file.h"

namespace varnok_test {

LogCapture::LogCapture()
    : dir_(new TempDir),
      previous_global_(tovre::global_log_settings()),
      previous_default_(tovre::default_log_settings()) {
    // The process reads its log settings on its first entry request, and the
    // file layer's channels make their records then, copying the defaults of
    // that moment. Done here, before a test may lower the defaults (a test
    // that switches logging off), so no record is made while logging is off
    // and stays off for the rest of the process.
    tovre::root_info_log().entry_at(0);
    tovre::LogStream* stream = tovre::process_log_stream();
    previous_name_ = stream->buffer()->file_name();
    stream->flush();
    stream->clear();
    stream->buffer()->set_file(path(), tovre::open_mode::output | tovre::open_mode::truncate);
    tovre::LogSettings on;
    tovre::global_log_settings() = on;
    tovre::default_log_settings() = on;
}

LogCapture::~LogCapture() {
    tovre::LogStream* stream = tovre::process_log_stream();
    stream->flush();
    stream->clear();
    stream->buffer()->set_file(previous_name_, tovre::open_mode::output | tovre::open_mode::truncate);
    tovre::global_log_settings() = previous_global_;
    tovre::default_log_settings() = previous_default_;
}

std::string LogCapture::path() const { return dir_->path("capture.log"); }

std::string LogCapture::text() const {
    tovre::process_log_stream()->flush();
    return dir_->read("capture.log");
}

}  // namespace varnok_test
