/*
 * Turns the display settings into a layout (sizes, aspect ratios and letterbox placement), creates
 * the device's primary, back and draw surfaces, and builds the screen image and its frame memo. It
 * then hands finished frames to the presenter. `init` must succeed before `present` does anything:
 * it releases everything first, creates the surfaces in order, derives `format_` from the primary,
 * rebuilds the screen image and finally starts 3D on the draw surface. One recursive lock guards
 * all of this state and is shared with the 3D interface. Only the cursor position is an atomic
 * that other threads may set without the lock.
 */
#include "framework/display/display.h"
#include "framework/display/frame_memo.h"

#include <cstdio>

#include "framework/d3d/d3d_interface.h"
#include "framework/d3d/d3d_tester.h"
#include "framework/display/dd_image.h"
#include "framework/util/dx_error.h"
#include "tovre/log.h"

namespace Lark {

namespace {

// The channel is created on first use and never deleted, so it stays usable from code that runs
// during program exit.
const tovre::LogChannel& display_log() {
    static const tovre::LogChannel* channel = new tovre::LogChannel("display", tovre::log_information);
    return *channel;
}

// Packs x into the high 32 bits and y into the low 32 bits as raw bit patterns, so negative values
// survive. For example, x = -1, y = 2 gives 0xFFFFFFFF00000002. `present` unpacks it with `>> 32`
// and a truncating cast.
uint64_t pack_pos(int32_t x, int32_t y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }

// Reads each source row through the byte pitch and writes the output tightly packed, `w` pixels
// per row, converting every pixel with `conv`.
template <typename P, typename Conv>
void convert_rows(const platform::LockedSurface& locked, uint32_t* out, Conv conv) {
    const int32_t w = locked.width, h = locked.height, pitch = locked.pitch;
    const uint8_t* base = locked.pixels;
    for (int32_t y = 0; y < h; ++y) {
        const P* __restrict row = reinterpret_cast<const P*>(base + size_t(y) * size_t(pitch));
        uint32_t* __restrict o = out + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x)
            o[x] = conv(row[x]);
    }
}

// Sizes print through an unsigned cast, so a negative size shows as a large number rather than
// with a sign.
void log_size(const char* label, int32_t w, int32_t h, const AspectRatio& a) {
    char line[96];
    std::snprintf(line, sizeof line, "%s %4lu x %4lu [%2d:%2d]", label, (unsigned long)uint32_t(w),
                  (unsigned long)uint32_t(h), a.numerator, a.denominator);
    display_log().entry() << line << std::endl;
}

}  // namespace

// Only two cases letterbox. Windowed, that happens when a fixed aspect is set and the request is
// narrower than it. Full screen, it happens only with 3D and a desktop wider than the request. For
// example, windowed 640x480 with a fixed 16:9 gives a display width of 16 * 480 / 9 = 853, with
// the 640 columns placed at x = (853 - 640) / 2 = 106 unless `stretch_aspect` widens the draw
// buffer to 853.
DisplayLayout compute_display_layout(const DisplaySettings& s, bool windowed, bool use_3d,
                                     int32_t desktop_width, int32_t desktop_height) {
    DisplayLayout l;
    l.draw_width = s.width;
    l.draw_height = s.height;
    l.draw_aspect = AspectRatio(s.width, s.height);
    l.display_width = s.width;
    l.display_height = s.height;
    l.display_aspect = l.draw_aspect;
    l.presentation = IntRect(0, 0, s.width, s.height);
    if (windowed) {
        const AspectRatio& fixed = s.fixed_aspect_ratio;
        // A zero denominator would make the width division below invalid, so such a fixed aspect
        // is ignored.
        if (s.fixed_aspect && fixed.denominator != 0 && l.draw_aspect.is_narrower_than(fixed)) {
            l.letterboxed = true;
            l.display_width = int32_t(int64_t(fixed.numerator) * s.height / fixed.denominator);
            l.display_height = s.height;
            l.display_aspect = fixed;
            if (s.stretch_aspect) {
                l.draw_aspect = l.display_aspect;
                l.draw_width = l.display_width;
                l.draw_height = l.display_height;
                l.presentation = IntRect(0, 0, l.display_width, l.display_height);
            } else {
                l.presentation = IntRect((l.display_width - s.width) / 2, 0, s.width, s.height);
            }
        }
        return l;
    }
    const AspectRatio desktop(desktop_width, desktop_height);
    // The height checks keep the division at the non-stretched branch valid. For example, 640x480
    // on a 1920x1080 desktop without stretching gives w = 640 * 1080 / 480 = 1440, placed at x =
    // (1920 - 1440) / 2 = 240.
    if (use_3d && s.height > 0 && desktop_height > 0 && l.draw_aspect.is_narrower_than(desktop)) {
        l.display_width = desktop_width;
        l.display_height = desktop_height;
        l.display_aspect = desktop;
        l.letterboxed = true;
        if (s.stretch_aspect) {
            l.draw_aspect = desktop;
            l.draw_width = int32_t(int64_t(desktop.numerator) * s.height / desktop.denominator);
            l.presentation = IntRect(0, 0, desktop_width, desktop_height);
        } else {
            const int32_t w = int32_t(int64_t(s.width) * desktop_height / s.height);
            l.presentation = IntRect((desktop_width - w) / 2, 0, w, desktop_height);
        }
    }
    return l;
}

