// The music playlist.
#include "larkui/playlist.h"

#include "tovre/file.h"
#include "larkui/sound_helpers.h"
#include "tovre/log.h"
#include "tovre/random.h"
#include "platform/fs.h"

namespace tovre::larkui {

namespace {

const tovre::LogChannel& playlist_log() {
    // Allocated once and never deleted, so the channel stays usable even while other statics are
    // being destroyed.
    static const tovre::LogChannel* channel = new tovre::LogChannel("LarkUi.Playlist", tovre::log_warning);
    return *channel;
}

}  // namespace

// The whole file is read in one go; a negative size or a short read only shortens the text. A
// final line without a line feed still counts and a trailing line feed adds no empty track, but
// empty lines inside the file become tracks. An overlong line stops the reading, keeping the lines
// before it, and the result is still true.
bool MusicPlaylist::load(const std::string& file_name) {
    constexpr std::size_t max_line = 1023;
    // Text mode: a carriage return before a line feed is dropped.
    tovre::File in;
    if (!in.open(file_name.c_str(), tovre::open_mode::input)) return false;
    std::string bytes;
    const std::int32_t size = in.size();
    bytes.resize(std::size_t(size > 0 ? size : 0));
    const std::int32_t got = bytes.empty() ? 0 : in.read(bytes.data(), size);
    bytes.resize(std::size_t(got > 0 ? got : 0));
    in.close();
    file_name_ = file_name;
    tracks_.clear();
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        const bool last = end == std::string::npos;
        if (last) end = bytes.size();
        std::string line = bytes.substr(pos, end - pos);
        if (line.size() > max_line) break;
        tracks_.push_back(line);
        if (last) break;
        pos = end + 1;
    }
    return true;
}

void MusicPlaylist::start() {
    active_ = true;
    failed_in_a_row_ = 0;
    play_next();
}

void MusicPlaylist::stop() {
    active_ = false;
    if (current_music_ != -1) fade_out_current();
    current_index_ = -1;
}

void MusicPlaylist::fade_out_current() {
    fade_out_music(current_music_, true, fade_out_speed_);
    fading_.push_back(current_music_);
    current_music_ = -1;
}

void MusicPlaylist::play_next() {
    if (current_music_ != -1) fade_out_current();
    if (tracks_.empty()) return;
    const int count = static_cast<int>(tracks_.size());
    if (order_ == order_sequential) {
        // Wraps to 0 after the last track or when nothing has played yet; random order may pick
        // the same track again. Any other order value leaves the old track fading and starts
        // nothing.
        current_index_ = (current_index_ == -1 || current_index_ >= count - 1) ? 0 : current_index_ + 1;
    } else if (order_ == order_random) {
        current_index_ = tovre::rand() % count;
    } else {
        return;
    }
    current_music_ = load_music_file(tracks_[static_cast<std::size_t>(current_index_)]);
    current_seen_playing_ = false;
    fade_in_music(current_music_, 0, fade_in_speed_, true);
}

void MusicPlaylist::update() {
    if (!active_ || current_music_ == -1) return;
    for (auto it = fading_.begin(); it != fading_.end();) {
        if (!is_music_playing(*it)) {
            unload_music(*it);
            it = fading_.erase(it);
        } else {
            ++it;
        }
    }
    // A track that was seen playing and then ended moves on without counting as a failure. Only
    // tracks never seen playing count, and after as many failures in a row as there are tracks,
    // the playlist stops.
    if (is_music_playing(current_music_)) {
        current_seen_playing_ = true;
        failed_in_a_row_ = 0;
        return;
    }
    if (!current_seen_playing_ && ++failed_in_a_row_ >= tracks_.size()) {
        playlist_log().entry() << "no track of the playlist \"" << platform::fs::normalize_separators(file_name_)
                               << "\" could be played; the music stops" << std::endl;
        unload_music(current_music_);
        current_music_ = -1;
        active_ = false;
        return;
    }
    play_next();
}

}  // namespace tovre::larkui
