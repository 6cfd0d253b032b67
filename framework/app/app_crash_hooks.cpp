/*
 * Forwards each crash-reporter hook to the application object it was made with, holding only a
 * reference, so the application must outlive this object. Most hooks are a single call on the
 * application; the demo hooks reach its demo recorder, and the record-header hook adds the checks
 * the reporter needs before it reads a replayed record's kind and code.
 */
#include "framework/app/app_crash_hooks.h"

#include "framework/app/lark_app.h"
#include "framework/demo/demo_recorder.h"

namespace Lark {

void AppCrashHooks::on_crash() { app_.on_crash(); }

std::string AppCrashHooks::get_crash_info() { return app_.get_crash_info(); }

std::string AppCrashHooks::get_extra_crash_text() { return app_.get_extra_crash_text(); }

void AppCrashHooks::add_crash_report_fields(std::map<std::string, std::string>& fields) {
    app_.add_crash_report_fields(fields);
}

std::string AppCrashHooks::product_name() { return app_.product_name; }

std::string AppCrashHooks::product_version() { return app_.product_version; }

bool AppCrashHooks::demo_recording() { return app_.recording(); }

bool AppCrashHooks::demo_playing() { return app_.playing(); }

void AppCrashHooks::stop_demo() { app_.stop_demo(); }

Buffer* AppCrashHooks::demo_buffer() { return &app_.demo().stream(); }

void AppCrashHooks::demo_write_update_delta() { app_.demo().write_update_delta(); }

void AppCrashHooks::write_demo_file() { app_.write_demo_file(); }

std::string AppCrashHooks::demo_file_path() { return app_.demo_file_name(); }

// False, with kind and code left untouched, when no replay runs or the header is still pending;
// otherwise kind is 1 for an input record and 0 for any other, and the result is what
// read_record_header returned.
bool AppCrashHooks::demo_read_record_header(int* kind, int* code) {
    DemoRecorder& demo = app_.demo();
    if (!demo.replaying()) return false;
    bool current = demo.read_record_header();
    if (demo.header_pending()) return false;
    *kind = demo.record_input() ? 1 : 0;
    *code = demo.record_code();
    return current;
}

void AppCrashHooks::demo_consume_record() { app_.demo().consume_record(); }

}  // namespace Lark
