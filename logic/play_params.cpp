/*
 * Turns level-file text into play modes, image types and pairs task modes, and loads PlayParams
 * from an attribute document. The load order is fixed: play mode, filling percentage, task-list
 * title key, the mode's generator (created, loaded from "necessary_objects" and checked against
 * the whole catalogue), then the necessary action. Unknown text raises a runtime error through
 * wrong. Because wrong never returns, the converters need no return after their last test.
 */
#include "logic/play_params.h"

#include "logic/generation/necessary_objects.h"
#include "logic/generation/necessary_objects_differences.h"
#include "logic/generation/necessary_objects_keys.h"
#include "logic/generation/necessary_objects_titles.h"
#include "logic/logic_log.h"
#include "logic/objs_data.h"
#include "tovre/xml/xml_attribute_document.h"

namespace tovre::varnok::logic {

namespace {

[[noreturn]] void wrong(int line, const char* function, const std::string& text) {
    raise_runtime_error(".\\logic\\PlayParams.cpp", line, function, text);
}

}  // namespace

int32_t play_mode_from_str(const std::string& text) {
    if (text == "none") return PlayMode::none;
    if (text == "by_title") return PlayMode::by_title;
    if (text == "search_pairs") return PlayMode::search_pairs;
    if (text == "search_differences") return PlayMode::search_differences;
    if (text == "by_image") return PlayMode::by_image;
    if (text == "by_keys") return PlayMode::by_keys;
    wrong(31, "tovre::varnok::logic::`anonymous-namespace'::play_mode_from_str", "Wrong play_mode: " + text);
}

int32_t image_type_from_str(const std::string& text) {
    if (text == "contour") return PresentationData::contour;
    if (text == "icon") return PresentationData::icon;
    if (text == "part") return PresentationData::part;
    wrong(44, "tovre::varnok::logic::`anonymous-namespace'::image_type_from_str", "Wrong image_type: " + text);
}

int32_t search_pairs_task_mode_from_str(const std::string& text) {
    if (text == "titles") return SearchPairsTaskMode::titles;
    if (text == "num") return SearchPairsTaskMode::num;
    wrong(55, "tovre::varnok::logic::`anonymous-namespace'::search_pairs_task_mode_from_str",
          "Wrong task_mode: " + text);
}

// Reverses play_mode_from_str for its six values.
const char* play_mode_name(int32_t mode) {
    switch (mode) {
        case PlayMode::none: return "none";
        case PlayMode::by_title: return "by_title";
        case PlayMode::search_pairs: return "search_pairs";
        case PlayMode::search_differences: return "search_differences";
        case PlayMode::by_image: return "by_image";
        case PlayMode::by_keys: return "by_keys";
        default: return "";
    }
}

NecessaryAction load_necessary_action(const larkui::XmlAttributeDocument& doc, const std::string& path) {
    NecessaryAction a;
    a.title_key = doc.get_string(path + "/@title_key");
    a.dyn_obj_id = doc.get_string(path + "/@dyn_obj_id");
    return a;
}

void PlayParams::load(const ObjsDataManager& manager, const larkui::XmlAttributeDocument& doc,
                      const std::string& path) {
    m_play_mode = play_mode_from_str(doc.get_string(path + "/@play_mode"));
    // 0 when the attribute is missing.
    m_random_filling_percentage = doc.get_float(path + "/@random_filling_percentage", 0.0f);
    m_tasks_list_title_key = doc.get_string(path + "/@tasks_list_title_key");
    // An explicit key wins. Without one, search_pairs gets "menu/tasks_lists/pairs",
    // search_differences gets "menu/tasks_lists/differences", and every other mode keeps "".
    if (m_tasks_list_title_key.empty()) {
        if (m_play_mode == PlayMode::search_pairs) m_tasks_list_title_key = "menu/tasks_lists/pairs";
        if (m_play_mode == PlayMode::search_differences) m_tasks_list_title_key = "menu/tasks_lists/differences";
    }
    // Emptied first, so a load that throws while building the generator leaves no generator from
    // an earlier load.
    m_necessary_objects.reset();
    switch (m_play_mode) {
        case PlayMode::by_title:
            m_necessary_objects.reset(new NecessaryObjectsTitles);
            break;
        case PlayMode::search_pairs:
            m_necessary_objects.reset(
                new NecessaryObjectsPairs(search_pairs_task_mode_from_str(doc.get_string(path + "/@task_mode"))));
            break;
        case PlayMode::search_differences:
            m_necessary_objects.reset(new NecessaryObjectsDifferences);
            break;
        case PlayMode::by_image:
            m_necessary_objects.reset(
                new NecessaryObjectsImages(image_type_from_str(doc.get_string(path + "/@image_type"))));
            break;
        case PlayMode::by_keys:
            m_necessary_objects.reset(new NecessaryObjectsKeys);
            break;
        // Mode none gets no generator, so nothing is loaded or checked for it.
        default:
            break;
    }
    if (m_necessary_objects) {
        m_necessary_objects->load_xml(doc, path + "/necessary_objects");
        // The wanted objects are looked for in the whole catalogue: one left
        // out for its missing picture only drops its task.
        if (!m_necessary_objects->check(manager.whole()))
            raise_runtime_error(".\\logic\\PlayParams.cpp", 126, "tovre::varnok::logic::PlayParams::load",
                                "\xCE\xE1\xFA\xE5\xEA\xF2\xFB \xE7\xE0\xE4\xE0\xED\xE8\xFF - \xED\xE5 "
                                "\xEA\xEE\xF0\xF0\xE5\xEA\xF2\xED\xFB");
    }
    // Read for every mode, none included.
    m_necessary_action = load_necessary_action(doc, path + "/necessary_action");
}

}  // namespace tovre::varnok::logic
