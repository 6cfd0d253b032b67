// The display (Lark::DDInterface): the surfaces of the main window (primary,
// back and draw surface), the screen image the frame is drawn through, the
// set of live surface images, the display lock, the pixel format with the
// blitters' tables, the software cursor and the presentation of each frame
// (platform::Presenter: the window surface, or an SDL renderer's streaming
// texture where a GPU draws, letterboxed; headless with a null window).
//
// Attach point: the application makes one DDInterface with its settings and
// calls init(window, windowed) for each window it makes (again at every
// screen-mode change), then draws into get_screen_image() and calls
// present() once per frame. The cursor thread calls move_cursor only.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "framework/display/display_device.h"
#include "framework/display/display_format.h"
#include "framework/graphics/color.h"
#include "framework/util/matrix.h"
#include "platform/native_window.h"
#include "platform/presenter.h"
#include "platform/surface.h"

namespace Lark {

class D3DInterface;
class D3DTester;
class DDImage;
class FrameMemo;
class MemoryImage;

// What the display reads of the application.
struct DisplaySettings {
    int32_t width = 800;
    int32_t height = 600;
    int32_t fullscreen_depth = 32;
    bool fixed_aspect = false;
    AspectRatio fixed_aspect_ratio{4, 3};
    bool stretch_aspect = false;
    bool page_flip = true;
    // 3D: wanted (switched on when the test passes), the test asked for,
    // and the test's video-memory limits in megabytes.
    bool want_3d = false;
    bool test_3d = false;
    uint32_t min_video_memory = 6;
    uint32_t recommended_video_memory = 14;
};

// Where the draw buffer lands on the display (the letterbox computation).
struct DisplayLayout {
    int32_t draw_width = 0;
    int32_t draw_height = 0;
    AspectRatio draw_aspect;
    int32_t display_width = 0;
    int32_t display_height = 0;
    AspectRatio display_aspect;
    bool letterboxed = false;
    IntRect presentation;
};

// Windowed: a fixed aspect wider than the application's widens the display
// (pillarbox, or stretched draw buffer with stretch_aspect). Full screen:
// only with 3D, a desktop wider than the application's aspect becomes the
// display. Without 3D full screen never letterboxes.
DisplayLayout compute_display_layout(const DisplaySettings& settings, bool windowed, bool use_3d,
                                     int32_t desktop_width, int32_t desktop_height);

class DDInterface;

// The settings switch of 3D ("Is3D"), read when the display is made: when it
// is stored, automatic 3D gives way to a test, a stored true asks for the
// test, and the display's 3D flag takes the stored value (false: everything
// is drawn in software). Null: nothing stored, nothing changes.
void apply_stored_3d_switch(const bool* stored, DDInterface& display);

class DDInterface {
public:
    enum Result : int32_t {
        RESULT_OK = 0,
        RESULT_FAIL = 1,
        RESULT_DD_CREATE_FAIL = 2,
        RESULT_SURFACE_FAIL = 3,
        RESULT_EXCLUSIVE_FAIL = 4,
        RESULT_DISPCHANGE_FAIL = 5,
        RESULT_INVALID_COLORDEPTH = 6,
        RESULT_3D_FAIL = 7,
    };

    explicit DDInterface(const DisplaySettings& settings,
                         std::unique_ptr<DisplayDevice> device = nullptr);
    ~DDInterface();
    DDInterface(const DDInterface&) = delete;
    DDInterface& operator=(const DDInterface&) = delete;

    // Brings the display up for the window (null: headless). Runs under the
    // display lock; first releases everything of an earlier init.
    int32_t init(platform::NativeWindow* window, bool windowed);
    static std::string result_to_text(int32_t code);
    void release_all();
    bool is_initialised() const { return initialised_; }
    int32_t init_count() const { return init_count_; }

    // Shows the frame (the whole draw buffer; `area` is accepted for the
    // callers that pass one). False when not initialised or when a surface
    // step fails (error_text then says which).
    bool present(const IntRect* area = nullptr);
    // Shows the last frame again when only the cursor moved since; false
    // when nothing was shown.
    bool present_cursor_moved();

    DDImage* get_screen_image() const { return screen_image_.get(); }
    // The screen image's memory of the last frame (null before the first
    // init): a frame that repeats the last one is neither drawn nor copied
    // to the window again.
    FrameMemo* frame_memo() const { return frame_memo_.get(); }
    // Wraps the screen image around a video-memory back surface (no read
    // back) or around the draw surface.
    void rebuild_screen_image(bool video_memory_screen);

