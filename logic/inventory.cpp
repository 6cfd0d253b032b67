/*
 * Keeps the inventory as an ordered list of (key, count) pairs with unique keys and positive
 * counts. The key-based lookups ask the game's object data manager which item carries a key. Items
 * serialize as a version byte, the key and then the count. LightSourceNames is a process-wide
 * cache of the object names of the one-part light compound, filled lazily from a manager.
 */
#include "logic/inventory.h"

#include <limits>

#include "logic/game.h"
#include "logic/objs_data.h"

namespace tovre::varnok::logic {

bool Inventory::has_item(const std::string& key) const {
    for (const auto& item : items_)
        if (item.first == key) return true;
    return false;
}

// Without a game or a manager nothing is found. Otherwise the result is the first item in list
// order whose object data contains the key.
int Inventory::find_with_key(const std::string& key_name) const {
    if (!game_ || !game_->objs_data_manager()) return -1;
    const ObjsDataManager& manager = *game_->objs_data_manager();
    KeysHolder keys;
    keys.add(key_name);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const auto data = manager.find_obj_data(items_[i].first);
        if (data && data->contain_keys(manager, keys)) return static_cast<int>(i);
    }
    return -1;
}

bool Inventory::has_item_with_key(const std::string& key_name) const { return find_with_key(key_name) >= 0; }

void Inventory::add_item(const std::string& key) {
    for (auto& item : items_) {
        if (item.first == key) {
            // A count at the largest value stays there.
            if (item.second < std::numeric_limits<int32_t>::max()) ++item.second;
            return;
        }
    }
    items_.emplace_back(key, 1);
}

void Inventory::take_one(std::size_t index) {
    // The index must be valid. The count drops by one and the entry is erased at zero, which keeps
    // the other items in order.
    if (--items_[index].second <= 0) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

bool Inventory::remove_item(const std::string& key) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].first == key) {
            take_one(i);
            return true;
        }
    }
    return false;
}

bool Inventory::remove_item_with_key(const std::string& key_name) {
    const int i = find_with_key(key_name);
    if (i < 0) return false;
    take_one(static_cast<std::size_t>(i));
    return true;
}

// Counts below 1 are dropped and repeated keys are summed: ("a",2) and ("a",3) become ("a",5). On
// overflow the inventory is emptied and false is returned.
bool Inventory::set_items(const std::vector<Item>& items) {
    items_.clear();
    for (const auto& item : items) {
        if (item.second < 1) continue;
        bool merged = false;
        for (auto& mine : items_) {
            if (mine.first == item.first) {
                if (mine.second > std::numeric_limits<int32_t>::max() - item.second) {
                    // No game gives that many of one item: the list is damaged.
                    items_.clear();
                    return false;
                }
                mine.second += item.second;
                merged = true;
                break;
            }
        }
        if (!merged) items_.push_back(item);
    }
    return true;
}

bool LightSourceNames::complete() const {
    return !light_part_name.empty() && !compound_name.empty() && !key_obj_name.empty() &&
           !compound_presentation.empty() && !light_part_presentation.empty();
}

void LightSourceNames::fill(const ObjsDataManager& manager) {
    light_part_name.clear();
    compound_name.clear();
    std::string turn_on_key;
    // The loop does not break, so when several one-part compounds have a light source with a
    // turn-on key, the last one wins.
    for (const auto& data : manager.select_by_kind(kCompoundData)) {
        const auto* compound = static_cast<const CompoundObjData*>(data.get());
        if (compound->parts.size() != 1) continue;
        const auto& part = compound->parts.front();
        const auto presentation = manager.find_presentation(part.presentation);
        if (!presentation || !presentation->light_source || presentation->light_source->turn_on_obj_key.empty())
            continue;
        light_part_name = part.item_obj_name;
        compound_name = compound->name();
        compound_presentation = compound->presentation;
        light_part_presentation = part.presentation;
        turn_on_key = presentation->light_source->turn_on_obj_key;
    }
    if (turn_on_key.empty()) return;
    KeysHolder keys;
    keys.add(turn_on_key);
    // The key object is the first object, in the data map's order, that contains the turn-on key.
    for (const auto& [name, data] : manager.data()->objects) {
        if (data && data->contain_keys(manager, keys)) {
            key_obj_name = data->name();
            break;
        }
    }
}

LightSourceNames& LightSourceNames::instance() {
    static LightSourceNames names;
    return names;
}

const LightSourceNames& LightSourceNames::get(const ObjsDataManager& manager) {
    LightSourceNames& names = instance();
    // Filling repeats on each call until every name is set. After that, later calls with another
    // manager get the cached names.
    if (!names.complete()) names.fill(manager);
    return names;
}

}  // namespace tovre::varnok::logic

#include "logic/io_helpers.h"

namespace tovre::varnok::logic {

// The zero byte is the version that read_item consumes through read_version.
void Inventory::write_item(io::OStream& s, const Item& item) {
    io::write_byte(s, 0);
    io::write(s, item.first);
    io::write(s, item.second);
}

Inventory::Item Inventory::read_item(io::IStream& s) {
    Item item{std::string(), 0};
    read_version(s);
    io::read(s, item.first);
    io::read(s, item.second);
    return item;
}

void Inventory::write(io::OStream& s) const {
    io::write_byte(s, 0);
    io::write_count(s, items_.size());
    for (const auto& item : items_) write_item(s, item);
}

void Inventory::read(io::IStream& s) {
    items_.clear();
    read_version(s);
    int32_t count = 0;
    // If the count cannot be read, the inventory stays empty.
    if (!io::read_count(s, count, 9)) return;
    std::vector<Item> read_items;
    // Reading stops once the stream fails, and an item whose read failed is dropped.
    for (int32_t i = 0; i < count && s.good(); ++i) {
        Item item = read_item(s);
        if (s.good()) read_items.push_back(std::move(item));
    }
    // Keys stay unique and counts positive whatever the file holds; counts
    // that cannot be summed mark the file as damaged.
    if (!set_items(read_items)) s.set_state(io::Stream::failbit);
}

}  // namespace tovre::varnok::logic
