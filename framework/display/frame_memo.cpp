// The screen's memory of its last frame (see frame_memo.h).
#include "framework/display/frame_memo.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "framework/display/dd_image.h"

namespace Lark {

void FrameMemo::Frame::clear() {
    commands.clear();
    bytes.clear();
    covering.clear();
    images.clear();
    repeatable = true;
}

FrameMemo::FrameMemo(DDImage& screen) : screen_(screen), foreign_at_finish_(foreign_image_touches()) {
    const char* v = std::getenv("VARNOK_FRAME_MEMO");
    enabled_ = !(v && std::string(v) == "off");
}

FrameMemo::~FrameMemo() {
    if (watching_)
        clear_image_watcher(this);
}

void FrameMemo::set_enabled(bool on) {
    if (on == enabled_)
        return;
    if (!on) {
        stop_holding();
        forget();
    }
    enabled_ = on;
}

void FrameMemo::watch() {
    if (image_watcher() == this)
        return;
    // Touches made while another display's memo watched (or none did) went
    // unseen: what the screen holds can no longer be trusted.
    if (watching_) {
        last_valid_ = false;
        kept_valid_ = false;
        dirty_ = true;
    }
    set_image_watcher(this);
    watching_ = true;
}

void FrameMemo::put_bytes(const void* bytes, size_t n) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    now_.bytes.insert(now_.bytes.end(), b, b + n);
}

bool FrameMemo::same_command(size_t index) const {
    if (index >= last_.commands.size())
        return false;
    const Command& a = last_.commands[index];
    const Command& b = now_.commands[index];
    return a.op == b.op && a.src == b.src && a.repeatable && b.repeatable && a.size == b.size &&
           std::memcmp(last_.bytes.data() + a.offset, now_.bytes.data() + b.offset, a.size) == 0;
}

bool FrameMemo::hold(FrameOp op, const Image* src, const IntRect& cover, bool repeatable) {
    watch();
    if (now_.commands.size() >= most_commands) {
        // Drawing that is never shown (a program that paints without
        // presenting) is not kept without end: it is drawn, and this frame
        // will not be repeated.
        stop_holding();
        std::vector<uint8_t> args(now_.bytes.begin() + std::ptrdiff_t(args_from_), now_.bytes.end());
        now_.clear();
        now_.repeatable = false;
        now_.bytes = std::move(args);
        drawn_to_ = 0;
        args_from_ = 0;
    }
    const size_t index = now_.commands.size();
    const IntRect whole(0, 0, screen_.get_width(), screen_.get_height());
    now_.commands.push_back(
        Command{op, repeatable, src, args_from_, now_.bytes.size() - args_from_, cover, bounded_ ? bounds_ : whole});
    bounded_ = false;
    args_from_ = now_.bytes.size();
    if (src)
        now_.images.insert(src);
    if (cover.width > 0 && cover.height > 0)
        now_.covering.push_back(index);
    if (!repeatable)
        now_.repeatable = false;
    if (index == 0) {
        holding_ = last_valid_ && !dirty_ && foreign_image_touches() == foreign_at_finish_;
        // A frame drawn from its start may draw anything before the kept
        // point.
        if (!holding_)
            kept_valid_ = false;
    }
    if (holding_ && same_command(index)) {
        // A repeated opaque draw hides the differences it covers.
        const IntRect& c = now_.commands[index].cover;
        if (c.width > 0)
            differences_.erase(std::remove_if(differences_.begin(), differences_.end(),
                                              [&](const Difference& d) { return contains(c, d.area); }),
                               differences_.end());
        return true;
    }
    if (holding_ && repeatable && index < last_.commands.size() && differences_.size() < 256) {
        // Differs, but where the last frame drew an opaque picture over it
        // later (a picture under a dialog) the difference will not show:
        // held while that can still come.
        const IntRect area = unite(now_.commands[index].bounds, last_.commands[index].bounds);
        if (covered_later(index, area)) {
            differences_.push_back(Difference{index, area});
            return true;
        }
    }
    // From here on this frame is drawn as it comes.
    stop_holding_at(index, true);
    drawn_to_ = index + 1;
    return false;
}

bool FrameMemo::covered_later(size_t index, const IntRect& area) const {
    for (auto i = std::upper_bound(last_.covering.begin(), last_.covering.end(), index); i != last_.covering.end(); ++i)
        if (contains(last_.commands[*i].cover, area))
            return true;
    return false;
}

bool FrameMemo::prefix_covers(size_t end) const {
    std::vector<IntRect> covers;
    for (size_t i : now_.covering)
        if (i < end)
            covers.push_back(now_.commands[i].cover);
    return rects_cover(covers, screen_.get_width(), screen_.get_height());
}

