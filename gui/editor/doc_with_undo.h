// A bounded history of binary snapshots of a document, for undo and redo.
// The document calls save_state right before every change; undo_state and
// redo_state step through the history and load the snapshot found there.
// Refinements supply save and load (the document's content to and from an
// object stream opened without header over an in-memory buffer).
//
//   class Notes : public tovre::DocWithUndo { ... };
//   notes.save_state();  notes.text = "new";        // a change
//   if (notes.can_undo()) notes.undo_state();       // the old text is back
//
// Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <list>

namespace tovre {

namespace io {
class IStream;
class MemBuf;
class OStream;
}  // namespace io

class DocWithUndo {
public:
    // The steady maximum of snapshots kept.
    static constexpr std::size_t max_snapshots = 1000;

    DocWithUndo();
    virtual ~DocWithUndo();
    DocWithUndo(const DocWithUndo&) = delete;
    DocWithUndo& operator=(const DocWithUndo&) = delete;

    // Writes the document's content.
    virtual void save(io::OStream& out) = 0;
    // Replaces the content with what the stream holds.
    virtual bool load(io::IStream& in) = 0;

    // Records the present content; called right before every change. After
    // an undo or redo it only drops the redo steps (the current snapshot
    // already holds the content from before the coming change).
    void save_state();
    // Steps one snapshot back and loads it (check can_undo first).
    void undo_state();
    // Steps one snapshot forward and loads it (check can_redo first).
    void redo_state();
    bool can_undo() const;
    bool can_redo() const;

    // The history, oldest first (for tests and diagnostics).
    std::size_t snapshot_count() const { return history_.size(); }
    // The bytes of the n-th snapshot, oldest first.
    const io::MemBuf& snapshot(std::size_t n) const;

private:
    using Buffer = boost::shared_ptr<io::MemBuf>;
    void load_from(const Buffer& buffer);

    std::list<Buffer> history_;
    std::list<Buffer>::iterator current_;
};

}  // namespace tovre