// A null device falls back to the platform's own device. The 3D interface is given this display's
// lock, so both sides serialise on the same mutex.
DDInterface::DDInterface(const DisplaySettings& settings, std::unique_ptr<DisplayDevice> device)
    : settings_(settings), device_(device ? std::move(device) : make_platform_display_device()),
      d3d_(std::make_unique<D3DInterface>()) {
    d3d_->set_lock(&lock_);
}

// Every registered image is told to forget the display, so an image outliving it does not call
// back into freed memory.
DDInterface::~DDInterface() {
    release_all();
    // Images still alive outlive the display; they must not call back.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (DDImage* image : images_)
        image->forget_display();
    images_.clear();
}

std::string DDInterface::result_to_text(int32_t code) {
    switch (code) {
    case RESULT_OK: return "RESULT_OK";
    case RESULT_FAIL: return "RESULT_FAIL";
    case RESULT_DD_CREATE_FAIL: return "RESULT_DD_CREATE_FAIL";
    case RESULT_SURFACE_FAIL: return "RESULT_SURFACE_FAIL";
    case RESULT_EXCLUSIVE_FAIL: return "RESULT_EXCLUSIVE_FAIL";
    case RESULT_DISPCHANGE_FAIL: return "RESULT_DISPCHANGE_FAIL";
    case RESULT_INVALID_COLORDEPTH: return "RESULT_INVALID_COLORDEPTH";
    default: return "RESULT_UNKNOWN";
    }
}

// Returns true on failure, so callers write `if (check_result(...)) return`. A result whose sign
// bit is set counts as a failure; it is logged and kept in `error_text_`.
bool DDInterface::check_result(uint32_t result, const char* operation) {
    if (int32_t(result) >= 0)
        return false;
    error_text_ = std::string(operation) + ": " + directx_error_text(result);
    display_log().entry() << error_text_ << std::endl;
    return true;
}

// The frame memo is reset before the screen image because the memo was built on that image. 3D is
// released before the surfaces it draws into.
void DDInterface::release_all() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    initialised_ = false;
    if (d3d_)
        d3d_->release_all();
    frame_memo_.reset();
    screen_image_.reset();
    shown_ = false;
    draw_.reset();
    back_.reset();
    primary_.reset();
    presenter_.reset();
    window_ = nullptr;
}

