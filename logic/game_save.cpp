// The game body of a level autosave.
#include "logic/game.h"
#include "logic/io_helpers.h"
#include "tovre/shared_ref.h"

namespace tovre::varnok::logic {

void Game::save(io::OStream& s) {
    // Objects taken in this step are not written.
    process_removals();
    // Version byte 0, consumed by read_version in load; every field after it must be written in
    // the order load reads it.
    io::write_byte(s, 0);
    io::write(s, m_running);
    io::write(s, m_elapsed_time);
    io::write(s, m_time_limit);
    io::write(s, m_load_notice);
    io::write(s, m_num_lifes);
    io::write(s, m_counter);
    io::write_shared_ptr(s, m_mission);
    // The count comes before the objects so that load knows how many to read.
    io::write_count(s, m_objects.size());
    for (const auto& o : m_objects) io::write_shared_ptr(s, o);
    m_index.write(s);
    write_windows(s, m_windows);
    write_planes(s, m_planes);
    io::write(s, m_editor_mode);
    m_inventory.write(s);
    io::write(s, m_lives);
    io::write_shared_ptr(s, m_tasks_list);
    m_pairs_processor.write(s);
    m_bad_clicks.write(s);
    io::write(s, m_cursor_kind);
    io::write_weak_ptr(s, m_dyn_obj_in_separate_window);
    io::write(s, m_tip_charge);
}

void Game::load(io::IStream& s) {
    // The pause count is not saved, so a loaded game always starts unpaused.
    m_pause_count = 0;
    read_version(s);
    io::read(s, m_running);
    io::read(s, m_elapsed_time);
    io::read(s, m_time_limit);
    io::read(s, m_load_notice);
    io::read(s, m_num_lifes);
    io::read(s, m_counter);
    io::read_shared_ptr(s, m_mission);
    // Objects of the level being replaced are detached before the list is dropped. Pending
    // removals refer to them, so they are cleared too.
    for (const auto& o : m_objects)
        if (o) o->detach();
    m_objects.clear();
    m_pending_removals.clear();
    int32_t count = 0;
    if (io::read_count(s, count, 8)) {
        for (int32_t i = 0; i < count && s.good(); ++i) {
            ObjPtr obj;
            io::read_shared_ptr(s, obj);
            // Reading stops at the first stream failure, and null objects are left out of the
            // list.
            if (s.good() && obj) m_objects.push_back(obj);
        }
    }
    m_index.read(s);
    read_windows(s, m_windows);
    read_planes(s, m_planes);
    io::read(s, m_editor_mode);
    m_inventory.read(s);
    io::read(s, m_lives);
    io::read_shared_ptr(s, m_tasks_list);
    m_pairs_processor.read(s);
    m_bad_clicks.read(s);
    io::read(s, m_cursor_kind);
    io::read_weak_ptr(s, m_dyn_obj_in_separate_window);
    io::read(s, m_tip_charge);
    if (!s.good()) {
        // Raised per the stream's mask; with a lenient mask the game keeps
        // a consistent, empty level rather than a half-read one.
        m_objects.clear();
        m_index.clear();
        return;
    }
    // A NaN or negative charge fails the test and becomes 0, and anything above 1 becomes 1; for
    // example, 1.7 is read as 1.
    if (!(m_tip_charge >= 0.0f)) m_tip_charge = 0.0f;
    if (m_tip_charge > 1.0f) m_tip_charge = 1.0f;
    if (m_mission) m_mission->set_game(this);
    m_index_stale = true;
    // Each restored material object is announced to the play view through the added hook, then
    // attached and told it was restored.
    for (const auto& o : m_objects) {
        if (auto m = boost::dynamic_pointer_cast<MaterialObj>(o)) {
            if (m_object_added_hook) m_object_added_hook(MaterialObjWeak(m));
        }
        o->attach(this);
        o->on_restored();
    }
    // load_finished is sent only when the saved notice flag is set; level_ready always follows,
    // with an empty payload.
    if (m_load_notice) send_action(GameActionType::load_finished);
    send_action(GameActionType::level_ready, boost::shared_ptr<GameActionData>(new GameActionData));
}

}  // namespace tovre::varnok::logic
