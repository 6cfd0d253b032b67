#include "framework/app/app_crash_hooks.h"

#include "framework/app/lark_app.h"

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

}  // namespace Lark
