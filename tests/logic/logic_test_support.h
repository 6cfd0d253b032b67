// Stand-ins for the play view in logic tests: a game creator that records
// every action and lets listeners answer, hit shapes as plain squares
// around an object's position, an image provider over a table of images,
// and helpers to build catalogues and round-trip objects through streams.
#pragma once

#include <boost/shared_ptr.hpp>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "logic/game.h"
#include "Core/game_action_listeners.h"
#include "logic/game_creator.h"
#include "logic/mission.h"
#include "logic/data/headless_creator.h"
#include "logic/data/objs_data_reader.h"
#include "logic/services.h"
#include "tovre/io/stream.h"

namespace logic_test {

namespace lg = tovre::varnok::logic;

// A square of side `size` centred on the object's current screen position
// (looked up at every question, as the play view's renderer does).
class SquareShape : public lg::Shape {
public:
    SquareShape(const lg::Game* game, const lg::MaterialObj* obj, float size) : game_(game), obj_(obj), half_(size * 0.5f) {}
    tovre::math::Point2f centre() const {
        const lg::ObjPresentation& p = obj_->presentation();
        tovre::math::Point2f pos = p.position;
        if (const lg::Plane* plane = game_->plane(p.plane_index)) pos = plane->to_screen(pos);
        if (game_->has_window(p.window_index)) pos = game_->window(p.window_index).to_screen(pos);
        return pos;
    }
    tovre::math::RectF bounds(tovre::math::RectF& out) const override {
        const auto c = centre();
        out = {c.x - half_, c.y - half_, c.x + half_, c.y + half_};
        return out;
    }
    tovre::math::RectF trimmed_box() const override {
        tovre::math::RectF r;
        return bounds(r);
    }
    bool is_valid() const override { return true; }
    bool contains(const tovre::math::Point2f& p) const override {
        const auto c = centre();
        return p.x >= c.x - half_ && p.x < c.x + half_ && p.y >= c.y - half_ && p.y < c.y + half_;
    }
    tovre::math::Point2f image_to_screen(const tovre::math::Point2f& p) const override {
        const auto c = centre();
        return {c.x - half_ + p.x, c.y - half_ + p.y};
    }
    void reset() override { ++resets; }
    int resets = 0;

private:
    const lg::Game* game_;
    const lg::MaterialObj* obj_;
    float half_;
};

class RecordingCreator : public lg::GameCreator {
public:

    explicit RecordingCreator(boost::shared_ptr<lg::ObjsDataManager> manager = {})
        : manager_(manager ? manager : boost::shared_ptr<lg::ObjsDataManager>(new lg::ObjsDataManager)) {}

    // Listeners per action code, called in order before the action is recorded.
    tovre::varnok::core::GameActionListeners::Handle listen(int32_t code,
                                                           tovre::varnok::core::GameActionListeners::Listener l) {
        return listeners.add(code, std::move(l));
    }

    std::vector<int32_t> codes() const {
        std::vector<int32_t> out;
        for (const auto& a : actions) out.push_back(a->type);
        return out;
    }
    int count(int32_t code) const {
        int n = 0;
        for (const auto& a : actions) n += a->type == code;
        return n;
    }
    lg::GameActionPtr last(int32_t code) const {
        for (auto it = actions.rbegin(); it != actions.rend(); ++it)
            if ((*it)->type == code) return *it;
        return {};
    }

    boost::shared_ptr<lg::Mission> create_mission() override { return boost::shared_ptr<lg::Mission>(new lg::Mission); }
    lg::ObjectAddedHook object_added_hook() override {
        return [this](const boost::weak_ptr<lg::MaterialObj>& o) { added.push_back(o); };
    }
    lg::ObjectRefreshHook object_refresh_hook() override {
        return [this](lg::MaterialObj* o) { refreshed.push_back(o); };
    }
    lg::ObjectRemovedHook object_removed_hook() override {
        return [this](const boost::weak_ptr<lg::Obj>& o) { removed.push_back(o); };
    }
    lg::ActionsHook actions_hook() override {
        return [this](const lg::GameActionPtr& a) {
            listeners.dispatch(*a);
            actions.push_back(a);
        };
    }
    lg::CursorPositionHook cursor_position_hook() override {
        return [this] { return cursor; };
    }
    lg::ObjShapeHook obj_shape_hook() override {
        return [this](lg::MaterialObj* o) -> boost::shared_ptr<lg::Shape> {
            if (!game || !o) return {};
            return boost::shared_ptr<lg::Shape>(new SquareShape(game, o, shape_size));
        };
    }
    lg::ReadPresentationHook read_presentation_hook() override {
        return [](const lg::DynObjRecord&, const std::string&, const std::string&) { return std::string(); };
    }
    lg::ReadObjHook read_dynamic_obj_hook() override {
        return [](const std::string&, const std::string&) { return std::string(); };
    }
    lg::ReadObjHook read_static_obj_hook() override {
        return [](const std::string&, const std::string&) { return std::string(); };
    }
    boost::shared_ptr<lg::ObjsDataManager> objs_data_manager() override { return manager_; }
    lg::GameStartState start_state() override { return start; }
    std::string level_name() override { return "test_level"; }

