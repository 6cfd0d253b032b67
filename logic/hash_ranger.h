// A range index of axis-aligned rectangles, keyed by horizontal bands: each
// rectangle is filed under the band of its top edge (y1 / cell size,
// truncated) and then its left edge. A query walks the bands that can reach
// the query rectangle and, inside each band, jumps with ordered lookups to
// the first rectangle that can reach it and leaves the band as soon as the
// left edges pass the query's right edge.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>

#include "tovre/math/float_to_int.h"

namespace tovre::hashranger {

template <class T>
struct Rect {
    T x1{}, y1{}, x2{}, y2{};
    bool operator==(const Rect&) const = default;
};

template <class T, class V>
class HashRanger {
public:
    using Key = std::pair<std::int32_t, T>;  // band, then left edge
    struct Entry {
        Rect<T> rect;
        V value;
    };
    // Entries with equal keys keep their insertion order; a position stays
    // valid while other entries are inserted or erased.
    using Container = std::multimap<Key, Entry>;
    using Position = typename Container::iterator;

    explicit HashRanger(T cell_size) : cell_(cell_size) {}

    Position insert(const Rect<T>& r, const V& value) {
        if (r.x2 - r.x1 > max_width_) max_width_ = r.x2 - r.x1;
        if (r.y2 - r.y1 > max_height_) max_height_ = r.y2 - r.y1;
        return entries_.emplace(Key(band_of(r.y1 / cell_), r.x1), Entry{r, value});
    }

    // The largest width and height stay as they were.
    void erase(Position pos) { entries_.erase(pos); }

    void clear() { entries_.clear(); }

    // Calls visit(entry) for every entry whose rectangle strictly overlaps q.
    template <class Visitor>
    void for_each_overlapping(const Rect<T>& q, Visitor&& visit) const {
        const T min_x = q.x1 - max_width_;
        const T inv = T(1) / cell_;
        const std::int32_t last_band = band_of(q.y2 * inv);
        const std::int32_t first_band = band_of((q.y1 - max_height_) * inv);
        auto pos = entries_.lower_bound(Key(first_band, min_x));
        while (pos != entries_.end()) {
            const std::int32_t band = pos->first.first;
            if (band > last_band) break;
            if (pos->first.second < min_x) {
                pos = entries_.lower_bound(Key(band, min_x));
                continue;
            }
            if (pos->first.second >= q.x2) {
                if (band == std::numeric_limits<std::int32_t>::max()) break;
                pos = entries_.lower_bound(Key(band + 1, min_x));
                continue;
            }
            const auto next = std::next(pos);
            const Rect<T>& r = pos->second.rect;
            if (r.x2 > q.x1 && r.y2 > q.y1 && r.y1 < q.y2) visit(pos->second);
            pos = next;
        }
    }

    T cell_size() const { return cell_; }
    T max_width() const { return max_width_; }
    T max_height() const { return max_height_; }
    std::size_t size() const { return entries_.size(); }

private:
    // Truncation toward zero, held inside the int32 range (NaN gives 0).
    static std::int32_t band_of(T v) { return tovre::math::saturating_int<std::int32_t>(v); }

    T cell_;
    T max_width_{};
    T max_height_{};
    Container entries_;
};

}  // namespace tovre::hashranger
