// The framework's settings under the application's registry key, kept in
// the typed settings file (settings_store.h), and the values that
// read_settings / write_settings move.
#include <algorithm>
#include <cstring>

#include "framework/app/lark_app.h"
#include "tovre/paths.h"
#include "platform/fs.h"
#include "platform/system.h"
#include "tovre/atomic_save.h"
#include "tovre/math/float_to_int.h"
#include "tovre/log.h"

namespace Lark {

namespace {

const tovre::LogChannel settings_info("Lark.Settings", tovre::log_information);

}  // namespace

std::string LarkAppBase::settings_path() const {
    return settings_file_path(platform::app_data_folder(), registry_key);
}

// The three candidates are the data-folder setting, the application data folder and the settings
// file's folder, in that order. Trailing slashes are trimmed, but a lone "/" stays. Empty or
// relative names are skipped. Duplicates are dropped only after path resolution, so two spellings
// of one folder appear once.
std::vector<std::string> LarkAppBase::save_folders() const {
    std::vector<std::string> folders;
    for (std::string folder : {data_folder_setting(), get_app_data_folder(), get_directory(settings_path(), false)}) {
        while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
        if (folder.empty() || !is_absolute_name(folder)) continue;
        folder = platform::fs::resolve_path(folder);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    return folders;
}

int LarkAppBase::remove_stale_save_files() const {
    const std::vector<std::string> folders = save_folders();
    // A folder lies inside another only when it is strictly longer, starts with it, and continues
    // at a slash. For example, "/a/b" lies inside "/a" but "/ab" does not. The outer folder is
    // never empty, since save_folders skips empty names.
    auto inside = [](const std::string& folder, const std::string& outer) {
        return folder.size() > outer.size() && folder.compare(0, outer.size(), outer) == 0 &&
               (outer.back() == '/' || folder[outer.size()] == '/');
    };
    int removed = 0;
    for (const std::string& folder : folders) {
        // A folder inside another one is swept with it.
        if (std::any_of(folders.begin(), folders.end(), [&](const std::string& o) { return inside(folder, o); }))
            continue;
        removed += tovre::remove_stale_save_files(folder);
    }
    return removed;
}

// The store is rebuilt whenever the settings path changes. The old store closes every batch it
// holds so its pending saves are written. The new store reopens as many batches as are still
// counted, so the end_batch calls that follow stay balanced. For example, at depth 2 the old store
// ends two batches and the new one begins two.
SettingsStore& LarkAppBase::settings_store() {
    std::string path = settings_path();
    if (!settings_ || settings_store_path_ != path) {
        // The store of the earlier path saves what its batch held; the new
        // one holds its saves for the batches still open.
        if (settings_)
            while (settings_->batch_depth() > 0) settings_->end_batch();
        settings_ = std::make_unique<SettingsStore>();
        settings_store_path_ = path;
        // With an empty path the store stays unopened, and write_registry_value then reports
        // failure.
        if (!path.empty()) settings_->open(path);
        for (int i = 0; i < settings_batch_depth_; ++i) settings_->begin_batch();
    }
    return *settings_;
}

// The store is fetched before the depth is raised. A store rebuilt here therefore begins only the
// batches already open, and this constructor adds the one for itself.
LarkAppBase::SettingsBatch::SettingsBatch(LarkAppBase& app) : app_(app) {
    SettingsStore& store = app_.settings_store();
    ++app_.settings_batch_depth_;
    store.begin_batch();
}

LarkAppBase::SettingsBatch::~SettingsBatch() {
    SettingsStore& store = app_.settings_store();
    --app_.settings_batch_depth_;
    store.end_batch();
}

bool LarkAppBase::write_registry_value(const std::string& name, std::uint32_t type, const void* data,
                                       std::uint32_t size) {
    if (registry_key.empty()) return false;
    bool result = false;
    // While a demo plays, the recorder's answer is returned and the store is not touched.
    if (playing() && recorder_ && recorder_->replay_write(result)) return result;
    SettingsStore& store = settings_store();
    // A store with no file counts as a failed write, and that failure is recorded so a replay
    // gives the same answer.
    if (store.path().empty()) {
        if (recording() && recorder_) recorder_->record_write(false);
        return false;
    }
    SettingsValue value;
    value.type = type;
    value.data.assign(static_cast<const char*>(data), size);
    // A value kept in memory counts as written even when the file could not
    // be saved (that is logged); the run goes on with it.
    store.write(name, value);
    if (recording() && recorder_) recorder_->record_write(true);
    return true;
}

bool LarkAppBase::write_registry_string(const std::string& name, const std::string& value) {
    return write_registry_value(name, reg_sz, value.data(), static_cast<std::uint32_t>(value.size()));
}

bool LarkAppBase::read_registry_value(const std::string& name, std::uint32_t& type, void* data,
                                      std::uint32_t& size) {
    if (registry_key.empty()) return false;
    if (playing() && recorder_) {
        bool result = false;
        std::string bytes;
        if (recorder_->replay_read(result, type, bytes)) {
            // A failed replayed read, or one too large for the caller's buffer, returns false and
            // leaves data and size unchanged.
            if (!result || bytes.size() > size) return false;
            std::memcpy(data, bytes.data(), bytes.size());
            size = static_cast<std::uint32_t>(bytes.size());
            return true;
        }
    }
    SettingsValue value;
    // A stored value larger than the caller's buffer counts as not found, and size keeps the
    // caller's value.
    bool found = settings_store().read(name, value) && value.data.size() <= size;
    if (found) {
        type = value.type;
        std::memcpy(data, value.data.data(), value.data.size());
        size = static_cast<std::uint32_t>(value.data.size());
    }
    // A miss is recorded with type 0 and empty data.
    if (recording() && recorder_) recorder_->record_read(found, found ? type : 0, found ? value.data : std::string());
    return found;
}

bool LarkAppBase::read_registry_bool(const std::string& name, bool& value) {
    std::uint32_t type = 0;
    unsigned char bytes[4] = {};
    std::uint32_t size = 4;
    if (!read_registry_value(name, type, bytes, size) || type != reg_dword || size != 4) return false;
    // Any nonzero byte gives true, so byte order does not matter here.
    value = (bytes[0] | bytes[1] | bytes[2] | bytes[3]) != 0;
    return true;
}

// The unrecorded reads and writes bypass the demo recorder, even while playing or recording.
bool LarkAppBase::read_setting_value_unrecorded(const std::string& name, SettingsValue& value) {
    return !registry_key.empty() && settings_store().read(name, value);
}

void LarkAppBase::write_setting_value_unrecorded(const std::string& name, const SettingsValue& value) {
    if (!registry_key.empty()) settings_store().write(name, value);
}

bool LarkAppBase::read_setting_unrecorded(const std::string& name, std::string& value) {
    SettingsValue stored;
    if (!read_setting_value_unrecorded(name, stored) || stored.type != reg_sz) return false;
    value = stored.data;
    return true;
}

void LarkAppBase::write_setting_unrecorded(const std::string& name, const std::string& value) {
    SettingsValue stored;
    stored.type = reg_sz;
    stored.data = value;
    write_setting_value_unrecorded(name, stored);
}

// Deletion is neither replayed nor recorded.
void LarkAppBase::delete_registry_value(const std::string& name) {
    if (registry_key.empty()) return;
    settings_store().remove(name);
}

namespace {

bool read_dword(LarkAppBase& app, const char* name, std::int32_t& out) {
    std::uint32_t type = 0;
    unsigned char bytes[4] = {};
    std::uint32_t size = 4;
    if (!app.read_registry_value(name, type, bytes, size) || type != reg_dword || size != 4) return false;
    // The four bytes are decoded low byte first. For example, 0x2C 0x01 0x00 0x00 gives 300. The
    // top byte is widened to unsigned before its shift of 24.
    out = static_cast<std::int32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                    (static_cast<std::uint32_t>(bytes[3]) << 24));
    return true;
}

void write_dword(LarkAppBase& app, const char* name, std::int32_t value) {
    std::uint32_t v = static_cast<std::uint32_t>(value);
    unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    app.write_registry_value(name, reg_dword, bytes, 4);
}

}  // namespace

// A nonempty "RegistryKey" string replaces the key before anything is read. Each value that is
// missing or is not a 4-byte dword leaves its default in place.
void LarkAppBase::read_settings() {
    settings_read_ = true;
    std::string key = get_string("RegistryKey", "");
    if (!key.empty()) registry_key = key;
    if (registry_key.empty()) return;
    if (settings_path().empty()) {
        settings_info.entry() << "No user folder for the settings of \"" << registry_key
                              << "\"; the defaults are used" << std::endl;
        return;
    }
    std::int32_t v = 0;
    // Volumes are stored as percentages, so 75 becomes 0.75.
    if (read_dword(*this, "MusicVolume", v)) music_volume_ = v * 0.01;
    if (read_dword(*this, "SfxVolume", v)) sfx_volume_ = v * 0.01;
    if (read_dword(*this, "Muted", v)) mute_count_ = v;
    // A stored 0 means windowed; any other value means full screen.
    if (read_dword(*this, "ScreenMode", v)) windowed_ = v == 0;
    if (read_dword(*this, "PreferredX", v)) placement_.set_preferred_x(v);
    if (read_dword(*this, "PreferredY", v)) placement_.set_preferred_y(v);
    if (read_dword(*this, "CustomCursors", v)) {
        custom_cursors_ = v != 0;
        apply_cursor();
    }
    if (read_dword(*this, "WaitForVSync", v)) wait_for_vsync_ = v != 0;
    // The stored value is read but discarded. The flag is then set to 1 unless running as a screen
    // saver, and write_settings stores 0.
    read_dword(*this, "InProgress", v);
    if (!saver_.mode()) write_dword(*this, "InProgress", 1);
}

void LarkAppBase::write_settings() {
    if (registry_key.empty()) return;
    // The batch holds the store's saves until all nine values are written.
    SettingsBatch batch(*this);
    // The volume is scaled back to a percentage, so 0.75 becomes 75. A product beyond the int32
    // range saturates.
    write_dword(*this, "MusicVolume", tovre::math::saturating_int<std::int32_t>(music_volume_ * 100));
    write_dword(*this, "SfxVolume", tovre::math::saturating_int<std::int32_t>(sfx_volume_ * 100));
    // Only the muting beyond the automatic count is kept. For example, a count of 2 with 1
    // automatic stores 1, which read_settings restores as a mute count of 1.
    write_dword(*this, "Muted", mute_count_ - automatic_mute_count_ > 0 ? 1 : 0);
    write_dword(*this, "ScreenMode", windowed_ ? 0 : 1);
    write_dword(*this, "PreferredX", placement_.preferred_x());
    write_dword(*this, "PreferredY", placement_.preferred_y());
    write_dword(*this, "CustomCursors", custom_cursors_ ? 1 : 0);
    write_dword(*this, "InProgress", 0);
    write_dword(*this, "WaitForVSync", wait_for_vsync_ ? 1 : 0);
}

}  // namespace Lark