// Any early return below leaves `initialised_` false, so `present` refuses to run until a later
// `init` succeeds.
int32_t DDInterface::init(platform::NativeWindow* window, bool windowed) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    initialised_ = false;
    release_all();

    std::string call = "DirectDrawCreate";
    if (check_result(device_->create(call), call.c_str()))
        return RESULT_DD_CREATE_FAIL;

    window_ = window;
    windowed_ = windowed;
    const platform::DesktopMode desktop = device_->desktop_mode(window);
    log_size("Application requests", settings_.width, settings_.height,
             AspectRatio(settings_.width, settings_.height));
    layout_ = compute_display_layout(settings_, windowed, use_3d_, desktop.width, desktop.height);

    // Full screen uses the requested depth. Windowed, this is replaced by the desktop's depth,
    // since the window shows on the desktop as it is.
    int32_t primary_bits = settings_.fullscreen_depth;
    if (windowed) {
        char line[64];
        std::snprintf(line, sizeof line, "Hack aspect is                   [%2d:%2d]",
                      settings_.fixed_aspect_ratio.numerator, settings_.fixed_aspect_ratio.denominator);
        display_log().entry() << line << std::endl;
        // Moving the window up and left by half its growth keeps the enlarged window centred. For
        // example, widening 640 to 853 moves it 106 pixels left.
        if (layout_.letterboxed) {
            int32_t ox = 0, oy = 0;
            device_->client_origin(window, ox, oy);
            device_->place_window(window, ox - (layout_.display_width - settings_.width) / 2,
                                  oy - (layout_.display_height - settings_.height) / 2,
                                  layout_.display_width, layout_.display_height);
        }
        log_size("Window is           ", layout_.display_width, layout_.display_height,
                 layout_.display_aspect);
        device_->set_cooperative_level(window, false);
        primary_bits = desktop.bits_per_pixel;
    } else {
        log_size("Desktop is          ", desktop.width, desktop.height,
                 AspectRatio(desktop.width, desktop.height));
        log_size("Display is          ", layout_.display_width, layout_.display_height,
                 layout_.display_aspect);
        if (check_result(device_->set_cooperative_level(window, true), "SetCooperativeLevel FullScreen"))
            return RESULT_EXCLUSIVE_FAIL;
        if (check_result(device_->set_display_mode(layout_.display_width, layout_.display_height,
                                                   settings_.fullscreen_depth),
                         "SetDisplayMode FullScreen"))
            return RESULT_DISPCHANGE_FAIL;
    }

    // The primary: the display's own size and depth, in the desktop's own
    // 16-bit layout where it has one (full screen shows on the desktop as
    // it is, so a full screen of 16 bits has the desktop's too).
    const platform::PixelFormat pf = pixel_format_of_depth(primary_bits, desktop);
    // An invalid pixel format is reported as a colour-depth problem; every other failure here is a
    // surface failure.
    const uint32_t hr = device_->create_surface(layout_.display_width, layout_.display_height, pf,
                                                platform::SurfaceMemory::video, primary_);
    if (check_result(hr, windowed ? "CreateSurface Windowed Primary" : "CreateSurface FullScreen Primary"))
        return hr == platform::SURFACE_ERR_INVALIDPIXELFORMAT ? RESULT_INVALID_COLORDEPTH
                                                              : RESULT_SURFACE_FAIL;
    // Only full screen gets a back surface here, sized to the display. Windowed, one may be made
    // later in `rebuild_screen_image`.
    if (!windowed) {
        if (check_result(device_->create_surface(layout_.display_width, layout_.display_height, pf,
                                                 platform::SurfaceMemory::video, back_),
                         "GetAttachedSurface"))
            return RESULT_SURFACE_FAIL;
    }
    // The draw surface has the draw buffer's size, which can differ from the display's. With 3D it
    // goes in video memory, otherwise in system memory.
    if (check_result(device_->create_surface(layout_.draw_width, layout_.draw_height, pf,
                                             use_3d_ ? platform::SurfaceMemory::video
                                                     : platform::SurfaceMemory::system,
                                             draw_),
                     windowed ? "CreateSurface Windowed DrawSurface" : "CreateSurface FullScreen DrawSurface"))
        return RESULT_SURFACE_FAIL;
    if (check_result(device_->create_clipper(window),
                     windowed ? "CreateClipper Windowed" : "CreateClipper FullScreen"))
        return RESULT_FAIL;
    log_size("Draw buffer is      ", layout_.draw_width, layout_.draw_height, layout_.draw_aspect);

    // Refresh: unreadable or below 60 Hz counts as 60, above 100 as 100.
    int32_t hz = device_->monitor_frequency(window);
    vsync_broken_ = false;
    if (hz < 60) {
        hz = 60;
        vsync_broken_ = true;
    } else if (hz > 100) {
        hz = 100;
        vsync_broken_ = true;
    }
    refresh_rate_ = hz;
    refresh_period_ = 1000 / hz;

    const platform::PixelFormat& got = primary_->format();
    // The primary's actual format, not the requested one, decides `format_`. `create_surface` and
    // `present` both rely on it being 16 or 32 bits.
    if (got.bits != 16 && got.bits != 32)
        return RESULT_INVALID_COLORDEPTH;
    format_ = DisplayFormat::from_masks(got.bits, got.red_mask, got.green_mask, got.blue_mask);
    {
        char line[96];
        std::snprintf(line, sizeof line, "Surfaces are %d bits per pixel, red 0x%04X green 0x%04X blue 0x%04X",
                      int(got.bits), unsigned(got.red_mask), unsigned(got.green_mask), unsigned(got.blue_mask));
        display_log().entry() << line << std::endl;
    }

    presenter_ = std::make_unique<platform::Presenter>(window);
    // A cursor chosen before this init is handed to the new presenter, since the old presenter was
    // released.
    if (cursor_image_)
        set_cursor_image_pixels();
    // This runs after `draw_` (and full screen's `back_`) exist, because the screen image attaches
    // one of them.
    rebuild_screen_image(video_memory_screen_);

    if (use_3d_) {
        std::string error;
        bool started = device_->start_3d(error);
        // 3D counts as started only when both the device start and the draw-surface init succeed.
        // On failure the renderer's own error text is reported.
        if (started && !d3d_->init_on_surface(draw_)) {
            error = D3DInterface::runtime_error();
            started = false;
        }
        if (!started) {
            error_text_ = "3D init error: " + error;
            display_log().entry() << error_text_ << std::endl;
            return RESULT_3D_FAIL;
        }
    }
    // `init_count_` counts only inits that reached the end.
    ++init_count_;
    initialised_ = true;
    return RESULT_OK;
}

