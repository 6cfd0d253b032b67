/*
 * Keeps snapshots of the document in a list with an iterator into it. When the iterator is at
 * end(), the live content is not yet recorded; otherwise it equals the snapshot the iterator
 * points at. save_state either appends the live content or, after an undo, cuts off the redo
 * steps. undo_state first records the live content so that redo can come back to it, and load_from
 * rewinds a buffer before it loads from it.
 */
#include "gui/editor/doc_with_undo.h"

#include <iterator>

#include "tovre/io/filebuf.h"
#include "tovre/io/stream.h"
#include "tovre/log.h"

namespace tovre {

namespace {

const LogChannel& undo_log() {
    static LogChannel channel("UndoBug", log_information);
    return channel;
}

void trace(const char* what) {
    if (undo_log().enabled()) undo_log().entry() << what << std::endl;
}

}  // namespace

DocWithUndo::DocWithUndo() : current_(history_.end()) {}

DocWithUndo::~DocWithUndo() = default;

void DocWithUndo::save_state() {
    trace("DocWithUndo::save_state()");
    // No undo is in progress, so the present content is serialised into a new buffer at the back.
    if (current_ == history_.end()) {
        Buffer buffer(new io::MemBuf);
        io::OStream out(buffer.get());
        out.set_options(0);
        save(out);
        out.flush();
        history_.push_back(buffer);
        current_ = history_.end();
    } else {
        // After an undo, the snapshot at current_ already holds the live content. The later
        // snapshots are dropped, and the next undo records the live content anew.
        history_.erase(std::next(current_), history_.end());
        current_ = history_.end();
    }
    // Each call adds at most one snapshot and drops at most one, so the history never grows past
    // max_snapshots.
    if (history_.size() > max_snapshots) history_.pop_front();
}

void DocWithUndo::undo_state() {
    trace("DocWithUndo::undo_state()");
    // History [A] with live content B: the save makes it [A, B] with current_ at B, then the step
    // back loads A, and a redo can return to B.
    if (current_ == history_.end()) {
        save_state();
        current_ = std::prev(history_.end());
    }
    // Only one snapshot: nothing older exists, so nothing is loaded.
    if (current_ == history_.begin()) return;
    --current_;
    load_from(*current_);
}

void DocWithUndo::redo_state() {
    // A redo needs a snapshot after current_; at end() there is none.
    if (current_ == history_.end() || std::next(current_) == history_.end()) return;
    ++current_;
    load_from(*current_);
}

// An empty history has begin equal to end, so it gives false.
bool DocWithUndo::can_undo() const { return current_ != history_.begin(); }

bool DocWithUndo::can_redo() const { return current_ != history_.end() && std::next(current_) != history_.end(); }

// No range check: n must be below snapshot_count().
const io::MemBuf& DocWithUndo::snapshot(std::size_t n) const { return **std::next(history_.begin(), long(n)); }

void DocWithUndo::load_from(const Buffer& buffer) {
    // The same buffer is read again on each undo and redo, so reading starts from byte 0.
    buffer->pubseekpos(0, std::ios_base::in);
    io::IStream in(buffer.get());
    in.set_options(0);
    load(in);
}

}  // namespace tovre
