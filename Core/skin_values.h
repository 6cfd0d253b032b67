// What the session reads from the primary UI skin: typed attributes of a
// skin node and the localised texts of the text table. The UI layer
// installs its skin here once it has loaded it; until then (and in tools
// and tests without a skin) no skin is installed and the session reads
// nothing from it.
#pragma once

#include <cstdint>
#include <string>

namespace tovre::varnok::core {

class SkinValues {
public:
    virtual ~SkinValues() = default;
    // The node at `path` ("menu/best-results/default/player1") has the attribute.
    virtual bool has_attribute(const std::string& path, const std::string& attribute) const = 0;
    // The attribute as an integer (the skin's conversion error when it is not one).
    virtual std::int32_t get_int(const std::string& path, const std::string& attribute) const = 0;
    // The localised text of a key; the key itself when the table has none.
    virtual std::string text(const std::string& key) const = 0;
};

// Installs the primary skin (null removes it); returns the previous one.
// The skin is not owned.
SkinValues* set_primary_skin_values(SkinValues* skin);
SkinValues* primary_skin_values();

}  // namespace tovre::varnok::core
