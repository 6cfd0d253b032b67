// Presents frames to the window: a 32-bit frame (0x00RRGGBB, the top byte is
// ignored) is drawn onto the window's client area at its presentation
// rectangle, the rest black (letterbox); the picture keeps its aspect when
// the window's real output size differs from the display size it was laid
// out for. Two ways lead there:
// - the window surface (SDL's window framebuffer, shared memory under X11):
//   a frame that covers the window at its own size goes straight into it;
//   the cheapest way where no GPU draws (taken when SDL's renderer would be
//   a software one: SDL's own, or OpenGL on llvmpipe, softpipe or swrast);
// - an SDL renderer (a GPU's where one exists): the frame goes into a
//   streaming texture that is drawn onto the window.
// VARNOK_PRESENT=surface or =renderer in the environment forces a way.
// The software cursor is composed over the frame here, on the main thread,
// from a position that any thread may store. The frame goes straight into
// the window surface or the locked texture, cursor included (one copy); the
// last frame as shown is read back only when asked for (screenshots,
// hashes). Without a window (null, or a window that neither way can draw
// to) the presenter is headless: it keeps the last frame readable and can
// hash it. SDL is called only from the thread that presents. Lacks: vsync
// control, hardware cursors, 16-bit uploads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/native_window.h"

namespace platform {

struct PresentRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The desktop as the platform reports it.
struct DesktopMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits_per_pixel = 0;
    int32_t refresh_hz = 0;  // 0 when unknown
    // Where red, green and blue lie in its pixels (0 when unknown), e.g.
    // 0x7C00, 0x03E0, 0x001F on a desktop of 15 bits of colour (RGB 555).
    uint32_t red_mask = 0;
    uint32_t green_mask = 0;
    uint32_t blue_mask = 0;
};

// The desktop mode of the display that holds the window (the first display
// without one). False when SDL's video is not running.
bool query_desktop_mode(NativeWindow* window, DesktopMode& out);
// Asks for a full-screen display mode. Full screen is a desktop-sized
// window that the presenter scales into, so no mode is switched: true for
// a positive size at 16 or 32 bits per pixel on a desktop of 16 or 32 bits
// (no colour depth is switched either; the presenter converts the frames),
// unless refused by an injected fault (display_faults.h).
bool change_display_mode(int32_t width, int32_t height, int32_t bits_per_pixel);
// Resizes the window's client area and moves its top-left corner (screen
// coordinates, negative values placed at 0). Nothing for a null window.
void place_window_client(NativeWindow* window, int32_t x, int32_t y, int32_t width, int32_t height);
// The window's client origin in screen coordinates ((0, 0) without one).
void window_client_origin(NativeWindow* window, int32_t& x, int32_t& y);
// The window's client size in window coordinates, those of its mouse
// positions ((0, 0) without one).
void window_client_size(NativeWindow* window, int32_t& width, int32_t& height);
// Where the picture at `dest` of a display of display_width x
// display_height lands on an output of output_width x output_height: the
// display is scaled to fit the output keeping its aspect, and centred. An
// empty display or output leaves `dest` as it is.
PresentRect place_on_output(const PresentRect& dest, int32_t display_width, int32_t display_height,
                            int32_t output_width, int32_t output_height);

// A hidden window for tests and benchmarks of the window path (SDL's video
// is started when needed; with SDL_VIDEODRIVER=dummy no display is used).
class HiddenWindow {
public:
    HiddenWindow(int32_t width, int32_t height);
    ~HiddenWindow();
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;
    // Null when no window could be made.
    NativeWindow* get() const { return window_; }
    // Maps the window on the screen (a real display's tests read it back).
    void show();
    // Takes it off the screen again (the window system forgets its pixels).
    void hide();

private:
    NativeWindow* window_ = nullptr;
    bool started_video_ = false;
};

// How frames reach the window (see the top of this file).
enum class PresentPath { automatic, surface, renderer };

class Presenter {
public:
    // A null window makes a headless presenter. `automatic` takes
    // VARNOK_PRESENT from the environment when it names a way.
    explicit Presenter(NativeWindow* window, PresentPath path = PresentPath::automatic);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    bool is_headless() const;
    // The way frames take: "surface", "renderer" (with the SDL renderer's
    // name after a colon, e.g. "renderer:opengl") or "headless".
    const std::string& path_name() const { return path_name_; }

