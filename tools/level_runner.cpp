// level_runner: loads one level of a data tree headless, prints the generated
// tasks and objects, then plays a script of clicks and waits against it,
// printing every game action raised and the mission state after each step.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "logic/data/headless_creator.h"
#include "logic/data/level_check.h"
#include "logic/data/level_report.h"
#include "logic/dynamic_obj.h"
#include "logic/game.h"
#include "logic/play_params.h"
#include "tovre/io/stream.h"
#include "tools/script_lines.h"
#include "tovre/random.h"

namespace lg = tovre::varnok::logic;
namespace core = tovre::varnok::core;

namespace {

// Printed as it stands by -h and --help; it lists the options that main parses and the script
// commands that Runner::run handles, so a new option or command belongs in both places.
const char* const kHelp = R"(usage: level_runner DATA_ROOT LEVEL [options]

Loads LEVEL from the data tree headless, prints the generated tasks and the
objects, then runs the script and prints every game action raised and the
mission state after each command.

  DATA_ROOT     the folder that holds "data/" (the program folder); a path
                that ends in "data" itself is taken as that folder's data
  LEVEL         the level name relative to DATA_ROOT, without ".xml"
                (for example data/levels/by_title)

options:
  --seed N      seed of the random generator (default 1): a fixed seed
                gives a fixed level
  --script F    the script file; "-" reads standard input (default: none,
                the level is only loaded and described)
  --step S      seconds of one game step (default 0.032)
  --lives N     lives at the start (default 3)
  --item NAME   an inventory item at the start (repeatable)
  --quiet       do not print the objects
  -h, --help    this text

Script: one command per line; "#" starts a comment. Every command is
followed by one game step of STEP seconds, then the actions it raised and
the mission state are printed.

  click X Y           click at screen point X;Y
  click_obj NAME [N]  click on a visible point of the N-th (from 0) live
                      object named NAME (object-data name, or "#id" for a
                      dynamic object)
  click_task          click on an object that a shown task wants (pairs: one
                      that is not the selected half; differences: an object
                      without its twin in the other picture)
  miss                click on a point where no object stands
  wait SECONDS        run game steps for that long
  tip                 use the tip and print the objects it shows
  tip_charge X        add X to the tip charge
  pause | resume      pause or resume the game
  mini_game win|lose  finish the mini-game that runs now
  reload              save the game into memory and resume it in a new Game
  tasks               print the task list
  objects             print the objects

Unlock effects end at the next game step; after an object is taken the task
list is refilled at the next step (as the play view's task panel asks). A
level that places an object whose picture is missing or cannot be read is
refused, as the game refuses it. The exit status is 0 when the level loaded
and the script ran, 1 on an error (a refused level too), 2 on bad arguments.
)";

// Filled by main from the command line, with defaults that match the help text. main uses root
// only to change the working directory; Runner reads the rest.
struct Options {
    std::string root;
    std::string level;
    uint32_t seed = 1;
    std::string script;
    float step = 0.032f;
    int32_t lives = 3;
    std::vector<std::string> items;
    bool quiet = false;
};

// Owns the Game, its creator and the object reader. load must run once before any run call. Each
// script command that is known and not empty ends with one reported game step.
class Runner {
public:
    // reader_ is given the address of images_, and images_ is declared before reader_, so it is
    // built first.
    Runner(const Options& opt) : opt_(opt), reader_(&images_) {}

    void load() {
        reader_.read_all(false);
        game_ = std::make_unique<lg::Game>();
        creator_ = make_creator(*game_);
        // Seeding between building the Game and starting it means one seed gives one level: --seed
        // 5 twice prints the same tasks and objects.
        tovre::srand(opt_.seed);
        game_->reset_state();
        game_->start(*creator_);
        // A level the game would refuse (a placed object it cannot draw)
        // is refused here too: no click could win it in the game.
        const std::vector<core::UndrawablePicture> undrawable = core::undrawable_level_pictures(*game_, reader_);
        // The exception reaches main, which prints it and exits with 1.
        if (!undrawable.empty())
            throw std::runtime_error("the level cannot be played: " + core::describe_undrawable_pictures(undrawable));
        const auto& params = game_->level_marking().play_params();
        std::cout << "level " << opt_.level << "  mode " << lg::play_mode_name(params.play_mode()) << "  seed "
                  << opt_.seed << "\n";
        // Prints the actions raised while the level started, before the task list.
        flush_actions();
        std::cout << core::describe_tasks(game_->tasks_list().get());
        if (!opt_.quiet) std::cout << "objects:\n" << core::describe_objects(*game_);
        std::cout << core::describe_state(*game_) << "\n";
    }

