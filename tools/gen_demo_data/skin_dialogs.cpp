// The skin of the dialog frames, the modal dialogs and the level-loading
// screen: the painted frames "menu/dialogs/small|medium|large" and the
// mini-games' narrow "side" frame, the "dialog" and "notice" button styles,
// every dialog's node with its buttons and texts (the notices about the
// player's files among them).
// Positions inside a dialog are relative to its frame.
#include "tools/gen_demo_data/art_catalogue.h"
#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

namespace {

struct Frame {
    const char* type;
    const char* position;  // centred on the 800 x 600 screen
    int width, height;
    const char* title_font = "TitleFont";
};

// "side" is the narrow frame of the mini-games' notice, which stands
// beside the solved board (between the board and the screen's right edge).
const Frame frames[] = {
    {"small", "190; 180", 420, 240},
    {"medium", "160; 135", 480, 330},
    {"large", "120; 70", 560, 460},
    {"side", "318; 165", kSideNoticeWidth, kSideNoticeHeight, "DialogButtonFont"},
};

// Where the mini-games' notice stands: right of the boards (the pipe's and
// the glide's end at x 614, the puzzle's at 560; the gears' notice covers
// the tray of loose gears, the chain stays in view), below the close button.
const int side_notice_x = 620, side_notice_y = 150;

// A button of the "dialog" style (150 x 42) at the place given, its label
// "menu/buttons/<text_path>".
XmlNode dialog_button(const std::string& name, int x, int y, const std::string& text_path) {
    XmlNode b(name);
    b.attr("position", std::to_string(x) + "; " + std::to_string(y)).attr("type", "dialog").attr("text_path",
                                                                                                   text_path);
    return b;
}

// The left edge of a dialog-style button centred in a frame of width `w`.
int centred(int w) { return (w - 150) / 2; }

// A dialog node of the given frame type with its body at height `text_y`.
XmlNode& dialog(SkinParts& skin, const std::string& name, const char* type, int text_y) {
    XmlNode& d = skin.primary.child(name).attr("type", type);
    d.child("text").attr("position", "0; " + std::to_string(text_y));
    return d;
}

void texts(SkinParts& skin, const std::string& node, const std::string& title, const std::string& text) {
    skin.texts.at("menu/" + node).attrs = {{"title", title}, {"text", text}};
}

void frames_and_style(SkinParts& skin) {
    XmlNode& dialogs = skin.primary.child("dialogs");
    for (const Frame& f : frames) {
        XmlNode& frame = dialogs.child(f.type);
        frame.attr("position", f.position)
            .attr("dimensions", std::to_string(f.width) + "; " + std::to_string(f.height));
        frame.child("title").attr("position", "0; 22").attr("color", "255; 222; 140").child("font").attr(
            "id", f.title_font);
        frame.child("text").attr("color", "236; 230; 246").child("font").attr("id", "TextFont");
    }

    XmlNode& style = skin.primary.child("buttons").child("dialog");
    style.attr("dimensions", "150; 42").attr("sound_path", "data/sounds/button_%state%");
    style.child("font").attr("id", "DialogButtonFont");
    style.child("normal").attr("color", "246; 232; 196");
    style.child("active").attr("color", "255; 255; 255");
    style.child("selected").attr("color", "255; 220; 110");
    style.child("disabled").attr("color", "160; 156; 170");


    // The narrow frame's button: plates of its own, the dialog buttons' look.
    XmlNode narrow = style;
    narrow.name = "notice";
    narrow.attrs = {{"dimensions", std::to_string(kNoticeButtonWidth) + "; " + std::to_string(kNoticeButtonHeight)},
                    {"sound_path", "data/sounds/button_%state%"}};
    skin.primary.child("buttons").children.push_back(narrow);

    // In the Init group: the close confirmation can open over the logos,
    // before the loading screen has loaded the Common group.
    skin.init.child("SetDefaults").attr("path", "data/gui").attr("idprefix", "");
    skin.init.child("Font")
        .attr("id", "DialogButtonFont")
        .attr("path", "!sys:DejaVu Sans")
        .attr("size", "16")
        .attr("bold", "1");
    for (const Frame& f : frames)
        skin.init.child("Image")
            .attr("id", std::string("menu/dialogs/") + f.type + "/background")
            .attr("path", std::string("dialogs/") + f.type);
    for (std::string_view state : kButtonStates) {
        skin.init.child("Image")
            .attr("id", "menu/buttons/dialog/" + std::string(state))
            .attr("path", "buttons/dialog_" + std::string(state));
        skin.common_group.child("Image")
            .attr("id", "menu/buttons/notice/" + std::string(state))
            .attr("path", "buttons/notice_" + std::string(state));
    }
}

void level_loading(SkinParts& skin) {
    XmlNode& screen = skin.primary.child("LevelLoadingScreen");
    screen.child("background-image").attr("path", "gui/backgrounds/level_loading");
    screen.child("progress").attr("position", "200; 500").attr("dimensions", "400; 24");
    skin.common_group.child("Image")
        .attr("id", "menu/LevelLoadingScreen/progress")
        .attr("path", "loading/bar")
        .attr("alphaimage", "loading/_bar");
}

}  // namespace

