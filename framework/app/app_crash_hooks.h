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

private:
    LarkAppBase& app_;
};

}  // namespace Lark