void FrameMemo::stop_holding_at(size_t end, bool keep) {
    if (!holding_)
        return;
    holding_ = false;
    // The kept screen fits while this frame drew the same before its point
    // (differences there were covered before it or are covered after it).
    for (const Difference& d : differences_)
        if (d.index < kept_at_)
            kept_valid_ = false;
    differences_.clear();
    if (kept_valid_ && kept_at_ > end)
        kept_valid_ = false;
    if (kept_valid_ && kept_at_ > drawn_to_) {
        if (screen_.load_screen_pixels(kept_)) {
            drawn_to_ = kept_at_;
            ++resumed_;
        } else {
            kept_valid_ = false;
        }
    }
    draw_held(end);
    // Kept for the next frames that differ here or later: when none is kept
    // yet, or when two frames in a row differed here, after the kept point.
    // What the first commands drew must not depend on what was on the
    // screen before them.
    const bool again = keep && end == last_difference_;
    if (keep)
        last_difference_ = end;
    if (keep && (!kept_valid_ || (again && kept_at_ < end)) && end > 0 && prefix_covers(end)) {
        kept_valid_ = screen_.save_screen_pixels(kept_);
        kept_at_ = end;
    }
}

void FrameMemo::draw_held(size_t end) {
    Drawing now(*this);
    for (; drawn_to_ < end; ++drawn_to_) {
        const Command& c = now_.commands[drawn_to_];
        FrameArgsReader args(now_.bytes.data() + c.offset, c.size);
        screen_.replay(c.op, const_cast<Image*>(c.src), args);
    }
}

void FrameMemo::image_touched(const Image* image) {
    if (drawing_)
        return;
    if (image == &screen_) {
        // Someone reads or writes the screen's pixels: they must be this
        // frame's so far, and the memo no longer knows what they hold.
        stop_holding();
        last_valid_ = false;
        kept_valid_ = false;
        dirty_ = true;
        return;
    }
    if (now_.images.count(image) || last_.images.count(image)) {
        stop_holding();
        dirty_ = true;
    }
}

bool FrameMemo::finish_frame() {
    watch();
    ++frames_;
    const uint64_t foreign = foreign_image_touches();
    const bool untouched = !dirty_ && foreign == foreign_at_finish_;
    bool repeated = false;
    if (now_.commands.empty()) {
        // Nothing drawn: the screen still holds the last frame, which is
        // drawn again next time unless everything it draws stayed as it was.
        last_valid_ = last_valid_ && untouched;
    } else if (holding_ && untouched && now_.commands.size() == last_.commands.size() && differences_.empty()) {
        repeated = true;
        ++repeated_;
    } else {
        // A picture this frame drew that changed after it was drawn would
        // be drawn differently next time.
        stop_holding();
        last_valid_ = untouched && now_.repeatable && prefix_covers(now_.commands.size());
        std::swap(last_, now_);
    }
    holding_ = false;
    differences_.clear();
    now_.clear();
    args_from_ = 0;
    drawn_to_ = 0;
    dirty_ = false;
    foreign_at_finish_ = foreign;
    return repeated;
}

void FrameMemo::forget() {
    stop_holding();
    last_valid_ = false;
    kept_valid_ = false;
}

bool contains(const IntRect& outer, const IntRect& inner) {
    if (inner.width <= 0 || inner.height <= 0)
        return true;
    return inner.x >= outer.x && inner.y >= outer.y && int64_t(inner.x) + inner.width <= int64_t(outer.x) + outer.width &&
           int64_t(inner.y) + inner.height <= int64_t(outer.y) + outer.height;
}

IntRect unite(const IntRect& a, const IntRect& b) {
    if (a.width <= 0 || a.height <= 0)
        return b;
    if (b.width <= 0 || b.height <= 0)
        return a;
    const int64_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int64_t x1 = std::max(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    const int64_t y1 = std::max(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    return IntRect(int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0));
}

bool rects_cover(const std::vector<IntRect>& rects, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0)
        return true;
    // Bands between the rectangles' top and bottom edges; each band is
    // covered when the rectangles crossing it cover its whole width.
    std::vector<int64_t> edges{0, height};
    for (const IntRect& r : rects) {
        edges.push_back(std::clamp<int64_t>(r.y, 0, height));
        edges.push_back(std::clamp<int64_t>(int64_t(r.y) + r.height, 0, height));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const int64_t top = edges[i], bottom = edges[i + 1];
        spans.clear();
        for (const IntRect& r : rects)
            if (r.width > 0 && r.y <= top && int64_t(r.y) + r.height >= bottom)
                spans.emplace_back(r.x, int64_t(r.x) + r.width);
        std::sort(spans.begin(), spans.end());
        int64_t reached = 0;
        for (const auto& s : spans) {
            if (s.first > reached)
                break;
            reached = std::max(reached, s.second);
        }
        if (reached < width)
            return false;
    }
    return true;
}

}  // namespace Lark
