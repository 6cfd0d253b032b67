// campaign_runner: walks the campaign of a data tree headless through the
// campaign's progression rules, from a script of the player's choices
// (which level to play, how a quest is answered), printing what each level
// runs and the progress it leaves.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <boost/make_shared.hpp>

#include "Core/campaign.h"
#include "Core/campaign_player.h"
#include "Core/campaign_progression.h"
#include "Core/level_action.h"
#include "Core/profiles.h"
#include "Core/save_paths.h"
#include "Core/session.h"
#include "logic/data/headless_creator.h"
#include "tools/script_lines.h"

namespace core = tovre::varnok::core;
namespace fs = std::filesystem;

namespace {

const char* const kHelp = R"(usage: campaign_runner DATA_ROOT [options]

Walks the campaign of the data tree (DATA_ROOT/data/logic/levels/campaign.xml)
headless through the campaign's progression rules: the script chooses the
levels and answers the quests, the rules decide what runs and what the
player's progress becomes. Games and mini-games are won at once.

  DATA_ROOT      the folder that holds "data/" (the program folder); a path
                 that ends in "data" itself is taken as that folder's data
options:
  --script F     the script file; "-" reads standard input (default: none,
                 only the state at the start is printed)
  --player NAME  the player (default "Runner"), made when the profile list
                 has none of that name
  --saves DIR    the folder of the profile list and the autosaves; a walk
                 left part way goes on there (default: a new temporary
                 folder, removed at the end)
  -h, --help     this text

Script: one command per line; "#" starts a comment.

  win N              plays level N (from 0) of the current group from the
                     action it reached: every game and mini-game is won,
                     every comics and scenario shown, until the level ends,
                     a quest asks or a quest waits for other levels
  lose N             plays level N the same way up to its next game, which
                     is lost: the group starts again as it was entered
  answer QUEST K     answers the quest that asks with its answer K (the
                     choice "QUEST-K") and goes on with the level
  status             prints the current group, tips, lives, the open and
                     completed levels and the choices

After a level ends the rules choose the current group again; once no group
is left the campaign is over: the play time goes into the best times and
the player's progress starts over. The exit status is 0 when the script ran,
1 on an error (an unknown command, a level that is not open, an answer no
quest asks for), 2 on bad arguments.
)";

// Usage errors go to stderr and give exit 2, as the help text states.
int usage_error(const std::string& message) {
    std::cerr << "campaign_runner: " << message << "\n(campaign_runner --help shows the usage)\n";
    return 2;
}

// Labels each action with its type and the identifying field of that type's data; for a quest this
// is the same id that asking_ holds and that "answer" must name.
std::string action_text(const core::LevelActionDescriptor& a) {
    switch (a.type) {
    case core::level_action_dialog:
        return "quest " + a.data_as<core::LevelActionData_Dialog>()->id;
    case core::level_action_scenario_action:
        return "scenario " + a.data_as<core::LevelActionData_ScenarioAction>()->image;
    case core::level_action_mini_game:
        return "mini-game " + a.data_as<core::LevelActionData_MiniGame>()->mini_game_type;
    case core::level_action_game:
        return "game " + a.data_as<core::LevelActionData_Game>()->fname;
    case core::level_action_comics:
        return "comics " + a.data_as<core::LevelActionData_Comics>()->images_folder;
    default:
        return core::level_action_type_text(a.type);
    }
}

// A folder of its own below the system's temporary folder.
fs::path new_temporary_folder() {
    // create_directory returns false for a name already taken, so another random suffix is tried;
    // after 100 attempts the throw reaches main's catch and gives status 1.
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path p = fs::temp_directory_path() / ("campaign_runner-" + std::to_string(seed()));
        if (fs::create_directory(p)) return p;
    }
    throw std::runtime_error("no temporary folder could be made");
}

class Runner {
public:
    // main sets the user folder before building a Runner; the session needs the profile list, and
    // the rules are built only once the profile is set. If no group is open at the start, the
    // campaign ends at once.
    Runner(const std::string& player_name) {
        profiles_.open(core::profiles_file_path());
        session_ = std::make_unique<core::SingleSession>(&profiles_);
        if (!profiles_.contains(player_name)) profiles_.add(boost::make_shared<core::Profile>(player_name));
        session_->set_profile(profiles_.find(player_name));
        rules_ = std::make_unique<core::CampaignProgression>(*session_);
        std::cout << "player " << player_name << "\n";
        if (!rules_->update_current_group()) finish();
        print_status();
    }

