/*
 * Parses an HTTP/1.x response incrementally. feed appends received bytes and runs a stage machine:
 * status line, then header lines, then a body read by length, by chunks, or until finish reports
 * the connection closed. Only status 200 moves on to the headers; 404 and other codes end at once
 * with their own outcomes. After any outcome other than need_more, feed and finish return it
 * unchanged. Unread input lives in pending_ from pos_, and consumed text is erased at the next
 * feed.
 */
#include "framework/http/http_response.h"

#include <algorithm>
#include <string_view>

#include "tovre/text/text_utils.h"

namespace Lark {

namespace {

// Longest status or header line, and longest chunk-size line, accepted.
constexpr std::size_t kMaxLine = 8192;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for any non-hex character; the chunk-size parser treats that as malformed.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Token characters of a header name (RFC 9110).
bool is_token_char(char c) {
    if (c >= '0' && c <= '9') return true;
    // OR-ing with 0x20 folds upper-case letters onto lower case. Non-letters such as '@' or '['
    // land outside a..z.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string trim_blanks(const std::string& text) {
    std::size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    return text.substr(a, b - a);
}

}  // namespace

// max_bytes caps the total of all bytes passed to feed, headers included.
HttpResponseParser::HttpResponseParser(std::size_t max_bytes) : max_bytes_(max_bytes) {}

// Ends parsing: stage done and buffered input dropped, so later calls return this outcome.
HttpResponseParser::Outcome HttpResponseParser::fail(Outcome outcome) {
    outcome_ = outcome;
    stage_ = Stage::done;
    pending_.clear();
    pos_ = 0;
    return outcome_;
}

HttpResponseParser::Outcome HttpResponseParser::feed(const char* data, std::size_t count) {
    if (outcome_ != Outcome::need_more) return outcome_;
    // Bytes are counted before parsing, so a single oversized feed fails even if its tail would
    // never be read.
    received_ += count;
    if (received_ > max_bytes_) return fail(Outcome::too_large);
    // Drop what was consumed before appending, so the pending text stays small.
    if (pos_ > 0) {
        pending_.erase(0, pos_);
        pos_ = 0;
    }
    pending_.append(data, count);
    return step();
}

HttpResponseParser::Outcome HttpResponseParser::finish() {
    if (outcome_ != Outcome::need_more) return outcome_;
    // Only a body delimited by connection close can end here. Any other stage, such as a short
    // length body, is malformed.
    if (stage_ == Stage::close_body) {
        outcome_ = Outcome::complete;
        stage_ = Stage::done;
        return outcome_;
    }
    return fail(Outcome::malformed);
}

// Returns false both when more data is needed and on bad input; `bad` tells the two apart. On
// success pos_ moves past the CRLF.
bool HttpResponseParser::next_line(std::string* line, bool* bad) {
    *bad = false;
    std::size_t lf = pending_.find('\n', pos_);
    if (lf == std::string::npos) {
        // No LF yet but over kMaxLine bytes pending is rejected, so one endless line cannot keep
        // growing.
        if (pending_.size() - pos_ > kMaxLine) *bad = true;
        return false;
    }
    // Every line must end in CRLF. A bare LF, including one at pos_ with no byte before it, is
    // bad.
    if (lf == pos_ || pending_[lf - 1] != '\r' || lf - pos_ - 1 > kMaxLine) {
        *bad = true;
        return false;
    }
    line->assign(pending_, pos_, lf - 1 - pos_);
    // A stray CR or NUL inside the line is rejected.
    if (line->find('\r') != std::string::npos || line->find('\0') != std::string::npos) {
        *bad = true;
        return false;
    }
    pos_ = lf + 1;
    return true;
}

// Example: in "HTTP/1.1 200 OK", index 7 is '1', index 8 a space, 9..11 "200" and 12 a space
// before the reason text.
bool HttpResponseParser::read_status_line(const std::string& line) {
    // "HTTP/1.x SSS" then nothing or a blank and a reason text.
    if (line.size() < 12 || line.compare(0, 7, "HTTP/1.") != 0 || !is_digit(line[7]) || line[8] != ' ')
        return false;
    if (!is_digit(line[9]) || !is_digit(line[10]) || !is_digit(line[11])) return false;
    if (line.size() > 12 && line[12] != ' ') return false;
    status_ = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    return true;
}

bool HttpResponseParser::read_header_line(const std::string& line) {
    std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string::npos) return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!is_token_char(line[i])) return false;
    std::string name = to_lower(line.substr(0, colon));
    std::string value = trim_blanks(line.substr(colon + 1));
    if (name == "content-length") {
        // At most 18 decimal digits, so the value always fits in int64.
        if (value.empty() || value.size() > 18) return false;
        std::int64_t n = 0;
        for (char c : value) {
            if (!is_digit(c)) return false;
            n = n * 10 + (c - '0');
        }
        // A repeated Content-Length must carry the same value.
        if (content_length_ >= 0 && content_length_ != n) return false;
        content_length_ = n;
    } else if (name == "transfer-encoding") {
        // Any coding other than identity means the body comes in chunks.
        if (to_lower(value) != "identity") chunked_ = true;
    }
    return true;
}