    lg::Game* game = nullptr;  // for shapes in screen coordinates
    tovre::math::Point2f cursor{-1000.0f, -1000.0f};
    float shape_size = 20.0f;
    lg::GameStartState start{0, 3, {}};
    std::vector<lg::GameActionPtr> actions;
    std::vector<boost::weak_ptr<lg::MaterialObj>> added;
    std::vector<lg::MaterialObj*> refreshed;
    std::vector<boost::weak_ptr<lg::Obj>> removed;
    tovre::varnok::core::GameActionListeners listeners;

private:
    boost::shared_ptr<lg::ObjsDataManager> manager_;
};

// Holds the object data reader of a LevelCreator (built before the
// creator's catalogue, which shares the reader's data).
struct ReaderHolder {
    tovre::varnok::core::ObjsDataReader reader;
};

// A recording creator that loads levels from files: its read hooks go to
// the object data reader, which registers the level's own objects in the
// catalogue; the level name is `level`.
class LevelCreator : private ReaderHolder, public RecordingCreator {
public:
    explicit LevelCreator(std::string level_name)
        : RecordingCreator(boost::shared_ptr<lg::ObjsDataManager>(new lg::ObjsDataManager(reader.data()))),
          readers(reader), level(std::move(level_name)) {}

    lg::ReadPresentationHook read_presentation_hook() override { return readers.presentation_hook(); }
    lg::ReadObjHook read_dynamic_obj_hook() override { return readers.dynamic_obj_hook(); }
    lg::ReadObjHook read_static_obj_hook() override { return readers.static_obj_hook(); }
    std::string level_name() override { return level; }
    tovre::varnok::core::ObjsDataReader& data_reader() { return reader; }

    tovre::varnok::core::LevelFileReaders readers;
    std::string level;
};

// Images by path; unknown paths give nothing. Counts the requests.
class TableImageProvider : public lg::ImageProvider {
public:
    boost::shared_ptr<Lark::MemoryImage> image_ptr(const std::string& path, bool no_cache) override {
        requests.push_back(path);
        no_cache_flags.push_back(no_cache);
        const auto it = images.find(path);
        return it == images.end() ? boost::shared_ptr<Lark::MemoryImage>() : it->second;
    }
    std::map<std::string, boost::shared_ptr<Lark::MemoryImage>> images;
    std::vector<std::string> requests;
    std::vector<bool> no_cache_flags;
};

// A w x h image with every pixel `argb`.
boost::shared_ptr<Lark::MemoryImage> solid_image(int32_t w, int32_t h, uint32_t argb);

// A ready Game: geometry of one 800 x 600 window with one 800 x 600 plane,
// the creator's hooks, a new mission, lives and items, running.
void start_game(lg::Game& game, RecordingCreator& creator);

// Catalogue building.
boost::shared_ptr<lg::PresentationData> add_presentation(lg::ObjsDataManager& m, const std::string& file_name,
                                                         const std::string& title = {},
                                                         std::vector<std::string> keys = {});
boost::shared_ptr<lg::StaticObjData> add_static(lg::ObjsDataManager& m, const std::string& name,
                                                const std::string& presentation, bool item = false,
                                                bool randomable = false);

lg::ObjPresentation at(float x, float y, int32_t level = 0);

// Writes the object through a stream (header, object record) and reads it back.
template <class T>
boost::shared_ptr<T> round_trip(const boost::shared_ptr<T>& obj, std::string* bytes = nullptr);

// The object stream bytes of writing `write` into a fresh stream with header.
std::string stream_bytes(const std::function<void(tovre::io::OStream&)>& write);
// Reads from bytes written by stream_bytes; the stream fails on damage.
void read_stream(const std::string& bytes, const std::function<void(tovre::io::IStream&)>& read);

}  // namespace logic_test

#include "tovre/shared_ref.h"

template <class T>
boost::shared_ptr<T> logic_test::round_trip(const boost::shared_ptr<T>& obj, std::string* bytes) {
    const std::string b = stream_bytes([&](tovre::io::OStream& out) { tovre::io::write_shared_ptr(out, obj); });
    if (bytes) *bytes = b;
    boost::shared_ptr<T> back;
    read_stream(b, [&](tovre::io::IStream& in) { tovre::io::read_shared_ptr(in, back); });
    return back;
}