    // False on an error.
    bool run(const std::string& line) {
        std::istringstream in(line);
        const std::string cmd = script_lines::command(in, line);
        // An empty command counts as success; "status" is the only command still accepted once the
        // campaign is over.
        if (cmd.empty()) return true;
        if (cmd == "status") {
            print_status();
            return true;
        }
        if (over_) return error("the campaign is over");
        if (cmd == "win" || cmd == "lose") {
            std::int32_t level = -1;
            if (!(in >> level)) return error("a level number is needed");
            // The range check comes before the unsigned cast so that negative numbers never wrap;
            // choosing a level drops any quest that was still asking.
            if (level < 0 || std::uint32_t(level) >= current_group().num_levels() || !rules_->level_open(level))
                return error("level " + std::to_string(level) + " of the current group is not open");
            asking_.clear();
            rules_->choose_level(level);
            std::cout << "  level " << rules_->current_level()->to_string() << "\n";
            play(cmd == "lose");
            return true;
        }
        if (cmd == "answer") {
            std::string quest;
            int answer = -1;
            if (!(in >> quest >> answer)) return error("a quest and an answer number are needed");
            if (asking_.empty()) return error("no quest asks");
            if (quest != asking_) return error("the quest that asks is " + asking_);
            asking_.clear();
            // The choice is the quest id, "-" and the answer, for example q3 and 2 give "q3-2";
            // action_done then moves past the dialog before play goes on.
            const std::string choice = quest + "-" + std::to_string(answer);
            rules_->choice_made(choice);
            std::cout << "  choice " << choice << "\n";
            rules_->action_done();
            play(false);
            return true;
        }
        return error("unknown command");
    }

private:
    core::CampaignPlayer& player() { return *rules_->player(); }
    const core::Campaign::Group& current_group() const {
        return rules_->campaign()
            .chapter(std::uint32_t(rules_->chapter_index()))
            .group(std::uint32_t(rules_->group_index()));
    }

    bool error(const std::string& message) {
        std::cout << "  error: " << message << "\n";
        return false;
    }

    // Runs the chosen level's actions until one needs the player (a quest)
    // or the level ends; `lose` loses its next game.
    void play(bool lose) {
        // Each run_action step is finished with action_done, except two cases: a quest stops the
        // loop and is remembered in asking_, and with lose the first game calls level_failed,
        // which the help says restarts the group. Mini-games are always won. A completed level
        // takes its choice and then picks the group again.
        for (;;) {
            const core::CampaignStep step = rules_->next_step();
            switch (step.kind) {
            case core::CampaignStep::idle:
                std::cout << "  nothing runs\n";
                return;
            case core::CampaignStep::wait:
                std::cout << "  " << action_text(*step.action) << " waits for other levels\n";
                return;
            case core::CampaignStep::level_completed:
                std::cout << "  level completed\n";
                rules_->take_choice();
                choose_group();
                return;
            case core::CampaignStep::run_action:
                break;
            }
            const core::LevelActionDescriptor& a = *step.action;
            if (a.type == core::level_action_dialog) {
                asking_ = a.data_as<core::LevelActionData_Dialog>()->id;
                std::cout << "  " << action_text(a) << " asks\n";
                return;
            }
            if (a.type == core::level_action_game && lose) {
                std::cout << "  " << action_text(a) << " lost\n";
                rules_->level_failed();
                return;
            }
            std::cout << "  " << action_text(a)
                      << (a.type == core::level_action_game || a.type == core::level_action_mini_game ? " won" : "")
                      << "\n";
            rules_->action_done();
        }
    }

    // The current group after a level's end (or at the start); the end of
    // the campaign once none is left.
    void choose_group() {
        // The old chapter and group are kept so that a change of group is printed only when one
        // happens.
        const std::int32_t chapter = rules_->chapter_index(), group = rules_->group_index();
        if (!rules_->update_current_group()) {
            finish();
            return;
        }
        if (rules_->chapter_index() != chapter || rules_->group_index() != group)
            std::cout << "  group " << rules_->chapter_index() << "-" << rules_->group_index() << "\n";
    }

    void finish() {
        // The play time is read before finish_campaign, because the help says the player's
        // progress starts over then.
        const float play_time = player().progress[0].play_time;
        rules_->finish_campaign();
        over_ = true;
        std::cout << "  the campaign is over after " << play_time << " s of play\n";
    }