void HttpResponseParser::end_headers() {
    // Chunked transfer takes precedence over any Content-Length. With neither, the body runs until
    // finish.
    if (chunked_) {
        stage_ = Stage::chunk_size;
    } else if (content_length_ >= 0) {
        remaining_ = content_length_;
        stage_ = Stage::length_body;
    } else {
        stage_ = Stage::close_body;
    }
}

HttpResponseParser::Outcome HttpResponseParser::step() {
    std::string line;
    bool bad = false;
    // Each stage either returns or switches stage and loops, so one feed can parse several lines
    // and body parts.
    for (;;) {
        switch (stage_) {
            case Stage::status_line:
                if (!next_line(&line, &bad)) return bad ? fail(Outcome::malformed) : outcome_;
                if (!read_status_line(line)) return fail(Outcome::malformed);
                if (status_ == 404) return fail(Outcome::not_found);
                if (status_ != 200) return fail(Outcome::status_failure);
                stage_ = Stage::headers;
                break;
            case Stage::headers:
                if (!next_line(&line, &bad)) return bad ? fail(Outcome::malformed) : outcome_;
                if (line.empty()) {
                    end_headers();
                } else if (line[0] == ' ' || line[0] == '\t' || !read_header_line(line)) {
                    return fail(Outcome::malformed);  // folded or broken header line
                }
                break;
            case Stage::chunk_size: {
                if (!next_line(&line, &bad)) return bad ? fail(Outcome::malformed) : outcome_;
                // Chunk extensions after ';' are dropped. At most 15 hex digits keep the size
                // below 2^60, which fits in int64.
                std::string size_text = trim(line.substr(0, line.find(';')));
                if (size_text.empty() || size_text.size() > 15) return fail(Outcome::malformed);
                std::int64_t size = 0;
                for (char c : size_text) {
                    int v = hex_value(c);
                    if (v < 0) return fail(Outcome::malformed);
                    size = size * 16 + v;
                }
                // The final CRLF and any trailers after the zero chunk are never read.
                if (size == 0) {
                    // The last chunk: trailers, if any, are not needed.
                    outcome_ = Outcome::complete;
                    stage_ = Stage::done;
                    return outcome_;
                }
                remaining_ = size;
                stage_ = Stage::chunk_data;
                break;
            }
            case Stage::chunk_data:
            case Stage::length_body: {
                std::size_t available = pending_.size() - pos_;
                // Takes whatever is buffered up to the remaining count. A Content-Length of 0
                // completes in the same step.
                std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(remaining_, available));
                body_.append(pending_, pos_, n);
                pos_ += n;
                remaining_ -= static_cast<std::int64_t>(n);
                if (remaining_ > 0) return outcome_;
                if (stage_ == Stage::length_body) {
                    outcome_ = Outcome::complete;
                    stage_ = Stage::done;
                    return outcome_;
                }
                stage_ = Stage::chunk_end;
                break;
            }
            case Stage::chunk_end:
                // Waits until both bytes of the CRLF after the chunk data have arrived.
                if (pending_.size() - pos_ < 2) return outcome_;
                if (pending_[pos_] != '\r' || pending_[pos_ + 1] != '\n') return fail(Outcome::malformed);
                pos_ += 2;
                stage_ = Stage::chunk_size;
                break;
            case Stage::close_body:
                // All input is body here. Only finish completes it.
                body_.append(pending_, pos_, std::string::npos);
                pos_ = pending_.size();
                return outcome_;
            case Stage::done:
                return outcome_;
        }
    }
}

}  // namespace Lark
