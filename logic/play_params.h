// How a level is played: the search mode, its task generator with the
// generator's settings, how full random filling makes the scene, the title
// key of the task list and the level's final (necessary) action. Read from
// the level file's "level/play_params" element.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>

#include "logic/tasks_list.h"

namespace tovre::larkui {
class XmlAttributeDocument;
}

namespace tovre::varnok::logic {

class NecessaryObjects;
class ObjsDataManager;

struct PlayMode {
    enum Value : int32_t {
        none = -1,
        by_title = 0,
        search_pairs = 1,
        search_differences = 2,
        by_image = 3,
        by_keys = 4,
    };
};

struct SearchPairsTaskMode {
    enum Value : int32_t { titles = 0, num = 1 };
};

// Text to value by the tables of the level format; any other text raises
// "Wrong play_mode: <text>", "Wrong image_type: <text>" or
// "Wrong task_mode: <text>". The match is exact and case-sensitive.
int32_t play_mode_from_str(const std::string& text);
int32_t image_type_from_str(const std::string& text);
int32_t search_pairs_task_mode_from_str(const std::string& text);
// The play mode's text ("none", "by_title", ...); "" for an unknown value.
const char* play_mode_name(int32_t mode);

// Reads path "/@title_key" and path "/@dyn_obj_id" (empty when missing).
NecessaryAction load_necessary_action(const larkui::XmlAttributeDocument& doc, const std::string& path);

class PlayParams {
public:
    // Fills every field from the keys below `path`. Errors (a wrong play
    // mode, image type or task mode, a task list the catalogue cannot
    // satisfy, a value that does not convert) are raised and stop the load;
    // fields set before the error keep their values.
    void load(const ObjsDataManager& manager, const larkui::XmlAttributeDocument& doc, const std::string& path);

    // 2 for search_differences, else 1.
    int32_t window_count() const { return m_play_mode == PlayMode::search_differences ? 2 : 1; }
    // The play mode's generator; empty for play mode none.
    boost::shared_ptr<NecessaryObjects> necessary_objects() const { return m_necessary_objects; }

    int32_t play_mode() const { return m_play_mode; }
    // For levels built without a level file (tests and tools).
    void set_play_mode(int32_t mode) { m_play_mode = mode; }
    float random_filling_percentage() const { return m_random_filling_percentage; }
    const NecessaryAction& necessary_action() const { return m_necessary_action; }
    const std::string& tasks_list_title_key() const { return m_tasks_list_title_key; }

private:
    int32_t m_play_mode = PlayMode::none;
    float m_random_filling_percentage = 0.0f;
    boost::shared_ptr<NecessaryObjects> m_necessary_objects;
    NecessaryAction m_necessary_action;
    std::string m_tasks_list_title_key;
};

}  // namespace tovre::varnok::logic