    // ---- software cursor ----
    // False when the image already is the cursor image. Null for none.
    bool set_cursor_image(MemoryImage* image);
    // Any thread: only stores the position (draw-buffer coordinates).
    void move_cursor(int32_t x, int32_t y);
    bool cursor_moved() const;
    int32_t cursor_area_width() const { return 64; }
    int32_t cursor_area_height() const { return 64; }

    // ---- surfaces and images ----
    // A surface of the display's format; the result code of the surface layer.
    uint32_t create_surface(int32_t width, int32_t height, platform::SurfaceMemory memory,
                            std::shared_ptr<platform::Surface>& out);
    void add_dd_image(DDImage* image);
    void remove_dd_image(DDImage* image);
    size_t image_count() const;
    std::recursive_mutex& lock() { return lock_; }

    // False for a success code; otherwise stores "operation: NAME" and is true.
    bool check_result(uint32_t result, const char* operation);
    const std::string& error_text() const { return error_text_; }

    // ---- state ----
    const DisplayFormat& format() const { return format_; }
    const DisplayLayout& layout() const { return layout_; }
    const IntRect& presentation_rect() const { return layout_.presentation; }
    // Where the draw buffer shows in the window's client area now, in the
    // window's (mouse) coordinates: the presentation rect scaled with the
    // display to the window's real size. Without a window, the presentation
    // rect.
    IntRect window_rect() const;
    int32_t refresh_rate() const { return refresh_rate_; }
    int32_t refresh_period() const { return refresh_period_; }
    bool vsync_broken() const { return vsync_broken_; }
    bool is_3d() const { return use_3d_; }
    void set_3d(bool on);
    // The accelerated renderer (made with the display; drawing only while 3D is on).
    D3DInterface* d3d() const { return d3d_.get(); }
    // Runs the 3D test once when 3D or its test is wanted and sets the 3D
    // flag from the outcome; true when the test was made now. `playing`: a
    // demo is played back (nothing is rendered, the demo gives the outcome).
    // `demo_sync` passes the outcome through a demo being recorded or
    // played (failure, warning, new verdict).
    bool run_3d_test(bool playing = false,
                     const std::function<void(std::string&, std::string&, bool&)>& demo_sync = nullptr);
    D3DTester* tester() const { return tester_.get(); }
    platform::Surface* draw_surface() const { return draw_.get(); }
    bool video_memory_screen() const { return video_memory_screen_; }
    platform::Presenter* presenter() const { return presenter_.get(); }
    DisplaySettings& settings() { return settings_; }

private:
    void set_cursor_image_pixels();
    void convert_to_xrgb(const platform::LockedSurface& locked, uint32_t* out) const;

    DisplaySettings settings_;
    std::unique_ptr<DisplayDevice> device_;
    mutable std::recursive_mutex lock_;
    DisplayFormat format_;
    DisplayLayout layout_;
    bool use_3d_ = false;
    bool initialised_ = false;
    int32_t init_count_ = 0;
    bool windowed_ = true;
    bool vsync_broken_ = false;
    int32_t refresh_rate_ = 60;
    int32_t refresh_period_ = 16;
    platform::NativeWindow* window_ = nullptr;
    std::shared_ptr<platform::Surface> primary_;
    std::shared_ptr<platform::Surface> back_;
    std::shared_ptr<platform::Surface> draw_;
    std::unique_ptr<DDImage> screen_image_;
    std::unique_ptr<FrameMemo> frame_memo_;
    // Where and at what display size the last frame was shown.
    platform::PresentRect shown_rect_{};
    int32_t shown_display_width_ = 0;
    int32_t shown_display_height_ = 0;
    bool shown_ = false;
    bool video_memory_screen_ = false;
    std::set<DDImage*> images_;
    std::unique_ptr<platform::Presenter> presenter_;
    std::vector<uint32_t> frame_;  // 16-bit and odd-mask frames converted to 32 bits
    MemoryImage* cursor_image_ = nullptr;
    std::atomic<uint64_t> cursor_pos_{0};
    uint64_t shown_cursor_pos_ = 0;
    std::string error_text_;
    std::unique_ptr<D3DInterface> d3d_;
    std::unique_ptr<D3DTester> tester_;
};

}  // namespace Lark