    // False on an unknown command.
    bool run(const std::string& line) {
        std::istringstream in(line);
        const std::string cmd = script_lines::command(in, line);
        // An empty command returns at once, with no game step.
        if (cmd.empty()) return true;
        if (cmd == "click") {
            float x = 0, y = 0;
            if (!(in >> x >> y)) return bad(line);
            click({x, y});
        } else if (cmd == "click_obj") {
            std::string name;
            int n = 0;
            if (!(in >> name)) return bad(line);
            in >> n;
            const lg::MaterialObjPtr obj = find(name, n);
            if (!obj) {
                std::cout << "  no object " << name << " [" << n << "]\n";
            } else {
                click_on(obj);
            }
        } else if (cmd == "click_task") {
            const lg::MaterialObjPtr obj = task_object();
            if (!obj) {
                std::cout << "  no object for a task\n";
            } else {
                std::cout << "  object " << obj->name() << "\n";
                click_on(obj);
            }
        } else if (cmd == "miss") {
            click(empty_point());
        } else if (cmd == "wait") {
            float seconds = 0;
            if (!(in >> seconds)) return bad(line);
            // Runs whole steps that fit into the time; the 1e-6 absorbs float drift so that "wait
            // 0.064" with a step of 0.032 gives 2 steps, not 1. Tracing "wait 0.1": t = 0, 0.032
            // and 0.064 pass and 0.096 fails, so 3 silent steps run, then the reported step after
            // the command.
            for (float t = 0; t + opt_.step <= seconds + 1e-6f; t += opt_.step) step(false);
        } else if (cmd == "tip") {
            const auto shown = game_->use_tip();
            std::cout << "  tip shows " << shown.size() << " object(s)";
            for (const auto* m : shown) std::cout << " " << m->name();
            std::cout << "\n";
        } else if (cmd == "tip_charge") {
            float x = 0;
            if (!(in >> x)) return bad(line);
            game_->add_tip_charge(x);
        } else if (cmd == "pause") {
            game_->pause();
        } else if (cmd == "resume") {
            game_->resume();
        } else if (cmd == "mini_game") {
            std::string how;
            in >> how;
            // Mini-games are finished last-raised first. Any word but "win", or none at all,
            // finishes it as lost.
            if (mini_games_.empty()) {
                std::cout << "  no mini-game runs\n";
            } else {
                const auto finish = mini_games_.back();
                mini_games_.pop_back();
                finish(how == "win");
            }
        } else if (cmd == "reload") {
            reload();
        } else if (cmd == "tasks") {
            std::cout << core::describe_tasks(game_->tasks_list().get());
        } else if (cmd == "objects") {
            std::cout << core::describe_objects(*game_);
        } else {
            return bad(line);
        }
        // Commands that only print, such as tasks and objects, also advance the game by one step.
        step(true);
        return true;
    }

private:
    // load and reload both build their creator here, so the first game and a reloaded one start
    // with the same lives and items, each item counted once, and both send their actions to
    // on_action.
    std::unique_ptr<core::HeadlessGameCreator> make_creator(lg::Game& game) {
        auto creator = std::make_unique<core::HeadlessGameCreator>(reader_, opt_.level);
        creator->game = &game;
        creator->start.lives = opt_.lives;
        for (const auto& item : opt_.items) creator->start.items.emplace_back(item, 1);
        creator->on_action = [this](const lg::GameActionPtr& a) { on_action(a); };
        return creator;
    }

    // Each action is kept as a description until the next reported step. Unlock and mini-game
    // callbacks are held so that later steps or commands can call them.
    void on_action(const lg::GameActionPtr& a) {
        raised_.push_back(core::describe_action(*a));
        if (a->type == lg::GameActionType::unlock) {
            if (auto* u = dynamic_cast<lg::GameActionDynObjUnlock*>(a->data.get())) unlocks_.push_back(u->on_done);
        } else if (a->type == lg::GameActionType::run_mini_game) {
            if (auto* r = dynamic_cast<lg::GameActionRunMiniGame*>(a->data.get())) mini_games_.push_back(r->on_finish);
        } else if (a->type == lg::GameActionType::taken) {
            // As the play view's task panel does once a found task is gone:
            // new tasks may be shown.
            tasks_dirty_ = true;
        } else if (a->type == lg::GameActionType::bad_click) {
            if (auto* b = dynamic_cast<lg::GameActionData_BadClick*>(a->data.get())) b->proceed = true;
        }
    }

    void flush_actions() {
        for (const auto& s : raised_) std::cout << "  " << s << "\n";
        raised_.clear();
    }

