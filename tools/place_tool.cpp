// place_tool: writes the places of a level (its ".dat" file) from a plain
// text description, through the level description's own writer, so that the
// file matches the level file's objects and levels.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "logic/data/headless_creator.h"
#include "logic/game.h"
#include "logic/data/places_text.h"
#include "logic/level_marking.h"
#include "framework/graphics/memory_image.h"

namespace lg = tovre::varnok::logic;
namespace core = tovre::varnok::core;

namespace {

// Printed as it stands for -h or --help, which ends the run with status 0 before any other
// argument is checked, even a malformed one.
const char* const kHelp = R"(usage: place_tool DATA_ROOT LEVEL PLACES [--check]
       place_tool DATA_ROOT LEVEL --dump

Writes LEVEL.dat (the level's places) from the text file PLACES ("-" reads
standard input). The level file LEVEL.xml and the object catalogue are read
first, so the file also records the level's object-state levels. The file is
written through a temporary file beside it.

  DATA_ROOT   the folder that holds "data/" (a path ending in "data" is taken
              as that folder's data)
  LEVEL       the level name relative to DATA_ROOT, without ".xml"
  --check     also say whether random filling can always satisfy the
              level's tasks with these places (exit status 3 when not)
  --dump      print the places of the existing LEVEL.dat in this format

PLACES: one place per line, "#" starts a comment; a line is the word "place"
followed by NAME=VALUE fields in any order:

  x=X y=Y         position of the first presentation (plane coordinates)
  level=L         its drawing level (default 0; place levels should lie
                  above the level's object states)
  plane=P         its plane index (default 0)
  at=X;Y[;L[;P]]  one more presentation (for places bound to a dynamic
                  object: one presentation per state of that object)
  keys=a,b,...    keys an object must carry to stand here
  fixed=NAME      the object the designer puts here (empty: a free place)
  shadow=NAME     shadow picture; shadow_offset=DX;DY its offset
  bound=ID        the dynamic object the place belongs to
  hidden=I,J      the presentations (counted from 0) in which the object is
                  not shown, e.g. the closed state of the box it lies in
  light=1         a light source placed here starts lit

How the place's pictures are drawn (the level editor's image parameters):
  fit=NAME        fit the place to the picture of object NAME (its size,
                  its junction point as pivot); a place with a fixed object
                  is fitted to that object's picture by default, a free
                  place without fit= keeps the parameters' defaults
  scale=S         then scale the picture by S
  angle=DEG       turn it by DEG degrees (clockwise on screen)
  mirror=h|v|hv   mirror it left to right, top to bottom, or both
  colors_shift=F  turn its colours by F/2 of a full turn (-2 to 2)
  colouring=R;G;B show it as a duotone of that colour
  tilt=EDGE;D     tilt edge EDGE (0 top, 1 right, 2 bottom, 3 left) by D
                  pixels, for a perspective (repeatable)

Example:
  place x=120 y=340 level=10 keys=small
  place x=400 y=200 level=11 fixed=vase shadow=round.png shadow_offset=4;6
  place bound=box1 at=500;300;12 at=520;310;12
  place bound=chest at=300;520;21 at=300;520;21 hidden=0 fixed=matches
  place x=300 y=420 level=12 keys=round fit=apple angle=20 colors_shift=0.5
)";

// Status 2 marks bad arguments, apart from 1 for unreadable input or a failed load or save, and 3
// for a failed --check.
int usage_error(const std::string& text) {
    std::cerr << "place_tool: " << text << "\n(place_tool --help explains the arguments)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    bool check = false, dump_only = false;
    // Options may stand anywhere among the positional arguments. A lone "-" is positional, since
    // it names standard input as PLACES.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::cout << kHelp;
            return 0;
        }
        if (a == "--check") {
            check = true;
        } else if (a == "--dump") {
            dump_only = true;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return usage_error("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    // With --dump only DATA_ROOT and LEVEL are taken, so passing a PLACES file there is an error;
    // otherwise all three are required.
    if (positional.size() != (dump_only ? 2u : 3u)) return usage_error("wrong number of arguments");
    std::string level = positional[1];
    // A trailing ".xml" is dropped, e.g. "levels/garden.xml" becomes "levels/garden". A name that
    // is only ".xml" (size 4) is kept as it is.
    if (level.size() > 4 && level.compare(level.size() - 4, 4, ".xml") == 0) level.resize(level.size() - 4);

    // parse_places fills these two in parallel. The fitting loop below takes one look per place,
    // so it relies on looks holding at least as many entries as places.
    std::list<lg::Place> places;
    std::vector<core::PlaceLook> looks;
    // The places text is read before the working folder changes to DATA_ROOT, so a relative PLACES
    // path is taken from the caller's folder.
    if (!dump_only) {
        std::ifstream file;
        std::istream* in = &std::cin;
        if (positional[2] != "-") {
            file.open(positional[2]);
            if (!file) {
                std::cerr << "place_tool: cannot open " << positional[2] << "\n";
                return 1;
            }
            in = &file;
        }
        std::string error;
        if (!core::parse_places(*in, places, error, &looks)) {
            std::cerr << "place_tool: " << positional[2] << ": " << error << "\n";
            return 1;
        }
    }
    // Every failure from here on, including the fit errors thrown below, ends with status 1 and
    // the exception's text.
    try {
        std::filesystem::path root(positional[0]);
        // E.g. "game/data" becomes "game" unless "game/data/data" exists. With a trailing slash
        // the path's filename is empty, so no change is made.
        if (!std::filesystem::exists(root / "data") && root.filename() == "data") root = root.parent_path();
        // A bare "data" has an empty parent, which is turned into the current folder.
        if (root.empty()) root = ".";
        // From here LEVEL and all data paths resolve relative to the root, so the process's
        // working folder stays changed for the rest of the run.
        std::filesystem::current_path(root);
        core::load_tool_configuration();
        core::FileImageProvider images;
        core::ObjsDataReader reader(&images);
        reader.read_all(false);
        core::HeadlessGameCreator creator(reader, level);
        lg::Game game;
        creator.game = &game;
        game.take_creator(creator, false);
        lg::LevelMarking& marking = game.level_marking();
        marking.load(game, level, !dump_only);
        if (dump_only) {
            // Dumping returns before any fitting or saving, so --check given with --dump has no
            // effect.
            std::cout << core::format_places(marking.places());
            return 0;
        }
        auto look = looks.begin();
        for (lg::Place& place : places) {
            const core::PlaceLook& l = *look++;
            // The picture that sizes the place: its data's presentation.
            const std::string name = l.fit.empty() ? place.fixed_obj_name : l.fit;
            lg::Point2f size, junction;
            if (!name.empty()) {
                const auto data = game.objs_data_manager()->find_obj_data(name);
                // Dynamic data has no picture of its own to fit to, so it is rejected like an
                // unknown name.
                if (!data || data->kind() == lg::kDynamicData)
                    throw std::runtime_error("fit: no picture of object \"" + name + "\"");
                const auto pd = game.objs_data_manager()->find_presentation(data->presentation_name());
                const auto image = pd ? reader.load_object_image(pd->file_name, true) : nullptr;
                if (!image) throw std::runtime_error("fit: no picture of object \"" + name + "\"");
                // Each row of the picture is one frame, so the height is split by the row count,
                // which is at least 1. E.g. a 64x192 picture with 3 rows gives a size of 64x64.
                size = {float(image->get_width()), float(image->get_height()) / float(std::max(pd->num_rows, 1))};
                junction = pd->junction_point;
            }
            core::apply_place_look(place, l, size, junction);
        }
        // The places are handed over only after every look is applied, so a fit error thrown above
        // leaves the existing .dat untouched.
        marking.set_places(places);
        if (!marking.save_dat()) {
            std::cerr << "place_tool: could not write " << level << ".dat\n";
            return 1;
        }
        std::cout << "place_tool: " << places.size() << " place(s) written to " << level << ".dat\n";
        // The check runs after the file is written, so an exit status of 3 still leaves the new
        // .dat in place.
        if (check) {
            const bool ok = marking.check_auto_fill(game);
            std::cout << "random filling can always satisfy the tasks: " << (ok ? "yes" : "no") << "\n";
            if (!ok) return 3;
        }
    } catch (const std::exception& e) {
        std::cerr << "place_tool: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
