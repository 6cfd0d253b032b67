// Helpers shared by the task generators' sources.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "tovre/random.h"

namespace tovre::varnok::logic::generation_detail {

// Removes element i of a list whose order does not matter: the last element
// moves into its slot.
template <class T>
void swap_remove(std::vector<T>& v, std::size_t i) {
    if (i + 1 != v.size()) v[i] = std::move(v.back());
    v.pop_back();
}

// A random choice among n > 0 things.
inline std::size_t draw(std::size_t n) { return static_cast<std::size_t>(tovre::rand()) % n; }

// The log text of the checks (windows-1251): "Не найден объект c item = false и "
// (the letter before "item" is the Latin c).
inline constexpr const char* not_found_prefix =
    "\xcd\xe5 \xed\xe0\xe9\xe4\xe5\xed \xee\xe1\xfa\xe5\xea\xf2 c item = false \xe8 ";

}  // namespace tovre::varnok::logic::generation_detail
