// The items the player holds in a level, and the process-wide names of the
// catalogue's light source (the lit part, its compound and its key object).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tovre::io {
class IStream;
class OStream;
}  // namespace tovre::io

namespace tovre::varnok::logic {

class Game;
class ObjsDataManager;

class Inventory {
public:
    using Item = std::pair<std::string, int32_t>;

    explicit Inventory(Game* game = nullptr) : game_(game) {}
    void set_game(Game* game) { game_ = game; }

    bool has_item(const std::string& key) const;
    // Some item's object data carries the key name.
    bool has_item_with_key(const std::string& key_name) const;
    // One more of the key; a count at the int32 limit stays there.
    void add_item(const std::string& key);
    bool remove_item(const std::string& key);
    bool remove_item_with_key(const std::string& key_name);

    const std::vector<Item>& items() const { return items_; }
    // Replaces the items (the player's starting items). Items with a count
    // below 1 are dropped and repeated keys are merged. Repeated keys whose
    // counts together pass the int32 limit are refused: false, and the
    // inventory is left empty.
    bool set_items(const std::vector<Item>& items);
    void clear() { items_.clear(); }

    void write(io::OStream& s) const;
    // Fails the stream (raising per its mask) on counts set_items refuses.
    void read(io::IStream& s);

    // One item record: u8 0, key string, int32 count (also the layout of the
    // items inside the player's progress records).
    static void write_item(io::OStream& s, const Item& item);
    static Item read_item(io::IStream& s);

private:
    // Index of the first item whose data carries the key name, or -1.
    int find_with_key(const std::string& key_name) const;
    void take_one(std::size_t index);

    Game* game_;
    std::vector<Item> items_;
};

struct LightSourceNames {
    std::string light_part_name;
    std::string compound_name;
    std::string key_obj_name;
    std::string compound_presentation;
    std::string light_part_presentation;

    bool complete() const;
    // Fills the process-wide record from the catalogue whenever any of its
    // names is empty, then returns it. Main thread only.
    static const LightSourceNames& get(const ObjsDataManager& manager);
    // The process-wide record itself (tests empty it between catalogues).
    static LightSourceNames& instance();
    // Fills a record from the catalogue (the fill step of get()).
    void fill(const ObjsDataManager& manager);
};

}  // namespace tovre::varnok::logic
