// The music playlist: the tracks listed in a text file (one path per line)
// played one after another, in order or at random, each fading in from the
// start and fading out when the next one begins.
//
//     tovre::larkui::MusicPlaylist list;
//     list.load("Data/Music/playlist.txt");
//     list.start();
//     ... list.update() once per pass of the main loop ...
//
// A track that cannot be played ends at once and the next update moves on;
// when a whole round of tracks in a row failed to play, the playlist stops
// (logged once) instead of retrying every pass. Main thread only.
#pragma once

#include <list>
#include <string>
#include <vector>

namespace tovre::larkui {

class MusicPlaylist {
public:
    static constexpr int order_sequential = 0;
    static constexpr int order_random = 1;

    MusicPlaylist() = default;
    MusicPlaylist(const MusicPlaylist&) = delete;
    MusicPlaylist& operator=(const MusicPlaylist&) = delete;

    // Reads the file's lines as the tracks; false (nothing changed) when it
    // cannot be opened. Lines end at a line feed (a carriage return before it
    // is dropped); a line longer than 1023 characters ends the reading.
    bool load(const std::string& file_name);
    const std::string& file_name() const { return file_name_; }

    void set_random(int order) { order_ = order; }
    void set_fade_in_speed(double speed) { fade_in_speed_ = speed; }
    void set_fade_out_speed(double speed) { fade_out_speed_ = speed; }

    void start();
    void stop();
    void update();

    bool active() const { return active_; }
    const std::vector<std::string>& tracks() const { return tracks_; }
    int current_index() const { return current_index_; }
    int current_music() const { return current_music_; }
    const std::list<int>& fading() const { return fading_; }

private:
    void play_next();
    void fade_out_current();

    bool active_ = false;
    int order_ = order_sequential;
    std::vector<std::string> tracks_;
    int current_music_ = -1;
    int current_index_ = -1;
    std::list<int> fading_;
    double fade_in_speed_ = 0.002;
    double fade_out_speed_ = 0.002;
    std::string file_name_;
    // Tracks started in a row that were never seen playing.
    std::size_t failed_in_a_row_ = 0;
    bool current_seen_playing_ = false;
};

}  // namespace tovre::larkui
