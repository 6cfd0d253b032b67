// The command line, the second-instance notice and the screen-saver idle
// check.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "framework/app/lark_app.h"
#include "framework/demo/demo_link.h"
#include "tovre/paths.h"
#include "platform/clock.h"
#include "platform/instance_lock.h"
#include "platform/signals.h"
#include "tovre/log.h"

namespace Lark {

namespace {

const tovre::LogChannel command_log("Lark.CommandLine", tovre::log_information);

// The number a text starts with, as atoi reads it.
int leading_number(const std::string& text) { return std::atoi(text.c_str()); }

}  // namespace

bool is_absolute_name(const std::string& name) {
    if (!name.empty() && name[0] == '/') return true;
    return name.size() >= 2 && (name[1] == ':' || (name.size() >= 3 && name[2] == '\\'));
}

int get_demo_file_number(const std::string& path_prefix, int limit, bool delete_oldest) {
    // The prefix may name a folder ("<folder>/larkapp"): the files are looked
    // for there, else in the current folder.
    std::size_t slash = path_prefix.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "." : path_prefix.substr(0, slash + 1);
    const std::string prefix = slash == std::string::npos ? path_prefix : path_prefix.substr(slash + 1);
    std::set<int> numbers;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.compare(name.size() - 4, 4, ".dmo") != 0) continue;
        std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        numbers.insert(std::atoi(digits.c_str()));
    }
    if (numbers.empty()) return 0;
    if (delete_oldest && static_cast<int>(numbers.size()) >= limit) {
        std::filesystem::remove(path_prefix + std::to_string(*numbers.begin()) + ".dmo", error);
    }
    return *numbers.rbegin();
}

void LarkAppBase::set_command_line(int argc, const char* const* argv) {
    // The arguments are joined back into one text as the desktop hands it
    // over: the program name and every argument that holds a blank (or is
    // empty) in double quotes.
    std::string text;
    for (int i = 0; i < argc; ++i) {
        std::string argument = argv[i] ? argv[i] : "";
        if (i > 0) text += ' ';
        bool quote = i == 0 || argument.empty() || argument.find(' ') != std::string::npos;
        text += quote ? "\"" + argument + "\"" : argument;
    }
    command_line_ = text;
}

void LarkAppBase::read_command_line() {
    command_line_parsed_ = true;
    const std::string& text = command_line_;
    std::size_t blank = 0;
    if (!text.empty() && text[0] == '"') {
        std::size_t close = text.find('"', 1);
        if (close == std::string::npos) return;
        blank = close + 1;
        if (blank >= text.size() || text[blank] != ' ') return;
    } else {
        blank = text.find(' ');
        if (blank == std::string::npos) return;
    }
    parse_command_line(text.substr(blank + 1));
}

void LarkAppBase::parse_command_line(const std::string& text) {
    std::string name;
    std::string value;
    bool in_quotes = false;
    bool in_value = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool end_pair = false;
        if (c == '"') {
            in_quotes = !in_quotes;
            if (!in_quotes) end_pair = true;
        } else if (c == ' ') {
            if (in_quotes) (in_value ? value : name) += c;
            else end_pair = true;
        } else if (c == '=') {
            in_value = true;
        } else {
            (in_value ? value : name) += c;
        }
        if (end_pair || i + 1 == text.size()) {
            if (!name.empty()) {
                handle_switch(name, value);
                name.clear();
                value.clear();
                in_value = false;
            }
        }
    }
}

void LarkAppBase::handle_switch(const std::string& name, const std::string& value) {
    command_log.entry() << "Switch \"" << name << "\" value \"" << value << "\"" << std::endl;
    auto in_data_folder = [](const std::string& file) {
        return is_absolute_name(file) ? file : data_folder_setting() + file;
    };
    DemoLink& demo = *demo_;
    if (name == "-play") {
        demo.set_playing(true);
        demo.set_recording(false);
    } else if (name == "-record") {
        demo.set_recording(true);
        demo.set_playing(false);
    } else if (name == "-recnum") {
        int limit = leading_number(value);
        if (limit <= 0) limit = 5;
        // Numbered demos live where they are written: the data folder.
        int highest = get_demo_file_number(in_data_folder(demo.prefix()), limit, true);
        demo.set_file_name(in_data_folder(demo.prefix() + std::to_string(highest + 1) + ".dmo"));
        demo.set_recording(true);
        demo.set_playing(false);
    } else if (name == "-playnum") {
        int back = leading_number(value) - 1;
        if (back < 0) back = 0;
        int highest = get_demo_file_number(in_data_folder(demo.prefix()), 0, false);
        demo.set_file_name(in_data_folder(demo.prefix() + std::to_string(highest - back) + ".dmo"));
        demo.set_recording(false);
        demo.set_playing(true);
    } else if (name == "-demofile") {
        demo.set_file_name(in_data_folder(value));
    } else if (name == "-crash") {
        // Taken up when the run starts (run()), once the report's folder is
        // known.
        crash_switch_ = true;
    } else if (name == "-screensaver") {
        saver_.set_mode(true);
    } else if (name == "-changedir") {
        working_directory = value;
    } else {
        show_fatal_error(get_string("INVALID_COMMANDLINE_PARAM", "Invalid command line parameter: ") + name);
        exit_program(exit_fatal);
    }
}

bool LarkAppBase::notify_running_instance() {
    if (!single_instance_check_) return false;
    long holder = instance_lock_ ? instance_lock_->holder_process_id() : 0;
    bool told = platform::send_instance_notice(holder);
    // Said on the standard error too: a start from a terminal (or a script)
    // that ends at once learns why, also without a log.
    std::string text = product_name + " is running already";
    if (holder > 0) text += " (process " + std::to_string(holder) + ")";
    if (told) text += "; it was asked to come to the front";
    command_log.entry() << text << std::endl;
    text += "\n";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    exit_program(exit_ok);
}

void LarkAppBase::check_screen_saver_idle(std::uint32_t now) {
    // Standing still ended: everything is drawn anew.
    if (saver_.check_idle(now, windowed_) && widgets_) widgets_->mark_all_dirty();
}

}  // namespace Lark
