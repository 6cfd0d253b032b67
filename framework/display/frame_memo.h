// The screen's memory of its last frame. The widgets draw every frame anew
// even when nothing on the screen changed; the memo holds each of the
// screen's draws back while the frame repeats the last one draw for draw,
// and when the frame is shown and every draw, every picture drawn and every
// argument were the same, the screen already holds that frame: nothing is
// drawn at all.
//
// That is only sound when the last frame's draws did not depend on what was
// on the screen before them: the frame must cover every pixel of the screen
// with opaque draws (its "covers"). A frame that does not is drawn in full
// every time.
//
// The first draw that differs from the last frame's draws the held ones,
// then itself, and every draw after it goes through at once. So does every
// draw once anything touched a picture that the frames draw (its pixels
// changed, handed out or freed: framework/graphics/image_watch.h); held
// draws are made before the picture changes. Drawing held back and made
// later lands on the same pixels as drawing at once: nothing else writes on
// the screen meanwhile.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "framework/graphics/color.h"
#include "framework/graphics/image_watch.h"

namespace Lark {

class DDImage;
class Image;

// The screen's drawing operations.
enum class FrameOp : uint8_t {
    polygon,
    fill_rect,
    clear_rect,
    line,
    line_smooth,
    spans,
    image,
    image_at_float,
    image_rotated,
    image_stretched,
    image_matrix,
    image_triangles,
    image_mirrored,
    image_stretched_mirrored,
};

// Reads back what a draw put into its arguments, in the same order.
class FrameArgsReader {
public:
    FrameArgsReader(const uint8_t* bytes, size_t size) : at_(bytes), end_(bytes + size) {}
    template <typename T>
    T get() {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        get_bytes(&value, sizeof(T));
        return value;
    }
    void get_bytes(void* out, size_t n) {
        if (size_t(end_ - at_) < n)
            n = size_t(end_ - at_);
        std::memcpy(out, at_, n);
        at_ += n;
    }

private:
    const uint8_t* at_;
    const uint8_t* end_;
};

class FrameMemo : public ImageWatcher {
public:
    explicit FrameMemo(DDImage& screen);
    ~FrameMemo() override;
    FrameMemo(const FrameMemo&) = delete;
    FrameMemo& operator=(const FrameMemo&) = delete;

    // Off: every draw is made at once (also with VARNOK_FRAME_MEMO=off in
    // the environment when the memo is made).
    void set_enabled(bool on);
    bool enabled() const { return enabled_; }

    // True while the screen's draws go straight to the pixels: the memo is
    // off, or a draw is being made now (held ones included).
    bool passing() const { return !enabled_ || drawing_; }

    // ---- one draw on the screen ----
    // The draw's arguments, appended before hold().
    template <typename T>
    void put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        put_bytes(&value, sizeof(T));
    }
    // Several of them, in order.
    template <typename... T>
    void put_all(const T&... values) {
        (put(values), ...);
    }
    void put_bytes(const void* bytes, size_t n);
    // The part of the screen the next draw can change (without it: all).
    void set_bounds(const IntRect& bounds) {
        bounds_ = bounds;
        bounded_ = true;
    }
    // The draw with the arguments put since the last call. True: held back,
    // the caller draws nothing. False: the caller draws it now, inside a
    // Drawing scope. `cover` is the part of the screen the draw makes opaque
    // whatever was there (empty for most draws); `repeatable` false for a
    // draw whose arguments point at memory the memo cannot compare.
    bool hold(FrameOp op, const Image* src, const IntRect& cover, bool repeatable = true);

    // Marks the screen's own drawing while it is made.
    class Drawing {
    public:
        explicit Drawing(FrameMemo& memo) : memo_(memo), was_(memo.drawing_) { memo_.drawing_ = true; }
        ~Drawing() { memo_.drawing_ = was_; }
        Drawing(const Drawing&) = delete;
        Drawing& operator=(const Drawing&) = delete;