    void step(bool report) {
        // The callbacks are moved out before they run, so that unlocks they raise land in unlocks_
        // for the next step rather than in the vector being walked. clear then sets the moved-from
        // vector to a known empty state.
        auto unlocks = std::move(unlocks_);
        unlocks_.clear();
        for (auto& done : unlocks)
            if (done) done();
        // The refill asked for by a taken object happens once, before the update of the next step.
        if (tasks_dirty_ && game_->tasks_list()) game_->tasks_list()->mark_dirty();
        tasks_dirty_ = false;
        // Steps taken by wait are not reported, but their actions stay in raised_ and are printed
        // at the next reported step.
        game_->update(opt_.step);
        if (report) {
            flush_actions();
            std::cout << "  " << core::describe_state(*game_) << "\n";
        }
    }

    bool bad(const std::string& line) {
        std::cerr << "level_runner: bad script line: " << line << "\n";
        return false;
    }

    // The click point goes through the creator's cursor, which is set before the click is
    // processed.
    void click(const lg::Point2f& p) {
        creator_->cursor = p;
        game_->process_click();
    }

    // A point of the object that picks it (its shape holds the point and it
    // is the front object there); its centre when there is none.
    void click_on(const lg::MaterialObjPtr& obj) {
        // The bounds are scanned on a 2-unit grid, offset by 0.5, row by row, and the first point
        // where the object is the front one wins. For bounds 10..20 by 30..40, the scan tries
        // (10.5, 30.5), then (12.5, 30.5) and so on. An object with no shape keeps a zero
        // rectangle, so the loops do not run and (0, 0) is clicked as "not visible".
        tovre::math::RectF r{};
        if (obj->shape()) obj->shape()->bounds(r);
        lg::Point2f hit((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f);
        bool found = false;
        for (float y = r.top + 0.5f; y < r.bottom && !found; y += 2.0f)
            for (float x = r.left + 0.5f; x < r.right && !found; x += 2.0f)
                if (game_->object_at({x, y}) == obj) {
                    hit = {x, y};
                    found = true;
                }
        std::cout << "  at " << hit.x << " " << hit.y << (found ? "" : " (not visible)") << "\n";
        click(hit);
    }

    // Returns the n-th live material object, counted from 0, whose name matches. An object waiting
    // for removal is skipped, so an object just taken is not found again. A name that starts with
    // "#" is compared against the id of a dynamic object instead.
    lg::MaterialObjPtr find(const std::string& name, int n) {
        for (const auto& o : game_->objects()) {
            const auto m = boost::dynamic_pointer_cast<lg::MaterialObj>(o);
            if (!m || game_->is_pending_removal(m.get())) continue;
            bool match = m->name() == name;
            if (!name.empty() && name[0] == '#')
                if (const auto d = boost::dynamic_pointer_cast<lg::DynamicObj>(m)) match = "#" + d->id() == name;
            // n counts down to the match, so a negative n never matches.
            if (match && n-- == 0) return m;
        }
        return {};
    }

    // The twin is the live object in the given window that has the same plane and position.
    lg::MaterialObjPtr twin(const lg::MaterialObj& m, int32_t window) {
        const lg::ObjPresentation& p = m.presentation();
        for (const auto& o : game_->objects()) {
            const auto t = boost::dynamic_pointer_cast<lg::MaterialObj>(o);
            if (!t || game_->is_pending_removal(t.get())) continue;
            const lg::ObjPresentation& q = t->presentation();
            if (q.window_index == window && q.plane_index == p.plane_index && q.position == p.position) return t;
        }
        return {};
    }

    // Dynamic objects are never chosen. In differences mode, an object is chosen when the object
    // at its spot in the other picture (window 1 - w) is missing or has a different name. In the
    // other modes, the task list decides.
    lg::MaterialObjPtr task_object() {
        const auto& tasks = game_->tasks_list();
        const int32_t mode = game_->level_marking().play_params().play_mode();
        const auto selected = game_->pairs_processor().selected().lock();
        for (const auto& o : game_->objects()) {
            const auto m = boost::dynamic_pointer_cast<lg::MaterialObj>(o);
            if (!m || game_->is_pending_removal(m.get()) || boost::dynamic_pointer_cast<lg::DynamicObj>(m)) continue;
            if (mode == lg::PlayMode::search_differences) {
                const int32_t w = m->presentation().window_index;
                const auto t = twin(*m, 1 - w);
                if (!t || t->name() != m->name()) return m;
                continue;
            }
            // With no task list, no object can be chosen for a task.
            if (!tasks) break;
            tasks->shown_tasks();
            if (m != selected && tasks->accepts(*m)) {
                // Pairs: once one half is selected, only its partner helps.
                if (mode == lg::PlayMode::search_pairs && selected) {
                    const auto a = m->presentation_data();
                    const auto b = selected->presentation_data();
                    if (!a || !b || a->title_key != b->title_key) continue;
                }
                return m;
            }
        }
        return {};
    }

    // Walks each window on a 7-unit grid, starting 1 unit in. When every point has an object near
    // it, the result is (-1, -1), and miss clicks there anyway.
    lg::Point2f empty_point() {
        for (const auto& w : game_->windows())
            for (float y = w.y + 1; y < w.y + w.h; y += 7)
                for (float x = w.x + 1; x < w.x + w.w; x += 7)
                    if (game_->objects_near({x, y}).empty()) return {x, y};
        return {-1, -1};
    }

    void reload() {
        std::stringbuf buf;
        {
            tovre::io::OStream out(&buf);
            out.write_header();
            game_->save(out);
            if (!out.good()) throw std::runtime_error("saving the game failed");
        }
        auto fresh = std::make_unique<lg::Game>();
        auto creator = make_creator(*fresh);
        tovre::io::IStream in(&buf);
        in.read_header();
        fresh->reset_state();
        // The fresh Game gets a new creator built from the same options, but its state comes from
        // the stream and not from generation.
        fresh->start(*creator, &in);
        creator_.swap(creator);
        game_.swap(fresh);
        // The held callbacks belong to the old game, so they are dropped.
        unlocks_.clear();
        mini_games_.clear();
        std::cout << "  reloaded " << game_->objects().size() << " objects\n";
    }

    Options opt_;
    core::FileImageProvider images_;
    core::ObjsDataReader reader_;
    // The creator outlives the Game that points into it.
    std::unique_ptr<core::HeadlessGameCreator> creator_;
    std::unique_ptr<lg::Game> game_;
    // The descriptions of actions raised since the last reported step.
    std::vector<std::string> raised_;
    bool tasks_dirty_ = false;
    // The on_done callbacks of unlock actions, called at the start of the next step.
    std::vector<boost::function<void()>> unlocks_;
    // The on_finish callbacks of mini-games that are still running, waiting for a mini_game
    // command.
    std::vector<boost::function<void(bool)>> mini_games_;
};

// Returns the exit status for bad arguments, so that main can return it directly.
int usage_error(const std::string& text) {
    std::cerr << "level_runner: " << text << "\n(level_runner --help explains the arguments)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The lambda takes the next argument as the value and moves i past it, so that the value
        // is not parsed again as an option. It gives null when no argument is left.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        if (a == "-h" || a == "--help") {
            std::cout << kHelp;
            return 0;
        } else if (a == "--seed") {
            const char* v = value("seed");
            if (!v) return usage_error("--seed needs a number");
            opt.seed = static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
        } else if (a == "--script") {
            const char* v = value("script");
            if (!v) return usage_error("--script needs a file");
            opt.script = v;
        } else if (a == "--step") {
            const char* v = value("step");
            // A value that does not parse as a number reads as 0, so it is refused here along with
            // negative values.
            if (!v || !(std::strtof(v, nullptr) > 0.0f)) return usage_error("--step needs seconds above 0");
            opt.step = std::strtof(v, nullptr);
        } else if (a == "--lives") {
            const char* v = value("lives");
            if (!v) return usage_error("--lives needs a number");
            opt.lives = static_cast<int32_t>(std::strtol(v, nullptr, 10));
        } else if (a == "--item") {
            const char* v = value("item");
            if (!v) return usage_error("--item needs a name");
            opt.items.push_back(v);
        } else if (a == "--quiet") {
            opt.quiet = true;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return usage_error("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) return usage_error("DATA_ROOT and LEVEL are needed");
    opt.root = positional[0];
    opt.level = positional[1];
    // A name like "data/levels/by_title.xml" loses its suffix. A name of ".xml" alone is kept as
    // it is.
    if (opt.level.size() > 4 && opt.level.compare(opt.level.size() - 4, 4, ".xml") == 0)
        opt.level.resize(opt.level.size() - 4);

    std::vector<std::string> lines;
    // The script is read before the working directory changes, so a relative script path is taken
    // from where the tool was started.
    if (!opt.script.empty()) {
        if (!script_lines::read(opt.script, lines)) {
            std::cerr << "level_runner: cannot open script " << opt.script << "\n";
            return 1;
        }
    }
    try {
        std::filesystem::path root(opt.root);
        // "game/data" becomes "game" unless "game/data/data" exists. For a root of "data", the
        // parent path is empty, which the next line turns into ".".
        if (!std::filesystem::exists(root / "data") && root.filename() == "data") root = root.parent_path();
        if (root.empty()) root = ".";
        // Level names and the tool configuration are then resolved relative to DATA_ROOT.
        std::filesystem::current_path(root);
        core::load_tool_configuration();
        Runner runner(opt);
        runner.load();
        // The first bad or unknown line ends the run with 1; the lines after it are not run.
        for (const auto& line : lines)
            if (!runner.run(line)) return 1;
    } catch (const std::exception& e) {
        // Standard output is flushed first, so that the error follows what was already printed.
        std::cout.flush();
        std::cerr << "level_runner: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
