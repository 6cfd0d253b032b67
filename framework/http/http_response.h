// Strict reader of an HTTP/1.x response that arrives in pieces: the status
// line, the header lines, then a body announced by Content-Length, sent in
// chunks, or running until the server closes the connection. Anything that
// does not follow the protocol ends the response as malformed, and a
// response longer than its byte cap ends it as too large. Pure text work, no
// sockets; used by the HTTP transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Lark {

class HttpResponseParser {
public:
    enum class Outcome {
        need_more,       // nothing decided yet: feed more bytes
        complete,        // the whole body of a status 200 response is in
        not_found,       // status 404 (the body is not read)
        status_failure,  // any status other than 200 and 404
        malformed,       // not a well-formed response
        too_large,       // more bytes than the cap
    };

    explicit HttpResponseParser(std::size_t max_bytes);

    // Takes the next received bytes. Once an outcome other than need_more is
    // given, later calls repeat it and read nothing.
    Outcome feed(const char* data, std::size_t count);
    // The server closed the connection: a body that runs to the close is
    // complete; a response cut short anywhere else is malformed.
    Outcome finish();

    Outcome outcome() const { return outcome_; }
    int status() const { return status_; }
    // The value of the Content-Length header, -1 when there was none.
    std::int64_t content_length() const { return content_length_; }
    const std::string& body() const { return body_; }

private:
    enum class Stage { status_line, headers, chunk_size, chunk_data, chunk_end, length_body, close_body, done };

    Outcome fail(Outcome outcome);
    // The next CR LF-ended line from pos_ (without its end) into *line;
    // false when no whole line is there yet. A bare LF is malformed.
    bool next_line(std::string* line, bool* bad);
    bool read_status_line(const std::string& line);
    bool read_header_line(const std::string& line);
    void end_headers();
    Outcome step();

    std::size_t max_bytes_;
    std::size_t received_ = 0;
    std::string pending_;  // received bytes not yet consumed, from pos_
    std::size_t pos_ = 0;
    Stage stage_ = Stage::status_line;
    Outcome outcome_ = Outcome::need_more;
    int status_ = 0;
    std::int64_t content_length_ = -1;
    std::int64_t remaining_ = 0;
    bool chunked_ = false;
    std::string body_;
};

}  // namespace Lark