    // Open levels print as index:button id@action index reached; the completed list scans every
    // level of every chapter and group.
    void print_status() {
        core::CampaignPlayer& p = player();
        const core::Campaign& campaign = rules_->campaign();
        if (over_) {
            std::cout << "  campaign over\n";
        } else {
            std::cout << "  group " << rules_->chapter_index() << "-" << rules_->group_index() << " tips "
                      << p.progress[0].tips << " lives " << p.progress[0].lives << "\n";
            const auto& group = current_group();
            std::cout << "  open";
            for (std::uint32_t l = 0; l < group.num_levels(); ++l)
                if (rules_->level_open(std::int32_t(l)))
                    std::cout << " " << l << ":" << group.level(l).level_button_id << "@"
                              << p.action_index(core::LevelID(rules_->chapter_index(), rules_->group_index(),
                                                              std::int32_t(l)));
            std::cout << "\n";
        }
        std::cout << "  completed";
        for (std::uint32_t c = 0; c < campaign.num_chapters(); ++c)
            for (std::uint32_t g = 0; g < campaign.chapter(c).num_groups(); ++g)
                for (std::uint32_t l = 0; l < campaign.chapter(c).group(g).num_levels(); ++l) {
                    const core::LevelID id{std::int32_t(c), std::int32_t(g), std::int32_t(l)};
                    if (p.is_level_completed(id)) std::cout << " " << id.to_string();
                }
        std::cout << "\n  choices";
        for (const std::string& choice : p.choices) std::cout << " " << choice;
        std::cout << "\n";
    }

    core::Profiles profiles_;
    std::unique_ptr<core::SingleSession> session_;
    std::unique_ptr<core::CampaignProgression> rules_;
    // The id of the quest waiting for an answer, empty when none is.
    std::string asking_;
    // Set by finish; after that, only "status" succeeds.
    bool over_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    std::string root, script, saves, player = "Runner";
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "-h" || a == "--help") {
            std::cout << kHelp;
            return 0;
        } else if (a == "--script" || a == "--player" || a == "--saves") {
            // Option values are taken from the next argument and consumed; an empty or absent
            // value is a usage error, and "-" alone counts as positional.
            if (!value || !*value) return usage_error(a + " needs a value");
            (a == "--script" ? script : a == "--player" ? player : saves) = value;
            ++i;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return usage_error("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 1) return usage_error("DATA_ROOT is needed");
    root = positional[0];

    std::vector<std::string> lines;
    if (!script.empty()) {
        // The script is read before any folder is made, so a bad script path exits 1 without
        // creating one.
        if (!script_lines::read(script, lines)) {
            std::cerr << "campaign_runner: cannot open script " << script << "\n";
            return 1;
        }
    }

    fs::path temporary;
    int status = 0;
    try {
        // A temporary saves folder is made only when --saves is absent; it is removed below even
        // after an exception, while a folder named with --saves is kept.
        if (saves.empty()) {
            temporary = new_temporary_folder();
            saves = temporary.string();
        }
        fs::path data_root(root);
        // A root named "data" with no data/ inside means its parent: "game/data" becomes "game",
        // and "data" alone gives an empty parent, which becomes ".".
        if (!fs::exists(data_root / "data") && data_root.filename() == "data") data_root = data_root.parent_path();
        if (data_root.empty()) data_root = ".";
        // The saves path is made absolute before the current folder changes; otherwise a relative
        // --saves would resolve against the data root.
        const fs::path saves_folder = fs::absolute(saves);
        // Working from the data root lets the relative data paths resolve; the tool configuration
        // is loaded only after this change of folder.
        fs::current_path(data_root);
        core::load_tool_configuration();
        core::set_user_folder(saves_folder.string());
        Runner runner(player);
        // The first failing line stops the script with status 1.
        for (const auto& line : lines)
            if (!runner.run(line)) {
                status = 1;
                break;
            }
    } catch (const std::exception& e) {
        // Flushing standard output first keeps the printed progress ahead of the error message.
        std::cout.flush();
        std::cerr << "campaign_runner: " << e.what() << "\n";
        status = 1;
    }
    if (!temporary.empty()) {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing after the run.
        fs::remove_all(temporary, ignored);
    }
    return status;
}