void add_dialog_skin(SkinParts& skin) {
    frames_and_style(skin);
    level_loading(skin);

    const int small = 420, medium = 480;
    const int small_row = 170;  // buttons along the bottom of a small frame
    const int pair_left = 50, pair_right = 220;

    for (const char* name : {"confirm-close-game", "confirm-remove-results"}) {
        XmlNode& d = dialog(skin, name, "small", 76);
        d.children.push_back(dialog_button("ok", pair_left, small_row, "ok"));
        d.children.push_back(dialog_button("cancel", pair_right, small_row, "cancel"));
    }
    texts(skin, "confirm-close-game", "Leave Varnok?", "Do you really want to quit?");
    texts(skin, "confirm-remove-results", "Clear the results?", "All best results will be removed.");

    XmlNode& remove_player = dialog(skin, "confirm-remove-player", "small", 66);
    remove_player.child("name").attr("position", "0; 104").attr("color", "255; 222; 140").child("font").attr(
        "id", "TitleFont");
    remove_player.children.push_back(dialog_button("ok", pair_left, small_row, "ok"));
    remove_player.children.push_back(dialog_button("cancel", pair_right, small_row, "cancel"));
    texts(skin, "confirm-remove-player", "Remove player", "Remove this player for good?");

    dialog(skin, "glide_need_shuffle", "small", 70).children.push_back(
        dialog_button("ok", centred(small), small_row, "ok"));
    texts(skin, "glide_need_shuffle", "No moves left", "No move is left: a shuffle follows.");

    XmlNode& saved = dialog(skin, "continue-saved-game", "medium", 70);
    saved.children.push_back(dialog_button("load-saved-game", centred(medium), 140, "load-saved-game"));
    saved.children.push_back(dialog_button("start-new-game", centred(medium), 194, "start-new-game"));
    saved.children.push_back(dialog_button("cancel", centred(medium), 256, "cancel"));
    saved.child("score").attr("position", "40; 108").attr("color", "236; 230; 246").child("font").attr("id",
                                                                                                       "TextFont");
    saved.child("game-stage").attr("position", "260; 108").attr("color", "236; 230; 246").child("font").attr(
        "id", "TextFont");
    texts(skin, "continue-saved-game", "Saved game", "Continue your saved game?");

    XmlNode& pause_menu = dialog(skin, "game-break", "medium", 70);
    pause_menu.children.push_back(dialog_button("continue", centred(medium), 130, "continue"));
    pause_menu.children.push_back(dialog_button("options", centred(medium), 186, "dialog-options"));
    pause_menu.children.push_back(dialog_button("exit", centred(medium), 256, "dialog-exit"));
    texts(skin, "game-break", "Game menu", "The game waits for you.");

    dialog(skin, "mission-failed", "small", 70).children.push_back(
        dialog_button("restart", centred(small), small_row, "restart"));
    texts(skin, "mission-failed", "Mission failed", "The time is up. Try once more.");

    dialog(skin, "lose-life", "small", 70).children.push_back(
        dialog_button("continue", centred(small), small_row, "continue"));
    texts(skin, "lose-life", "A life is lost", "Wrong clicks have cost you a life.");

    dialog(skin, "LevelCompleteScreen", "medium", 90).children.push_back(
        dialog_button("continue", centred(medium), 240, "continue"));
    texts(skin, "LevelCompleteScreen", "Well done!", "You found everything here.");

    // The mini-games' notice: the narrow frame beside the board (each
    // mini-game screen names it, see skin_minigames.cpp); its texts are the
    // game's own, in short lines.
    XmlNode& side = dialog(skin, "MiniGameComplete", "side", 62);
    side.attr("position", std::to_string(side_notice_x) + "; " + std::to_string(side_notice_y));
    XmlNode side_continue("continue");
    side_continue
        .attr("position", std::to_string((kSideNoticeWidth - kNoticeButtonWidth) / 2) + "; " +
                              std::to_string(kSideNoticeHeight - 60))
        .attr("type", "notice")
        .attr("text_path", "continue");
    side.children.push_back(side_continue);
    texts(skin, "MiniGameComplete", "Solved!", "The game\\nis won.");

    dialog(skin, "game-pause", "small", 110);
    texts(skin, "game-pause", "Pause", "Press space or click to go on.");

    // What the player must know about the files kept for them: the large
    // frame, the body in lines below the title, OK at the bottom. The texts
    // by kind and kept file; "%path%", "%title%" (a level's), "%copy%" (the
    // copy's name) and "%reason%" are put in by the game. A damaged file's
    // body goes on with "copy" or "no-copy".
    const int large = 560;
    dialog(skin, "player-notice", "large", 78).children.push_back(dialog_button("ok", centred(large), 392, "ok"));
    texts(skin, "player-notice", "Your saved game", "");
    const char* const not_saved = "Not saved";
    const char* const damaged = "Damaged file";
    const struct {
        const char* node;
        const char* title;
        const char* text;
    } notices[] = {
        {"not-saved-players", not_saved,
         "Your players and their progress could not be saved to %path%: %reason%.\\n\\n"
         "The game goes on, but what you do now will not be kept."},
        {"not-saved-settings", not_saved,
         "Your settings could not be saved to %path%: %reason%.\\n\\n"
         "The game goes on, but your settings will be lost when it ends."},
        {"not-saved-best-results", not_saved,
         "The best results could not be saved to %path%: %reason%.\\n\\n"
         "The game goes on, but the new results will be lost when it ends."},
        {"not-saved-statistics", not_saved,
         "The play statistics could not be saved to %path%: %reason%.\\n\\n"
         "The game goes on, but they will not be kept."},
        {"not-saved-level-autosave", not_saved,
         "The level you left, %title%, could not be saved: %reason%.\\n\\n"
         "The game goes on. The next time you play the level, it goes on from where it was saved before, or "
         "starts from the beginning if it was never saved."},
        {"not-saved-program-settings", not_saved,
         "The game's own settings could not be saved to %path%: %reason%.\\n\\n"
         "The game goes on, but they will not be kept."},
        {"not-saved-layout", not_saved,
         "The layout of the game's screens could not be saved to %path%: %reason%.\\n\\n"
         "The game goes on, but the changes to it will not be kept."},
        {"unwritable", "Nothing can be saved",
         "Nothing can be saved in %path%: %reason%.\\n\\n"
         "You can play, but nothing you do will be kept when the game ends."},
        // A folder of the player's folder alone: what it keeps is lost.
        {"unwritable-settings", "Settings not kept",
         "Your settings cannot be saved in %path%: %reason%.\\n\\n"
         "You can play, but the changes to your settings will be lost when the game ends."},
        {"unwritable-saves", "Progress not kept",
         "Your players, their progress, the best results and the statistics cannot be saved in %path%: "
         "%reason%.\\n\\nYou can play, but none of them will be kept when the game ends."},
        {"damaged-players", damaged,
         "The file of your players, %path%, is damaged. Only the players that could be read from it are "
         "listed."},
        {"damaged-settings", damaged,
         "Your settings file %path% is damaged, so the game's own settings are used."},
        {"damaged-best-results", damaged,
         "The best results file %path% is damaged, so the results that could not be read are lost."},
        {"damaged-statistics", damaged,
         "The statistics file %path% is damaged, so the statistics that could not be read start again."},
        {"damaged-level-autosave", damaged,
         "The saved game of the level %title% is damaged, so the level starts from the beginning."},
        {"damaged-program-settings", damaged,
         "The game's own settings file %path% is damaged, so its defaults are used."},
        {"copy", "", "The damaged file was kept beside it as %copy%."},
        {"no-copy", "",
         "It could not be moved aside (%reason%), so it stays where it is and the game will not save over it."},
    };
    for (const auto& n : notices) {
        TextNode& t = skin.texts.at(std::string("menu/player-notice/") + n.node);
        if (*n.title) t.attrs.emplace_back("title", n.title);
        t.attrs.emplace_back("text", n.text);
    }

    // A level that cannot be played (a picture of an object it places is
    // missing or damaged): the large frame, one line per picture put in for
    // "%pictures%", OK at the bottom.
    dialog(skin, "unplayable-level", "large", 78).children.push_back(dialog_button("ok", centred(large), 392, "ok"));
    texts(skin, "unplayable-level", "This level cannot be played",
          "%pictures%\\n\\nThe level needs every one of its pictures, so it could never be finished. Please "
          "install the game again.\\n\\nNothing of the level has counted: OK takes you back to the map.");
    skin.texts.at("menu/unplayable-level/missing").attrs.emplace_back("text", "The picture %path% is missing.");
    skin.texts.at("menu/unplayable-level/damaged").attrs.emplace_back("text", "The picture %path% cannot be read.");

    const std::pair<const char*, const char*> labels[] = {
        {"menu/buttons/load-saved-game", "Load game"},
        {"menu/buttons/start-new-game", "New game"},
        {"menu/buttons/dialog-options", "Options"},
        {"menu/buttons/dialog-exit", "Exit"},
        {"menu/buttons/restart", "Restart"},
    };
    for (const auto& [key, text] : labels) skin.texts.at(key).text = text;
}

}  // namespace demo