    // Shows a frame of width x height pixels, rows `pitch` bytes apart, at
    // `dest` of a display of display_width x display_height. The frame is
    // copied; the caller may reuse its buffer at once. False for bad
    // arguments or when SDL refuses the upload or the drawing.
    bool present(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const PresentRect& dest, int32_t display_width, int32_t display_height);
    // The same for a 16-bit frame in 565 or 555 layout (green_bits 6 or 5),
    // converted while it is copied (the low bits of each channel are 0).
    bool present_rgb16(const uint16_t* pixels, int32_t width, int32_t height, int32_t pitch,
                       int32_t green_bits, const PresentRect& dest, int32_t display_width,
                       int32_t display_height);
    // Shows the last frame again with the cursor where it is now (for a
    // mouse that moved while no frame came). False when there is no frame.
    bool present_again();

    // The software cursor: ARGB pixels (copied; null or an empty size for
    // none), drawn centred in an area of area_width x area_height whose
    // middle is the cursor position, clipped to the frame, alpha blended.
    void set_cursor_image(const uint32_t* argb, int32_t width, int32_t height,
                          int32_t area_width = 64, int32_t area_height = 64);
    // Frame coordinates of the cursor; safe from any thread.
    void set_cursor_position(int32_t x, int32_t y);
    void get_cursor_position(int32_t& x, int32_t& y) const;
    // The position changed since the last frame was shown.
    bool cursor_moved() const;
    // Hides or shows the software cursor (shown by default once it has an image).
    void set_cursor_visible(bool visible) { cursor_visible_ = visible; }

    // A frame was shown since the presenter was made.
    bool has_frame() const { return frames_ > 0; }
    // The last frame as shown, cursor included, as 0xFFRRGGBB pixels
    // (width x height, tightly packed); null before the first frame. With a
    // window the pixels are read back from the texture at the first call
    // after a frame (main thread only).
    const uint32_t* last_frame() const;
    int32_t last_width() const { return width_; }
    int32_t last_height() const { return height_; }
    // 64-bit FNV-1a of the last frame's pixels (little-endian bytes); 0
    // before the first frame.
    uint64_t last_frame_hash() const;
    static uint64_t hash_pixels(const uint32_t* pixels, size_t count);
    int64_t frames_shown() const { return frames_; }
    // What the window shows now as 0x00RRGGBB pixels (for tests of the
    // window path): read back from the renderer, or from the X server's
    // window (the window surface without X11). False when headless.
    bool read_output(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);

private:
    // Where a frame is composed: the locked texture, or the kept frame.
    struct Canvas {
        uint32_t* pixels = nullptr;
        size_t pitch = 0;  // in pixels
        uint32_t* row(int32_t y) const { return pixels + size_t(y) * pitch; }
    };
    // Takes the frame's size and layout; false for bad arguments.
    bool begin_frame(const void* pixels, int32_t width, int32_t height, int32_t pitch,
                     int32_t bytes_per_pixel, const PresentRect& dest, int32_t display_width,
                     int32_t display_height);
    // Writes the frame: write_row(y, out, opaque) fills row y (width pixels;
    // the top bytes 0xFF when `opaque`), then the cursor goes over it and
    // the frame is shown. Into a window surface that shows the last frame,
    // only the rows for which same_row(y, row, opaque) is false are written
    // and sent.
    template <typename WriteRow, typename SameRow>
    bool compose_frame(WriteRow write_row, SameRow same_row);
    // The canvas of the next frame (the locked texture when frames are
    // written into it); false when the texture cannot be made or locked.
    bool open_canvas(Canvas& canvas);
    bool show(const Canvas& canvas);
    void compose_cursor(const Canvas& canvas);
    // True when frames go straight into the texture.
    bool writes_texture() const;

    struct Sdl;
    std::unique_ptr<Sdl> sdl_;
    std::string path_name_ = "headless";
    // The frame as shown: always when headless, else filled from the
    // texture when asked for.
    mutable std::vector<uint32_t> shown_;
    mutable bool shown_stale_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    PresentRect dest_;
    int32_t display_width_ = 0;
    int32_t display_height_ = 0;
    std::vector<uint32_t> cursor_;
    int32_t cursor_width_ = 0;
    int32_t cursor_height_ = 0;
    int32_t area_width_ = 64;
    int32_t area_height_ = 64;
    bool cursor_visible_ = true;
    std::atomic<uint64_t> cursor_pos_{0};
    uint64_t shown_pos_ = ~uint64_t(0);
    int64_t frames_ = 0;
};

}  // namespace platform