    private:
        FrameMemo& memo_;
        bool was_;
    };

    // ---- the frame ----
    // The frame is about to be shown: draws what is still held unless the
    // frame repeats the last one. True when the screen's pixels are those
    // of the last frame shown (nothing was drawn for this one).
    bool finish_frame();
    // Something wrote on the screen past the memo: the next frame is drawn.
    void forget();
    // Someone reads the screen's pixels: the draws held so far are made.
    void draw_held_now() { stop_holding(); }

    // Frames finished, and of them those that repeated the last one.
    uint64_t frames() const { return frames_; }
    uint64_t repeated_frames() const { return repeated_; }
    // Frames that started from the screen kept part way through.
    uint64_t resumed_frames() const { return resumed_; }

    void image_touched(const Image* image) override;

    // The draws one frame keeps at most.
    static constexpr size_t most_commands = 1 << 16;

private:
    struct Command {
        FrameOp op;
        bool repeatable;
        const Image* src;
        size_t offset;
        size_t size;
        IntRect cover;
        IntRect bounds;
    };
    // A held command that differs from the last frame's, on pixels that a
    // later command may still cover whole.
    struct Difference {
        size_t index;
        IntRect area;
    };
    struct Frame {
        std::vector<Command> commands;
        std::vector<uint8_t> bytes;
        // The commands that cover, in order (their index).
        std::vector<size_t> covering;
        std::unordered_set<const Image*> images;
        bool repeatable = true;
        void clear();
    };

    bool same_command(size_t index) const;
    // Draws the held commands of this frame up to `end`.
    void draw_held(size_t end);
    // This frame differs from the last one at command `end` (or something
    // it draws is about to change): the held commands are drawn, from the
    // kept screen when there is one for an earlier command.
    // `keep`: the screen after the commands before `end` is kept when no
    // earlier one is.
    void stop_holding_at(size_t end, bool keep = false);
    void stop_holding() { stop_holding_at(now_.commands.size()); }
    // The last frame drew an opaque picture over `area` after its command
    // `index`.
    bool covered_later(size_t index, const IntRect& area) const;
    // The commands before `end` of this frame cover the whole screen.
    bool prefix_covers(size_t end) const;
    void watch();

    DDImage& screen_;
    bool enabled_ = true;
    bool drawing_ = false;
    bool watching_ = false;
    Frame last_;
    Frame now_;
    size_t args_from_ = 0;
    // The screen holds what last_ drew, and last_ drew every pixel whatever
    // was there before.
    bool last_valid_ = false;
    // Every command of now_ repeats last_ and none of them is drawn yet.
    bool holding_ = false;
    // The next command to draw (those before it are drawn).
    size_t drawn_to_ = 0;
    // A picture of last_ or now_ was touched since the last frame finished.
    bool dirty_ = false;
    uint64_t foreign_at_finish_ = 0;
    // The screen as it was after the first `kept_at_` commands of the last
    // frame (and of this one while it repeats it): a frame that first
    // differs at or after them starts from there.
    // This frame's differences not covered yet, while it is held.
    std::vector<Difference> differences_;
    IntRect bounds_;
    bool bounded_ = false;
    std::vector<uint8_t> kept_;
    size_t kept_at_ = 0;
    // Where the last frame that differed began to differ.
    size_t last_difference_ = SIZE_MAX;
    bool kept_valid_ = false;
    uint64_t frames_ = 0;
    uint64_t repeated_ = 0;
    uint64_t resumed_ = 0;
};

// True when `outer` holds all of `inner` (an empty inner is held anywhere).
bool contains(const IntRect& outer, const IntRect& inner);
// The smallest rectangle holding both (an empty one adds nothing).
IntRect unite(const IntRect& a, const IntRect& b);
// True when the rectangles together cover every pixel of a width x height
// screen.
bool rects_cover(const std::vector<IntRect>& rects, int32_t width, int32_t height);

}  // namespace Lark
