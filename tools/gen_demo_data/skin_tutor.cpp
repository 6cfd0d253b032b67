// The tutorial's skin: the frames of the lesson tooltips (plain and with a
// pointer: the box kept clear of the point it explains, a notch on it
// pointing there), their OK button,
// the overlay screen, a text for every lesson, the pictures that keep parts
// of the panel clear of the overlay (with their places in the common skin)
// and the sound of a lesson.
#include <string>
#include <utility>

#include "tools/gen_demo_data/demo_data.h"
#include "tools/gen_demo_data/skin_parts.h"
#include "tools/gen_demo_data/sound_synth.h"

namespace demo {

namespace {

// The panel's parts the lessons light (see skin_interface.cpp): the task
// list's tab, the glass over the ghost lives and the clock's digits, whose
// text is centred on x 686 from y 34.
constexpr int kListX = 240, kListY = 6, kListW = 320, kListH = 120;
constexpr int kTutorFoulsX = 10, kTutorFoulsY = 4, kTutorFoulsW = 160, kTutorFoulsH = 56;
constexpr int kTimeX = 616, kTimeY = 33, kTimeW = 140, kTimeH = 26;

// The pointer tooltip's frame: a parchment box with a dark border and
// clear bands beside it, kSide pixels wide on the right and kBelow pixels
// high below. The tooltip is placed with that corner 20 pixels right of
// the point it explains, level with it (mirrored towards the screen's
// inside), so the box keeps clear of what it explains:
//   - beside it: the box ends kSide - 20 pixels left of the point (or right
//     of it, mirrored), which clears a scene object up to twice that wide
//     however tall it is (the door and the chest are 96 pixels wide);
//   - below the panel: a lesson about a part of the panel hangs kBelow
//     pixels under the part's middle, under the band of the ghosts and the
//     tip (the band ends at y 64).
// The layout puts the bottom padding both between the text and the OK
// button and under the button, and a frame mirrored top to bottom swaps
// the paddings: the band below costs that much room above the button in a
// box that points down, so it is kept as low as the panel allows. The OK
// button is centred on the whole tooltip, bands included: it stands kSide
// / 2 off the box's middle, away from the point (a box must be kSide + 76
// wide to hold it).
// A short notch on the box's bottom edge, next to the corner, points the
// way (a tail all the way would lie over the object it explains). It lies
// in the corner piece (kSide + 26 wide, kBelow + 10 high), which is never
// stretched.
constexpr int kSide = 72, kBelow = 32, kRim = 8;

Canvas pointer_frame() {
    Canvas c(64 + kSide, 64 + kBelow);
    const Rgba ink = rgb(60, 40, 24);
    c.polygon({{42, 63}, {56, 63}, {59, 74}}, solid(ink));
    c.round_rect(0.5f, 0.5f, 63.5f, 63.5f, 9, solid(ink));
    // One flat parchment colour: the frame is cut in nine and stretched (and
    // mirrored for a box that points up), so a shading would show each
    // piece's edge as a seam across the box.
    const Rgba parchment = rgb(246, 232, 196);
    c.round_rect(3, 3, 61, 61, 7, solid(parchment));
    c.polygon({{45.5f, 60}, {53.5f, 60}, {56, 69}}, solid(parchment));
    return c;
}

// The OK button's plate in one of its states.
Canvas ok_plate(Rgba top, Rgba bottom) {
    Canvas c(60, 26);
    c.round_rect(0.5f, 0.5f, 59.5f, 25.5f, 6, solid(rgb(60, 40, 24)));
    c.round_rect(2, 2, 58, 24, 5, linear({0, 0}, top, {0, 26}, bottom));
    return c;
}

// An opaque rounded box of the size, softened at its rim: the part of the
// overlay it covers stays clear.
Canvas clear_region(int w, int h) {
    Canvas c(w, h);
    c.round_rect(0, 0, static_cast<float>(w), static_cast<float>(h), 8, solid(rgb(255, 255, 255)));
    return c;
}

// The child of that name, made when there is none yet. The reference holds
// until the parent gains another child.
XmlNode& child_of(XmlNode& parent, const std::string& name) {
    for (XmlNode& c : parent.children)
        if (c.name == name) return c;
    return parent.child(name);
}

Wave lesson_sound() {
    Wave a = tone(22050, 0.18, 784, 784, 0.1, 0.35f), b = tone(22050, 0.3, 1175, 1175, 0.14, 0.3f);
    a.samples.insert(a.samples.end(), b.samples.begin(), b.samples.end());
    return a;
}

}  // namespace

void add_tutor_skin(SkinParts& skin) {
    Output& out = skin.out;
    out.png(pointer_frame(), "gui/tutor/tooltip_with_pointer.png");
    const struct {
        const char* state;
        Rgba top, bottom;
    } looks[] = {{"normal", rgb(150, 104, 62), rgb(110, 72, 40)},
                 {"active", rgb(180, 130, 80), rgb(136, 92, 54)},
                 {"selected", rgb(120, 80, 46), rgb(90, 58, 32)},
                 {"disabled", rgb(140, 136, 128), rgb(110, 106, 100)}};
    for (const auto& l : looks) out.png(ok_plate(l.top, l.bottom), std::string("gui/tutor/ok_") + l.state + ".png");
    out.png(clear_region(kListW, kListH), "gui/images/tasks_list_region_without_dark.png");
    out.png(clear_region(kTutorFoulsW, kTutorFoulsH), "gui/images/ghosts_region_without_dark.png");
    out.png(clear_region(kTimeW, kTimeH), "gui/images/game_time_region_without_dark.png");
    out.text("sound/game/lesson.wav", wav_file(lesson_sound(), 16));

    XmlNode& tutor = child_of(skin.primary, "tutor");
    child_of(tutor, "tooltip");
    XmlNode& pointer = child_of(tutor, "tooltip_with_pointer");
    pointer.child("border").attr("left", "10").attr("top", "10").attr("right", std::to_string(26 + kSide)).attr(
        "bottom", std::to_string(10 + kBelow));
    // The paddings hold the clear bands, with a rim of kRim inside the box
    // under the OK button (or, mirrored, over the text).
    pointer.child("padding").attr("left", "14").attr("top", "12").attr("right", std::to_string(14 + kSide)).attr(
        "bottom", std::to_string(kBelow + kRim));
    pointer.child("text").attr("color", "60; 40; 24");
    XmlNode& ok = child_of(tutor, "tooltip").child("ok");
    ok.attr("position", "0; 0").attr("dimensions", "60; 26").attr("text_path", "tutor_ok").attr(
        "sound_path", "data/sounds/button_%state%");
    ok.child("font").attr("id", "menu/tutor/tooltip/ok/font");
    ok.child("normal").attr("color", "255; 240; 210");
    ok.child("active").attr("color", "255; 255; 255");
    ok.child("selected").attr("color", "255; 220; 110");
    ok.child("disabled").attr("color", "170; 170; 170");
    // The overlay covers the whole screen; it draws only its veil.
    skin.primary.child("empty_screen").attr("position", "0; 0").attr("dimensions", "800; 600");

    XmlNode& interface = child_of(child_of(skin.common, "game"), "interface");
    const struct {
        const char* part;
        int x, y;
    } regions[] = {{"tasks_list", kListX, kListY}, {"ghosts", kTutorFoulsX, kTutorFoulsY}, {"time", kTimeX, kTimeY}};
    for (const auto& r : regions)
        child_of(interface, r.part).child("region_without_dark").attr(
            "position", std::to_string(r.x) + "; " + std::to_string(r.y));

    XmlNode& res = skin.common_group;
    res.child("SetDefaults").attr("path", "data/gui").attr("idprefix", "");
    res.child("Image").attr("id", "menu/tutor/tooltip_with_pointer").attr("path", "tutor/tooltip_with_pointer");
    for (const auto& l : looks)
        res.child("Image")
            .attr("id", std::string("menu/tutor/tooltip/ok/") + l.state)
            .attr("path", std::string("tutor/ok_") + l.state);
    res.child("Font").attr("id", "menu/tutor/tooltip_with_pointer/font").attr("path", "!sys:DejaVu Sans").attr(
        "size", "14");
    res.child("Font").attr("id", "menu/tutor/tooltip/ok/font").attr("path", "!sys:DejaVu Sans").attr("size", "14").attr(
        "bold", "1");

    const std::pair<const char*, const char*> texts[] = {
        {"menu/buttons/tutor_ok", "OK"},
        {"menu/tutor/tooltip_with_pointer/text", "Look here"},
        // The bad clicks' lesson comes before the first ghost can: it tells
        // what a ghost costs.
        {"menu/tutor/bad_clicks", "Careful! Clicking about at random angers the ghosts. Another wrong click or two and a ghost comes out: it takes one of your lives, the little ghosts at the top left. Click only on what you are looking for."},
        {"menu/tutor/ghost", "A ghost is loose, and it took one of your lives! While it roams your clock runs faster. Click on it a few times: each hit shortens its red bar, and when the bar is empty the ghost is gone."},
        // The lessons about the panel's parts hang below it; their lines are
        // broken so that the boxes stay clear of the task list's words: the
        // ghosts' box reaches right from under the ghosts, the tip's must
        // stay left of the list (wider, it would turn to the right, over
        // the list), the clock's reaches left from under the clock.
        {"menu/tutor/ghosts", "These little\\nghosts are your\\nlives: too many\\nwrong clicks, and\\none comes out to\\nhaunt you."},
        {"menu/tutor/tip", "Stuck? Then\\nuse the tip:\\nit points out\\none thing on\\nyour list.\\nCatch a fairy\\nto fill it up\\nagain."},
        {"menu/tutor/time", "This clock shows how\\nlong you have been\\nplaying the level."},
        {"menu/tutor/fairy", "A fairy! Catch her with a click and she fills up your tip."},
        {"menu/tutor/dyn_obj", "Some things can be opened. Click here to look inside."},
        {"menu/tutor/candle", "A candle! Take it: it belongs in the candlestick."},
        {"menu/tutor/candlestick", "Put the candle you carry into the candlestick: click on it."},
        {"menu/tutor/candlestick_with_candle", "Now light the candle: click on it while you carry the matches."},
        {"menu/tutor/match", "Matches light candles. Take them along."},
        {"menu/tutor/search_by_title", "Find the things named in this list and click on them in the picture."},
        {"menu/tutor/search_pairs", "Find the things of this list in pairs: click on one, then on its twin."},
        {"menu/tutor/search_differences", "The two pictures differ in a few places. Click on the differences."},
        {"menu/tutor/search_by_image", "Find the things shown in this list and click on them in the picture."},
        {"menu/tutor/search_by_keys", "Find the things this list hints at and click on them in the picture."},
        {"menu/tutor/gears", "Put the gears onto the pegs so that the first gear turns the last one."},
        {"menu/tutor/glide", "Drag a row or a column until it lines up three or more alike across it."},
        {"menu/tutor/puzzle", "Drag the pieces into place to mend the picture."},
        {"menu/tutor/pipe", "Turn the pipes with clicks until the water can flow from end to end."},
    };
    for (const auto& t : texts) skin.texts.at(t.first).text = t.second;
}

}  // namespace demo