void DDInterface::rebuild_screen_image(bool video_memory_screen) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    video_memory_screen_ = video_memory_screen;
    if (!draw_)
        return;
    // Windowed, a back surface the draw size is made on demand, and if that fails the screen stays
    // on the draw surface. Full screen, the condition goes through but the inner test skips
    // creation, reusing `init`'s back surface.
    if (video_memory_screen_ && !(windowed_ ? back_ : nullptr)) {
        if (windowed_ && create_surface(layout_.draw_width, layout_.draw_height,
                                        platform::SurfaceMemory::video, back_) != platform::SURFACE_OK)
            video_memory_screen_ = false;
    }
    // Full screen, the back surface is the display's size: draw there only
    // when it is the draw buffer's size too.
    if (video_memory_screen_ && (!back_ || back_->width() != layout_.draw_width ||
                                 back_->height() != layout_.draw_height))
        video_memory_screen_ = false;
    // The old memo goes before its image. The new memo is built on the new image and linked back
    // to it, so the image can hold its draws.
    frame_memo_.reset();
    screen_image_.reset();
    screen_image_ = std::make_unique<DDImage>(this);
    screen_image_->attach_surface(video_memory_screen_ ? back_ : draw_);
    // Drawing straight into the back surface also turns off reading the surface back and marks the
    // image as video memory.
    screen_image_->set_no_read_back(video_memory_screen_);
    screen_image_->set_video_memory_flag(video_memory_screen_);
    screen_image_->set_image_mode(false, false);
    frame_memo_ = std::make_unique<FrameMemo>(*screen_image_);
    screen_image_->set_frame_memo(frame_memo_.get());
}

uint32_t DDInterface::create_surface(int32_t width, int32_t height, platform::SurfaceMemory memory,
                                     std::shared_ptr<platform::Surface>& out) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Before `init` has set `format_`, this fails with the invalid-format code and a null surface.
    if (format_.bits != 16 && format_.bits != 32) {
        out.reset();
        return platform::SURFACE_ERR_INVALIDPIXELFORMAT;
    }
    platform::PixelFormat pf{format_.bits, format_.mask[0], format_.mask[1], format_.mask[2]};
    return device_->create_surface(width, height, pf, memory, out);
}

void DDInterface::add_dd_image(DDImage* image) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    images_.insert(image);
}

void DDInterface::remove_dd_image(DDImage* image) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    images_.erase(image);
}

size_t DDInterface::image_count() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return images_.size();
}

// Returns false, changing nothing, when the same image is already the cursor.
bool DDInterface::set_cursor_image(MemoryImage* image) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (image == cursor_image_)
        return false;
    cursor_image_ = image;
    set_cursor_image_pixels();
    return true;
}

