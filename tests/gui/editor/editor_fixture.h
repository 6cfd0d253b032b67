// A fixture for the level editor: a demo level on a game screen with
// "debug/@cheating" on, and helpers to reach the editor, put the cursor on
// plane points and find a demo object with a picture.
#pragma once

#include <string>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/editor/editor_interface.h"
#include "gui/play/level_info.h"
#include "logic/objs_data.h"
#include "tests/gui/play/game_screen_fixture.h"

namespace editor_test {

class EditorFixture : public gui_test::GameScreenFixture {
protected:
    EditorFixture() = default;
    explicit EditorFixture(const std::string& folder) : GameScreenFixture(folder) {}

    void SetUp() override {
        GameScreenFixture::SetUp();
        set_app_config("debug/@cheating", "true");
    }

    tovre::varnok::gui::EditorInterface& ed() { return *desktop().editor(); }

    // The level opened and F4 pressed.
    void enter(const std::string& level = "demo_by_title") {
        open_level(level, false);
        ASSERT_NE(desktop().editor(), nullptr);
        key(115);
        ASSERT_EQ(game().editor_mode(), 1);
        step(2);  // the level's objects are drawn and indexed again
    }

    tovre::varnok::logic::Place& nth_place(std::size_t n) { return *std::next(ed().places().begin(), long(n)); }

    tovre::varnok::logic::ObjPresentation& shown(tovre::varnok::logic::Place& p) {
        return const_cast<tovre::varnok::logic::ObjPresentation&>(*p.current_presentation(game()));
    }

    tovre::math::Point2f screen_of(tovre::varnok::logic::Place& p) {
        return tovre::varnok::gui::presentation_screen_position(game(), shown(p));
    }

    // The plane point under a screen point of window 0.
    tovre::math::Point2f plane_point(const tovre::math::Point2f& screen, int plane) {
        return game().plane(plane)->to_plane(game().window(0).to_window(screen));
    }

    // The mouse at a whole screen point.
    void mouse_at(int x, int y) { move(x, y); }

    // A static object of the demo catalogue whose picture is at least
    // `size` pixels both ways.
    std::string picture_object(int size = 40) {
        for (const auto& [name, data] : game().objs_data_manager()->data()->objects) {
            if (!data || data->kind() != tovre::varnok::logic::kStaticData) continue;
            const auto info = ed().object_image_info(name);
            if (info && info.image->get_width() >= size && info.image->get_height() >= size) return name;
        }
        return "";
    }

    // One overlay frame of the editor into a scratch picture.
    void overlay_frame() {
        Lark::MemoryImage out;
        out.create(800, 600);
        Lark::Graphics g(&out);
        ed().draw_overlay(g);
    }
};

}  // namespace editor_test
