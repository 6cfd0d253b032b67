/*
 * Packs the stored crash report into a multipart/form-data POST and starts sending it.
 * SubmitCrashReport takes form fields and product facts from the registered hooks, the report from
 * crash_report_state as BuildCrashReport left it, and the user's text and host from the crash
 * window settings. It draws random boundaries until one occurs in no part, then hands the request
 * to the one static HTTPTransfer, which outlives the call.
 */
#include "framework/crash/crash_upload.h"

#include <random>

#include "framework/crash/app_hooks.h"
#include "framework/crash/crash_report.h"
#include "framework/crash/crash_windows.h"
#include "framework/http/http_transfer.h"
#include "framework/util/buffer.h"
#include "platform/system.h"

namespace Lark {

namespace {

// A part is "--boundary", a Content-Disposition line naming the field, a blank line and the value,
// closed by CR LF.
void add_part(std::string& body, const std::string& boundary, const std::string& name, const std::string& value) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
    body += value;
    body += "\r\n";
}

std::string capped(const std::string& text, std::size_t limit) {
    return text.size() > limit ? text.substr(0, limit) : text;
}

bool boundary_occurs_in(const CrashUploadContent& content, const std::string& boundary) {
    auto in = [&](const std::string& text) { return text.find(boundary) != std::string::npos; };
    for (const auto& [name, value] : content.fields)
        if (in(name) || in(value)) return true;
    return in(content.product_name) || in(content.product_version) || in(content.user_text) ||
           in(content.title) || in(content.text) || in(content.attachment);
}

}  // namespace

std::string BuildCrashReportBody(const CrashUploadContent& content, const std::string& boundary) {
    std::string body;
    for (const auto& [name, value] : content.fields) add_part(body, boundary, name, value);
    add_part(body, boundary, "prod", content.product_name);
    add_part(body, boundary, "version", content.product_version);
    add_part(body, boundary, "usertext", capped(content.user_text, kMaxUserText));
    add_part(body, boundary, "errortitle", content.title);
    // User text and report are cut to their caps; title and product fields go in whole.
    add_part(body, boundary, "errortext", capped(content.text, kMaxUploadReportText));
    if (content.attach) {
        body += "--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"larkui.dmo\"\r\n"
                "Content-Type: application/octet-stream\r\n\r\n";
        // An attachment over the cap still gets its part header, with an empty body.
        if (content.attachment.size() <= kMaxUploadAttachment) body += content.attachment;
        body += "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

std::string BuildCrashReportRequest(const CrashUploadContent& content, const std::string& host,
                                    const std::string& boundary) {
    std::string body = BuildCrashReportBody(content, boundary);
    std::string request = "POST /deluxe_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=" + boundary;
    request += "\r\nUser-Agent: Mozilla/4.0 (compatible; larkui)\r\n";
    request += "Host: " + host + "\r\n";
    // Content-Length counts the body bytes only, which is why the body is built before the
    // headers.
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "Connection: close\r\n";
    request += "\r\n";
    request += body;
    return request;
}

std::string MakeMultipartBoundary() {
    static const char digits[] = "0123456789abcdef";
    std::random_device random;
    // 27 dashes and 24 random hex digits make a 51-character boundary; & 15 keeps the low four
    // bits as the digit index.
    std::string boundary(27, '-');
    for (int i = 0; i < 24; ++i) boundary += digits[random() & 15u];
    return boundary;
}

bool valid_submit_host(const std::string& host) {
    if (host.empty()) return false;
    // Only letters, digits and . - : [ ] pass: enough for a name, an address with a port or a
    // bracketed IPv6 address, while no space or line break reaches the Host line.
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == ':' || c == '[' || c == ']';
        if (!ok) return false;
    }
    return true;
}

HTTPTransfer& crash_report_transfer() {
    static HTTPTransfer transfer;
    return transfer;
}

bool SubmitCrashReport() {
    const std::string host = crash_window_settings().submit_host;
    if (!valid_submit_host(host)) return false;

    ApplicationHooks* app = application_hooks();
    ApplicationHooks no_application;
    // With nothing registered, the base class's defaults answer every call below.
    ApplicationHooks& hooks = app ? *app : no_application;
    const CrashReportState& state = crash_report_state();

    CrashUploadContent content;
    hooks.add_crash_report_fields(content.fields);
    content.product_name = hooks.product_name();
    content.product_version = hooks.product_version();
    content.user_text = crash_window_settings().user_text;
    content.title = state.title;
    content.text = state.text;
    content.attach = state.attach;
    if (content.attach) {
        Buffer file;
        // A failed read or a null buffer leaves the attachment empty while attach stays true, so
        // the body still carries an empty demo file part.
        if (hooks.demo_read_file(state.attachment_path, file) && file.data()) {
            if (static_cast<std::size_t>(file.byte_length()) <= kMaxUploadAttachment)
                content.attachment.assign(reinterpret_cast<const char*>(file.data()),
                                          static_cast<std::size_t>(file.byte_length()));
            else
                platform::debugger_output("crash report: the attachment is too large and is sent empty\n");
        }
    }

    // The boundary must not occur inside the parts it separates.
    std::string boundary = MakeMultipartBoundary();
    while (boundary_occurs_in(content, boundary)) boundary = MakeMultipartBoundary();
    crash_report_transfer().start_request(host, BuildCrashReportRequest(content, host, boundary));
    // true only means the request was started; its outcome is left to the transfer.
    return true;
}

}  // namespace Lark