// Callers hold the lock. An image without pixels, or no image, clears the presenter's cursor. This
// does nothing until a presenter exists.
void DDInterface::set_cursor_image_pixels() {
    if (!presenter_)
        return;
    const uint32_t* px = cursor_image_ ? cursor_image_->get_bits() : nullptr;
    if (!px)
        presenter_->set_cursor_image(nullptr, 0, 0);
    else
        presenter_->set_cursor_image(px, cursor_image_->get_width(), cursor_image_->get_height(),
                                     cursor_area_width(), cursor_area_height());
}

// Only an atomic store, with no lock, so input handling on another thread can move the cursor.
// `present` picks the value up.
void DDInterface::move_cursor(int32_t x, int32_t y) { cursor_pos_.store(pack_pos(x, y)); }

bool DDInterface::cursor_moved() const { return cursor_pos_.load() != shown_cursor_pos_; }

// Maps the presentation rectangle from the display's size onto the window's current client size.
// The display size stands in when there is no window.
IntRect DDInterface::window_rect() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const IntRect& r = layout_.presentation;
    int32_t w = layout_.display_width, h = layout_.display_height;
    if (window_)
        platform::window_client_size(window_, w, h);
    const platform::PresentRect placed = platform::place_on_output(
        platform::PresentRect{r.x, r.y, r.width, r.height}, layout_.display_width, layout_.display_height, w, h);
    return IntRect(placed.x, placed.y, placed.width, placed.height);
}

// The optional rectangle is ignored: the whole frame is presented.
bool DDInterface::present(const IntRect*) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!initialised_ || !presenter_)
        return false;
    // Draws held back for a frame that turned out new are made now; a frame
    // that repeats the last one is on the screen already.
    const bool repeated = frame_memo_ && frame_memo_->finish_frame();
    if (use_3d_) {
        // A failed accelerated draw turns 3D off; otherwise the scene's
        // draws land in the draw surface now.
        if (!D3DInterface::runtime_error().empty()) {
            set_3d(false);
            return false;
        }
        d3d_->end_scene();
    }
    // Presents from the back surface when the screen image draws there, otherwise from the draw
    // surface.
    platform::Surface* from = video_memory_screen_ && back_ ? back_.get() : draw_.get();
    if (!from)
        return false;
    const char* op = windowed_ ? "Redraw Windowed" : "Redraw FullScreen Flip";
    platform::LockedSurface locked;
    if (check_result(from->lock(locked), op))
        return false;
    const uint64_t pos = cursor_pos_.load();
    presenter_->set_cursor_position(int32_t(uint32_t(pos >> 32)), int32_t(uint32_t(pos)));
    const IntRect& r = layout_.presentation;
    const platform::PresentRect to{r.x, r.y, r.width, r.height};
    // The window still shows the same frame in the same place: only the
    // presenter's cursor may have moved.
    if (repeated && shown_ && to.x == shown_rect_.x && to.y == shown_rect_.y && to.width == shown_rect_.width &&
        to.height == shown_rect_.height && layout_.display_width == shown_display_width_ &&
        layout_.display_height == shown_display_height_ && presenter_->present_again()) {
        from->unlock();
        shown_cursor_pos_ = pos;
        return true;
    }
    bool ok;
    // 16-bit formats go to the presenter unconverted; it needs the green channel's bit count to
    // tell 565 from 555.
    if (format_.is_565() || format_.is_555()) {
        // Converted while the presenter copies the frame.
        ok = presenter_->present_rgb16(reinterpret_cast<const uint16_t*>(locked.pixels), locked.width,
                                       locked.height, locked.pitch, format_.count[1], to,
                                       layout_.display_width, layout_.display_height);
    } else {
        const uint32_t* pixels = reinterpret_cast<const uint32_t*>(locked.pixels);
        int32_t pitch = locked.pitch;
        // Only 32-bit pixels with exactly the x8r8g8b8 masks are passed through as they are.
        // Anything else is converted into `frame_`, which is reused between frames and packed at
        // width * 4 bytes.
        const bool direct = format_.bits == 32 && format_.mask[0] == 0xFF0000 &&
                            format_.mask[1] == 0xFF00 && format_.mask[2] == 0xFF;
        if (!direct) {
            frame_.resize(size_t(locked.width) * size_t(locked.height));
            convert_to_xrgb(locked, frame_.data());
            pixels = frame_.data();
            pitch = locked.width * 4;
        }
        ok = presenter_->present(pixels, locked.width, locked.height, pitch, to,
                                 layout_.display_width, layout_.display_height);
    }
    // The surface stays locked until the presenter has copied the pixels out.
    from->unlock();
    shown_cursor_pos_ = pos;
    // A failed present clears `shown_`, so the next repeated frame is presented in full rather
    // than reusing a frame the window refused.
    shown_ = ok;
    shown_rect_ = to;
    shown_display_width_ = layout_.display_width;
    shown_display_height_ = layout_.display_height;
    if (!ok) {
        error_text_ = std::string(op) + ": the window refused the frame";
        return false;
    }
    return true;
}

