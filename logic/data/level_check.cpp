/*
 * Lists the missing or unreadable pictures of a started level's placed objects, and turns that
 * list into sentences.
 */
#include "logic/data/level_check.h"

#include <boost/pointer_cast.hpp>
#include <set>

#include "logic/data/objs_data_reader.h"
#include "logic/game.h"
#include "logic/obj.h"
#include "logic/objs_data.h"

namespace tovre::varnok::core {

std::vector<UndrawablePicture> undrawable_level_pictures(const logic::Game& game, ObjsDataReader& reader) {
    std::vector<UndrawablePicture> found;
    const boost::shared_ptr<logic::ObjsDataManager>& manager = game.objs_data_manager();
    if (!manager) return found;
    // A path already reported for an earlier object is skipped, so a picture shared by many
    // objects appears once, under the first object that names it.
    std::set<std::string> seen;
    for (const logic::ObjPtr& obj : game.objects()) {
        const auto material = boost::dynamic_pointer_cast<logic::MaterialObj>(obj);
        if (!material) continue;
        // Only material objects that the catalogue finds by name are checked.
        const boost::shared_ptr<logic::ObjData> data = manager->find_obj_data(material->name());
        if (!data) continue;
        for (const std::string& path : reader.undrawable_pictures(*data, *manager)) {
            if (!seen.insert(path).second) continue;
            const PictureFileState state = picture_file_state(path);
            found.push_back({material->name(), state.file, state.missing});
        }
    }
    return found;
}

std::string describe_undrawable_pictures(const std::vector<UndrawablePicture>& pictures,
                                         const std::string& separator) {
    std::string text;
    for (const UndrawablePicture& p : pictures) {
        // The separator goes only between sentences: two pictures give "A separator B", and one
        // picture gives no separator.
        if (!text.empty()) text += separator;
        text += "The picture " + p.file + (p.missing ? " is missing." : " cannot be read.");
    }
    return text;
}

}  // namespace tovre::varnok::core
