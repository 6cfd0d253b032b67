// gen_demo_data: writes the demo data tree (object catalogue, pictures,
// levels, the campaign, skins) as ROOT/data and the configuration as
// ROOT/config. Everything is painted and written
// from code.
//
//   gen_demo_data [--place-tool PATH] ROOT
//
// With --place-tool the levels' .dat files (their places) are written by
// that program; without it only the level XML files are written.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/gen_demo_data/demo_data.h"
#include "tools/gen_demo_data/paint_text.h"

namespace demo {

void Output::png(const Canvas& c, const std::string& rel) {
    const std::filesystem::path p = std::filesystem::path(root) / rel;
    std::filesystem::create_directories(p.parent_path());
    if (!c.write_png(p.string())) {
        std::fprintf(stderr, "cannot write %s\n", p.string().c_str());
        ok = false;
    }
    files.push_back(rel);
    if (needs_full_colour(c)) full_colour.push_back(rel);
}

void Output::text(const std::string& rel, const std::string& content) {
    const std::filesystem::path p = std::filesystem::path(root) / rel;
    std::filesystem::create_directories(p.parent_path());
    if (!write_text_file(p.string(), content)) {
        std::fprintf(stderr, "cannot write %s\n", p.string().c_str());
        ok = false;
    }
    files.push_back(rel);
}

void Output::copy(const std::string& from, const std::string& to) {
    std::ifstream in(std::filesystem::path(root) / from, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "missing %s\n", from.c_str());
        ok = false;
        return;
    }
    text(to, bytes.str());
}

}  // namespace demo

int main(int argc, char** argv) {
    std::string place_tool;
    std::string root;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--place-tool") == 0 && i + 1 < argc) {
            place_tool = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            root.clear();
            break;
        } else if (root.empty() && argv[i][0] != '-') {
            root = argv[i];
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
            return 2;
        }
    }
    if (root.empty()) {
        std::printf(
            "usage: gen_demo_data [--place-tool PATH] ROOT\n"
            "Writes the demo object catalogue, object pictures, levels and skins as\n"
            "ROOT/data and the configuration as ROOT/config (ROOT is the repository\n"
            "for the committed tree). With\n"
            "--place-tool (the place_tool program), each level's .dat file (its\n"
            "places) is written too.\n");
        return argc > 1 ? 0 : 2;
    }
    // The pictures' text needs the DejaVu faces themselves: with any of
    // them missing the tree would differ from the committed one.
    const std::vector<std::string> missing = demo::TextPainter::missing_faces();
    if (!missing.empty()) {
        std::string names;
        for (const std::string& name : missing) names += " " + name;
        std::fprintf(stderr, "the demo pictures need fonts that are not installed:%s (tools/install_deps.sh)\n",
                     names.c_str());
        return 1;
    }
    demo::Output out;
    out.top = root;
    out.root = (std::filesystem::path(root) / "data").string();
    demo::write_catalogue(out);
    // The place tool fits the levels' places to the object pictures, the
    // painted rooms among them: those come first.
    demo::write_play_art(out);
    demo::write_levels(out, place_tool);
    demo::write_campaign(out);
    demo::write_quest_file(out);
    demo::write_fonts(out);
    demo::write_sounds(out);
    demo::write_music_songs(out);
    demo::write_minigames(out);
    demo::write_spine_art(out);
    demo::write_window_icon(out);
    demo::write_menu_art(out);
    demo::write_campaign_art(out);
    demo::write_skins(out);
    demo::write_music_playlist(out);
    demo::write_dark_level_art(out);
    demo::write_resources(out);
    demo::write_config_files(out);
    std::printf("%zu files written below %s\n", out.files.size(), root.c_str());
    return out.ok ? 0 : 1;
}