// Re-shows the presenter's last frame with the cursor at its latest position. This does nothing
// before any frame exists.
bool DDInterface::present_cursor_moved() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!initialised_ || !presenter_ || !presenter_->has_frame())
        return false;
    const uint64_t pos = cursor_pos_.load();
    presenter_->set_cursor_position(int32_t(uint32_t(pos >> 32)), int32_t(uint32_t(pos)));
    shown_cursor_pos_ = pos;
    return presenter_->present_again();
}

void DDInterface::convert_to_xrgb(const platform::LockedSurface& locked, uint32_t* out) const {
    const DisplayFormat& f = format_;
    if (f.bits == 16) {
        convert_rows<uint16_t>(locked, out, [&f](uint32_t p) { return f.to_argb(p); });
    } else {
        convert_rows<uint32_t>(locked, out, [&f](uint32_t p) { return f.to_argb(p); });
    }
}

// Does nothing for a null switch. A wish for 3D becomes a request to test it, and a stored true
// also asks for a test. The stored value then sets 3D directly.
void apply_stored_3d_switch(const bool* stored, DDInterface& display) {
    if (!stored)
        return;
    DisplaySettings& s = display.settings();
    if (s.want_3d) {
        s.want_3d = false;
        s.test_3d = true;
    }
    if (*stored)
        s.test_3d = true;
    display.set_3d(*stored);
}

// The test runs at most once per display, since the tester is kept. It runs only when 3D is wanted
// or a test is asked for, and returns true when it ran.
bool DDInterface::run_3d_test(bool playing,
                              const std::function<void(std::string&, std::string&, bool&)>& demo_sync) {
    if (tester_ || !(settings_.want_3d || settings_.test_3d))
        return false;
    tester_ = std::make_unique<D3DTester>();
    tester_->minimum_video_memory = settings_.min_video_memory;
    tester_->recommended_video_memory = settings_.recommended_video_memory;
    std::unique_ptr<VerdictSettings> verdicts = app_verdict_settings();
    {
        // The adapter is the renderer a draw surface gets.
        std::shared_ptr<platform::Surface> probe;
        std::string name = "none";
        // The renderer name comes from a 1x1 throwaway surface. It stays "none" when that surface
        // or its renderer cannot be made.
        if (platform::Surface::create(1, 1, platform::PixelFormat::xrgb8888(),
                                      platform::SurfaceMemory::system, probe) == platform::SURFACE_OK) {
            std::string error;
            if (auto r = platform::Renderer::create_on_surface(probe, error))
                name = r->name();
        }
        const AdapterIdentity adapter =
            AdapterIdentity::of_renderer(name, settings_.width, settings_.height, 32);
        tester_->test(adapter, verdicts.get(), playing, demo_sync);
    }
    // 3D goes on only when wanted with no failure and no warning. Any failure, or a new verdict
    // with a failure or warning, turns it off. Otherwise the previous choice stands.
    if (settings_.want_3d && tester_->failure_reason.empty() && tester_->warning.empty())
        use_3d_ = true;
    if (!tester_->failure_reason.empty())
        use_3d_ = false;
    if (tester_->new_verdict && !(tester_->failure_reason.empty() && tester_->warning.empty()))
        use_3d_ = false;
    // The test drew on the screen's surface.
    if (frame_memo_)
        frame_memo_->forget();
    return true;
}

// Changing the mode makes the memo forget, since its record of the screen no longer matches the
// way pixels are drawn.
void DDInterface::set_3d(bool on) {
    use_3d_ = on;
    // The same draws now take another way to the pixels.
    if (frame_memo_)
        frame_memo_->forget();
}

}  // namespace Lark
