/*
 * Gives a cursor kind's name from a table indexed by the enum value, so the table's order must
 * follow the enum's.
 */
#include "logic/services.h"

namespace tovre::varnok::logic {

const char* CursorKind::name(int32_t kind) {
    static const char* const kNames[count] = {"pointer", "candle",   "match",        "lock_open",     "lock",
                                              "magnify", "attach",   "turn_on",      "turn_off",      "ghost_inside",
                                              "ghost_outside", "hand", "dragging"};
    if (kind < 0 || kind >= count) return "";
    return kNames[kind];
}

}  // namespace tovre::varnok::logic
