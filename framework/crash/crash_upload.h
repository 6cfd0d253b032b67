// The crash report upload: one HTTP/1.1 multipart/form-data POST to
// "/deluxe_error.php" on the configured submit host, carrying the
// application's own fields, the product name and version, the user's
// description, the report title and text and, when there is one, the demo
// recorded up to the fault. Each upload draws a new random boundary. The
// body is capped: the report text, the user text and the attachment each
// have a size limit (an attachment over its limit is sent empty).
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace Lark {

class HTTPTransfer;

constexpr std::size_t kMaxUploadReportText = 1u << 20;
constexpr std::size_t kMaxUploadAttachment = 8u << 20;

struct CrashUploadContent {
    std::map<std::string, std::string> fields;  // sent first, in name order
    std::string product_name;
    std::string product_version;
    std::string user_text;
    std::string title;
    std::string text;
    bool attach = false;
    std::string attachment;  // the file's bytes
};

// The multipart body with the given boundary (caps applied).
std::string BuildCrashReportBody(const CrashUploadContent& content, const std::string& boundary);
// The request line, headers and body.
std::string BuildCrashReportRequest(const CrashUploadContent& content, const std::string& host,
                                    const std::string& boundary);
// 27 dashes and 24 random hexadecimal digits.
std::string MakeMultipartBoundary();
// A host text fit for the request: letters, digits, '.', '-', ':', '[' and
// ']' only, not empty.
bool valid_submit_host(const std::string& host);

// The process-wide transfer that uploads go through.
HTTPTransfer& crash_report_transfer();

// Gathers the report, the user text, the attachment and the application's
// fields, builds the request and starts the transfer to the submit host.
// Nothing happens (false) when the host is empty or not a host name.
bool SubmitCrashReport();

}  // namespace Lark
