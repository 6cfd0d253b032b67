// Sound effects on the platform's mixer.
#include "framework/sound/sound_manager.h"

#include <algorithm>
#include <cmath>

#include "tovre/paths.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "tovre/log.h"
#include "tovre/math/float_to_int.h"

namespace Lark {

namespace {

// Both channels are made on first use and never freed, so they stay usable during static
// destruction.
const tovre::LogChannel& warning_log() {
    static const tovre::LogChannel* channel = new tovre::LogChannel("Lark.Sound", tovre::log_warning);
    return *channel;
}
const tovre::LogChannel& error_log() {
    static const tovre::LogChannel* channel = new tovre::LogChannel("Lark.Sound", tovre::log_error);
    return *channel;
}

// The twelfth root of 2: twelve semitones double a frequency.
constexpr double semitone = 1.0594630943592953;

}  // namespace

// Maps a linear level to hundredths of a decibel, 0 at full: p 1 gives x 10 and 0; p 0.5 gives
// trunc(-0.2596 * 2333) = -605; p 0 gives -2333, below -2000, so silent, as are NaN and any x not
// above 0. Levels above 1 are held at 0.
std::int32_t sound_volume_hundredths(double p) {
    const double x = 9.0 * p + 1.0;
    if (!(x > 0.0)) return platform::audio::volume_silent;
    const double a = std::trunc((std::log10(x) - 1.0) * 2333.0);
    if (a < -2000.0) return platform::audio::volume_silent;
    return a > 0.0 ? 0 : static_cast<std::int32_t>(a);
}

// ---------------------------------------------------------------- instance

DSoundInstance::DSoundInstance(DSoundManager* manager, SoundDataPtr data) : manager_(manager) {
    // Without data, manager or mixer, mixer_ stays null and every call below does nothing.
    if (data && manager && manager->mixer()) {
        mixer_ = manager->mixer();
        voice_ = mixer_->create_voice(data);
        if (voice_ < 0) {
            // Out of voices: this instance stays silent (the game goes on).
            error_log().entry() << "no mixer voice for a sound instance; it plays silently" << std::endl;
            mixer_ = nullptr;
        } else {
            // The starting frequency is kept so that each pitch change is measured from it and
            // changes do not add up.
            start_frequency_ = mixer_->frequency(voice_);
        }
    }
    // Master, instance and base volume are applied from the start.
    apply_volume();
}

DSoundInstance::~DSoundInstance() {
    if (mixer_) mixer_->destroy_voice(voice_);
}

void DSoundInstance::apply_volume() {
    if (!mixer_) return;
    const double master = manager_ ? manager_->master_volume() : 1.0;
    // The three levels multiply; e.g. master 0.5 with instance and base volume 1 gives -605.
    mixer_->set_volume(voice_, sound_volume_hundredths(master * volume_ * base_volume_));
}

void DSoundInstance::release() {
    stop();
    released_ = true;
}

void DSoundInstance::set_base_volume(double volume) {
    base_volume_ = volume;
    apply_volume();
}

void DSoundInstance::set_base_pan(int pan) {
    base_pan_ = pan;
    // The pan sent is the sum of both; e.g. base -100 and pan 50 give -50.
    if (mixer_) mixer_->set_pan(voice_, base_pan_ + pan_);
}

void DSoundInstance::adjust_pitch(double semitones) {
    if (!mixer_) return;
    // E.g. 22050 Hz and +12 semitones give 44100, -12 give 11025; the result is then clamped to
    // the mixer's range.
    double f = static_cast<double>(start_frequency_) * std::pow(semitone, semitones);
    f = std::clamp(f, static_cast<double>(platform::audio::min_frequency),
                   static_cast<double>(platform::audio::max_frequency));
    mixer_->set_frequency(voice_, tovre::math::saturating_int<std::uint32_t>(f));
}

void DSoundInstance::set_volume(double volume) {
    volume_ = volume;
    apply_volume();
}

void DSoundInstance::set_pan(int pan) {
    pan_ = pan;
    if (mixer_) mixer_->set_pan(voice_, base_pan_ + pan_);
}

bool DSoundInstance::play(bool looping, bool auto_release) {
    // stop rewinds to the start, so every play begins at frame 0; it also clears auto_release_,
    // which is why the flag is set after it.
    stop();
    // Set even when play fails, so is_released can later release an auto-release instance that
    // never sounded.
    has_played_ = true;
    auto_release_ = auto_release;
    if (!mixer_ || !mixer_->play(voice_, looping)) return false;
    // Only plays that started are counted.
    if (manager_) manager_->count_play(sound_id_);
    return true;
}

void DSoundInstance::stop() {
    if (mixer_) {
        mixer_->pause(voice_);
        mixer_->set_position(voice_, 0);
    }
    // A stopped instance is therefore never released by is_released; stop_all_instances puts the
    // flag back.
    auto_release_ = false;
}

// False before the first play, whatever the voice reports.
bool DSoundInstance::is_playing() { return has_played_ && mixer_ && mixer_->is_playing(voice_); }

bool DSoundInstance::is_released() {
    // An auto-release instance is released here, lazily, once it has played and gone quiet.
    if (!released_ && auto_release_ && has_played_ && !is_playing()) release();
    return released_;
}

// ---------------------------------------------------------------- manager

DSoundManager::DSoundManager(platform::audio::Mixer* mixer, bool decode_through_fmod) : mixer_(mixer) {
    // Every sound id starts at full base volume and centred.
    base_volumes_.fill(1.0);
    base_pans_.fill(0);
    if (decode_through_fmod)
        warning_log().entry() << "the FMOD sound library is not available: MP3 sounds are not decoded" << std::endl;
}

DSoundManager::~DSoundManager() {
    // Instances go first, so their voices are destroyed before the buffers they were made from are
    // dropped.
    release_instances();
    release_sounds();
}

const std::string& DSoundManager::sound_name(int id) const {
    static const std::string none;
    // Invalid ids share one empty name.
    return valid_id(id) ? names_[static_cast<std::size_t>(id)] : none;
}

SoundDataPtr DSoundManager::sound_data(int id) const {
    return valid_id(id) ? buffers_[static_cast<std::size_t>(id)] : nullptr;
}

std::uint32_t DSoundManager::play_count(int id) const {
    return valid_id(id) ? play_counts_[static_cast<std::size_t>(id)] : 0;
}

void DSoundManager::count_play(int id) {
    if (valid_id(id)) ++play_counts_[static_cast<std::size_t>(id)];
}

int DSoundManager::find_sound_id(const std::string& name) {
    // A name already in a slot gives that id without loading again, even when its load failed,
    // because load_sound keeps the name.
    for (int id = 0; id < max_sounds; ++id)
        if (names_[static_cast<std::size_t>(id)] == name) return id;
    // Otherwise the highest free slot takes the sound; -1 when every slot is full or the load
    // fails.
    for (int id = max_sounds - 1; id >= 0; --id)
        if (!buffers_[static_cast<std::size_t>(id)]) return load_sound(id, name) ? id : -1;
    return -1;
}

bool DSoundManager::load_sound(int id, const std::string& name) {
    if (!valid_id(id)) return false;
    release_sound(id);
    play_counts_[static_cast<std::size_t>(id)] = 0;
    // Without a mixer nothing is loaded, yet true is answered.
    if (!mixer_) return true;
    const auto slot = static_cast<std::size_t>(id);
    // The name is stored before any check, so a refused or missing sound still holds its slot's
    // name.
    names_[slot] = name;
    if (!is_valid_sound_name(name)) {
        error_log().entry() << "sound name refused: \"" << platform::fs::normalize_separators(name) << "\"" << std::endl;
        return false;
    }
    // Lookup order: cache file, plain WAV, then Ogg, then AU; only decoded formats are written to
    // the cache, since a plain WAV is already PCM.
    const std::string cache = sound_cache_path(name);
    if (!cache.empty()) {
        if (SoundDataPtr cached = read_wav_file(cache)) {
            buffers_[slot] = std::move(cached);
            return true;
        }
        // A missing or stale cache gets its folder made, so the write below can succeed.
        make_directories(get_directory(cache, false));
    }
    if (SoundDataPtr wav = read_wav_file(name + ".wav")) {
        buffers_[slot] = std::move(wav);
        return true;
    }
    // Decoded formats go to the cache; MP3 would come first, with FMOD.
    struct Decoder {
        const char* extension;
        SoundDataPtr (*read)(const std::string&);
    };
    for (const Decoder& d : {Decoder{".ogg", &read_ogg_file}, Decoder{".au", &read_au_file}}) {
        const std::string source = name + d.extension;
        if (SoundDataPtr data = d.read(source)) {
            // A failed cache write is ignored; the sound still loads.
            if (!cache.empty()) write_sound_cache(cache, source, *data);
            buffers_[slot] = std::move(data);
            return true;
        }
    }
    warning_log().entry() << "sound \"" << platform::fs::normalize_separators(name)
                          << "\" is missing or cannot be read; it plays nothing" << std::endl;
    return false;
}

void DSoundManager::release_sound(int id) {
    if (!valid_id(id)) return;
    const auto slot = static_cast<std::size_t>(id);
    // An empty slot keeps its name.
    if (!buffers_[slot]) return;
    buffers_[slot].reset();
    names_[slot].clear();
}

void DSoundManager::set_volume(double volume) {
    master_volume_ = volume;
    // A new master volume reaches live instances at once.
    for (auto& instance : instances_)
        if (instance) instance->apply_volume();
}

bool DSoundManager::set_base_volume(int id, double volume) {
    if (!valid_id(id)) return false;
    // Base volume and pan reach only instances created after the change.
    base_volumes_[static_cast<std::size_t>(id)] = volume;
    return true;
}

bool DSoundManager::set_base_pan(int id, int pan) {
    if (!valid_id(id)) return false;
    base_pans_[static_cast<std::size_t>(id)] = pan;
    return true;
}

SoundInstance* DSoundManager::get_sound_instance(int id) {
    if (!valid_id(id)) return nullptr;
    const std::uint32_t now = platform::ticks_ms();
    // At most once a second, every released instance is dropped.
    if (platform::ticks_elapsed(last_sweep_, now) > 1000) {
        for (auto& instance : instances_)
            if (instance && instance->is_released()) instance.reset();
        last_sweep_ = now;
    }
    std::unique_ptr<DSoundInstance>* free_slot = nullptr;
    // The first empty or released slot is reused; null when all are busy.
    for (auto& instance : instances_) {
        if (!instance || instance->is_released()) {
            instance.reset();
            free_slot = &instance;
            break;
        }
    }
    if (!free_slot) return nullptr;
    const auto slot = static_cast<std::size_t>(id);
    // With a mixer an unloaded id gives null; without one a silent instance is handed out.
    if (mixer_ && !buffers_[slot]) return nullptr;
    auto instance = std::make_unique<DSoundInstance>(this, mixer_ ? buffers_[slot] : nullptr);
    instance->set_sound_id(id);
    instance->set_base_pan(base_pans_[slot]);
    instance->set_base_volume(base_volumes_[slot]);
    *free_slot = std::move(instance);
    return free_slot->get();
}

void DSoundManager::release_sounds() {
    for (auto& buffer : buffers_) buffer.reset();
}

void DSoundManager::release_instances() {
    for (auto& instance : instances_) instance.reset();
}

double DSoundManager::get_mixer_volume() {
    if (!mixer_) return mixer_volume_;
    // The mixer's 0..65535 output volume is mapped to 0..1.
    return static_cast<double>(mixer_->output_volume()) / 65535.0;
}

void DSoundManager::set_mixer_volume(double volume) {
    // E.g. 0.5 gives trunc(32767.5) = 32767; values outside 0..1 are clamped.
    const double v = std::clamp(std::trunc(volume * 65535.0), 0.0, 65535.0);
    if (mixer_) mixer_->set_output_volume(tovre::math::saturating_int<std::uint32_t>(v));
    else mixer_volume_ = v / 65535.0;
}

void DSoundManager::stop_all_instances() {
    for (auto& instance : instances_) {
        if (!instance) continue;
        // stop clears auto-release, so the flag is saved and put back.
        const bool keep = instance->auto_release();
        instance->stop();
        instance->set_auto_release(keep);
    }
}

int DSoundManager::get_free_sound_id() {
    // The lowest free slot, whereas find_sound_id fills from the top.
    for (int id = 0; id < max_sounds; ++id)
        if (!buffers_[static_cast<std::size_t>(id)]) return id;
    return -1;
}

int DSoundManager::get_loaded_sound_count() {
    return static_cast<int>(std::count_if(buffers_.begin(), buffers_.end(), [](const SoundDataPtr& b) { return b != nullptr; }));
}

}  // namespace Lark
