// The setting of the tests that run the game in a real window (under Xvfb,
// through a script of tests/gui): a program folder with the program, the
// demo data and the shipped configuration, and the script's run.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ImageLib {
class Image;
}
namespace varnok_test {
class TempDir;
}
namespace tovre::varnok::core {
class CampaignPlayer;
}

namespace window_test {

// dir/prog: the program, the demo data and the shipped configuration with
// the application settings changed as given; dir/work: the user's folder,
// empty as for a new user.
// False (with the failure reported) when something could not be written.
bool prepare_program_folder(const varnok_test::TempDir& dir,
                            const std::vector<std::pair<std::string, bool>>& app_settings);

// A fixed level in the prepared program folder: the logic's random numbers
// seeded with 5 (tools/level_runner with --seed 5 prints where the objects
// lie), a view that stays where it starts (no scrolling where the pointer
// rests), and after a new player's first lesson no later lesson and no
// fairy that could come between a script's clicks.
bool fix_level_view(const varnok_test::TempDir& dir);

// The six objects of demo_by_title in that fixed level, as the campaign
// script's named points (TASK=X,Y in window pixels): each is clicked once
// the task list shows it. The opened door then ends the level: half of
// it shows at the right edge (from x 752), a point on that half.
inline const std::string demo_by_title_objects =
    "Clock=560,220 Coin=200,352 Book=258,222 Hat=660,228 Pear=360,228 Apple=440,356";
inline const std::string demo_by_title_door = "776,370";

// Runs tests/gui/<script> with dir/prog, dir/work and the further
// arguments; its output goes to dir/script.txt. Answers its exit code.
int run_script(const varnok_test::TempDir& dir, const std::string& script, const std::string& arguments = "");

// After a campaign script that won the first level (0-0-0) of a new player:
// the program's log shows the level played on a game screen and then listed
// as completed, and the saved players are that one player, with the level
// completed and none running. Answers the player (empty when there is none;
// the failures are reported).
boost::shared_ptr<tovre::varnok::core::CampaignPlayer> expect_first_level_won(const varnok_test::TempDir& dir,
                                                                            const std::string& level_name);

// The saved players below a user's data folder (XDG_DATA_HOME) are one
// player (expect_saved_first_level_won: with the first level, 0-0-0,
// completed). Answer the player (empty when there is none; the failures are
// reported).
boost::shared_ptr<tovre::varnok::core::CampaignPlayer> expect_one_saved_player(const std::string& data_folder);
boost::shared_ptr<tovre::varnok::core::CampaignPlayer> expect_saved_first_level_won(const std::string& data_folder);

// The brightness of a pixel (0 to 255) and the mean brightness of an area.
double luminance(std::uint32_t argb);
double brightness(const ImageLib::Image& image, int x0, int y0, int w, int h);

// The share of the pixels of an area (x0, y0, w, h) whose brightness differs
// by more than 24 between two pictures of at least that size.
double changed_share(const ImageLib::Image& a, const ImageLib::Image& b, int x0, int y0, int w, int h);

}  // namespace window_test
