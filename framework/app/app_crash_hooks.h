// The application as the crash reporter sees it: a separate object, since
// the reporter's hooks and the application's own fields share names
// (product_name). The application makes one and registers it for its
// lifetime.
#pragma once

#include <map>
#include <string>

#include "framework/crash/app_hooks.h"

namespace Lark {

class LarkAppBase;

class AppCrashHooks : public ApplicationHooks {
public:
    explicit AppCrashHooks(LarkAppBase& app) : app_(app) {}

    void on_crash() override;
    std::string get_crash_info() override;
    std::string get_extra_crash_text() override;
    void add_crash_report_fields(std::map<std::string, std::string>& fields) override;
    std::string product_name() override;
    std::string product_version() override;
    bool demo_recording() override;
    bool demo_playing() override;
    void stop_demo() override;
    Buffer* demo_buffer() override;
    void demo_write_update_delta() override;
    void write_demo_file() override;
    std::string demo_file_path() override;
    bool demo_read_record_header(int* kind, int* code) override;
    void demo_consume_record() override;

private:
    LarkAppBase& app_;
};

}  // namespace Lark
