// What the crash reporter, its upload and the HTTP transfer ask of the
// application. The application object derives from ApplicationHooks and
// registers itself with set_application_hooks() once it is built (and
// unregisters with nullptr before it dies). Every operation has a harmless
// default, so an application overrides only what it has; before an
// application registers, the reporter and the transfer work without one.
#pragma once

#include <map>
#include <string>

namespace Lark {

class Buffer;

class ApplicationHooks {
public:
    virtual ~ApplicationHooks() = default;

    // ---- crash report
    // Called first after a fault: the application quietens itself.
    virtual void on_crash() {}
    // A text block of application facts added to the report (CR LF lines);
    // this is where the application puts its state.
    virtual std::string get_crash_info() { return {}; }
    // A file to attach to an upload instead of the recorded demo; empty for
    // none.
    virtual std::string get_extra_crash_text() { return {}; }
    // Extra form fields sent with an upload.
    virtual void add_crash_report_fields(std::map<std::string, std::string>& /*fields*/) {}
    virtual std::string product_name() { return {}; }
    virtual std::string product_version() { return {}; }

    // ---- demo recording and playback
    virtual bool demo_recording() { return false; }
    virtual bool demo_playing() { return false; }
    // Ends both recording and playing (nothing more is recorded or replayed).
    virtual void stop_demo() {}
    // The demo's bit buffer; only called while recording or playing.
    virtual Buffer* demo_buffer() { return nullptr; }
    // Writes the update delta before a record of the current update.
    virtual void demo_write_update_delta() {}
    // Writes the recorded demo to its file.
    virtual void write_demo_file() {}
    virtual std::string demo_file_path() { return {}; }
    // Reads the next record's header when one is pending; true when the
    // record belongs to the current update. kind 1 is an input record, 0 a
    // control record; code is the record's code.
    virtual bool demo_read_record_header(int* /*kind*/, int* /*code*/) { return false; }
    // The record whose header was read has been used up by its requester.
    virtual void demo_consume_record() {}
    // Reads a whole file into the buffer (directly, not through a demo);
    // false when it cannot be read.
    virtual bool demo_read_file(const std::string& path, Buffer& out);
};

// The registered application, null when none.
ApplicationHooks* application_hooks();
void set_application_hooks(ApplicationHooks* hooks);

}  // namespace Lark
