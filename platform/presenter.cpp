// Frame presentation through the window surface or an SDL renderer (see the
// header).
#include "platform/presenter.h"
#include "platform/display_faults.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>
#endif
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace platform {

namespace {

SDL_Window* sdl_window(NativeWindow* w) { return reinterpret_cast<SDL_Window*>(w); }

uint64_t pack_pos(int32_t x, int32_t y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }
void unpack_pos(uint64_t p, int32_t& x, int32_t& y) {
    x = int32_t(uint32_t(p >> 32));
    y = int32_t(uint32_t(p));
}

inline uint32_t blend_over(uint32_t d, uint32_t s) {
    const uint32_t a = s >> 24;
    if (a == 0)
        return d;
    if (a == 255)
        return s | 0xFF000000u;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        out |= ((sc * a + dc * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

}  // namespace

struct Presenter::Sdl {
    SDL_Window* window = nullptr;
    // Frames go to the window surface, with no renderer.
    bool surface_path = false;
    SDL_Renderer* renderer = nullptr;
    bool own_renderer = false;
    SDL_Texture* texture = nullptr;
    int32_t tex_w = 0;
    int32_t tex_h = 0;
    // The texture keeps its pixels from one lock to the next (SDL's 2D
    // renderers keep a streaming texture's pixels in memory); checked when
    // it is made. Without that, frames are kept and copied in.
    bool persistent = false;
    bool locked = false;
    // SDL's software renderer draws into the window's framebuffer (a memory
    // surface): a frame that covers it at its own size goes straight there.
    bool software = false;
    SDL_Surface* locked_framebuffer = nullptr;
    bool framebuffer_alpha = false;
    // Where the last frame was composed.
    enum class Target { kept, texture, framebuffer } target = Target::kept;
    // The background under the cursor in the shown frame.
    std::vector<uint32_t> saved;
    int32_t saved_x = 0, saved_y = 0, saved_w = 0, saved_h = 0;
    // The window surface holds the last frame composed, and the window
    // system shows it: a new frame need only send the rows that changed.
    // Any event of the window (shown, exposed, resized, ...) ends that.
    bool surface_shown = false;
    std::atomic<bool> window_changed{false};
    bool watching = false;
    // One converted row of a frame to compare, and the rows to send.
    std::vector<uint32_t> row;
    std::vector<SDL_Rect> changed;

    static int watch_window(void* self, SDL_Event* event) {
        auto* s = static_cast<Sdl*>(self);
        if (event->type == SDL_WINDOWEVENT && event->window.windowID == SDL_GetWindowID(s->window))
            s->window_changed.store(true);
        return 0;
    }

    // Marks rows y.. to be sent: joined to the last rows when they touch
    // them; rows above the last ones marked (the pointer's, when it moved
    // up past rows that changed) go in order among them.
    void mark_rows(int32_t y, int32_t rows, int32_t width) {
        if (rows <= 0)
            return;
        if (!changed.empty() && changed.back().y <= y && changed.back().y + changed.back().h >= y) {
            SDL_Rect& last = changed.back();
            last.h = std::max(last.h, y + rows - last.y);
            return;
        }
        changed.push_back(SDL_Rect{0, y, width, rows});
        if (changed.size() < 2 || changed[changed.size() - 2].y < y)
            return;
        std::sort(changed.begin(), changed.end(), [](const SDL_Rect& a, const SDL_Rect& b) { return a.y < b.y; });
        size_t kept = 0;
        for (size_t i = 1; i < changed.size(); ++i) {
            SDL_Rect& last = changed[kept];
            if (changed[i].y <= last.y + last.h)
                last.h = std::max(last.h, changed[i].y + changed[i].h - last.y);
            else
                changed[++kept] = changed[i];
        }
        changed.resize(kept + 1);
    }

    ~Sdl() {
        if (watching)
            SDL_DelEventWatch(&Sdl::watch_window, this);
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer && own_renderer)
            SDL_DestroyRenderer(renderer);
    }
};

bool query_desktop_mode(NativeWindow* window, DesktopMode& out) {
    bool known = false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        int index = window ? SDL_GetWindowDisplayIndex(sdl_window(window)) : 0;
        if (index < 0)
            index = 0;
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(index, &mode) == 0) {
            out.width = mode.w;
            out.height = mode.h;
            // 24-bit RGB in 32-bit words counts as 32 bits per pixel, RGB
            // 555 in 16-bit words as 16.
            out.bits_per_pixel = SDL_BYTESPERPIXEL(mode.format) * 8;
            out.refresh_hz = mode.refresh_rate;
            int bits = 0;
            Uint32 red = 0, green = 0, blue = 0, alpha = 0;
            if (SDL_PixelFormatEnumToMasks(mode.format, &bits, &red, &green, &blue, &alpha) == SDL_TRUE) {
                out.red_mask = red;
                out.green_mask = green;
                out.blue_mask = blue;
            }
            known = true;
        }
    }
    const DisplayFaults* faults = display_faults();
    if (!faults)
        return known;
    if (!known) {
        // No video: the desktop a headless display assumes, changed below.
        out.width = 1024;
        out.height = 768;
        out.bits_per_pixel = 32;
        out.refresh_hz = 0;
    }
    if (faults->desktop_width > 0 && faults->desktop_height > 0) {
        out.width = faults->desktop_width;
        out.height = faults->desktop_height;
    }
    if (faults->desktop_bits_per_pixel >= 0) {
        // Another depth than the desktop's: its layout is not known.
        if (faults->desktop_bits_per_pixel != out.bits_per_pixel)
            out.red_mask = out.green_mask = out.blue_mask = 0;
        out.bits_per_pixel = faults->desktop_bits_per_pixel;
    }
    if (faults->desktop_refresh_hz >= 0)
        out.refresh_hz = faults->desktop_refresh_hz;
    return true;
}

bool change_display_mode(int32_t width, int32_t height, int32_t bits_per_pixel) {
    if (const DisplayFaults* faults = display_faults(); faults && faults->refuse_display_mode)
        return false;
    if (width <= 0 || height <= 0 || (bits_per_pixel != 16 && bits_per_pixel != 32))
        return false;
    // The full-screen window shows on the desktop as it is: SDL draws into
    // no window of another colour depth than 16 or 32 bits (on an 8-bit X
    // server it finds neither a window surface nor a renderer).
    SDL_DisplayMode mode;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        const int desktop_bits = SDL_BYTESPERPIXEL(mode.format) * 8;
        if (desktop_bits != 16 && desktop_bits != 32)
            return false;
    }
    return true;
}

void place_window_client(NativeWindow* window, int32_t x, int32_t y, int32_t width,
                         int32_t height) {
    if (!window)
        return;
    SDL_SetWindowSize(sdl_window(window), width, height);
    SDL_SetWindowPosition(sdl_window(window), std::max(x, 0), std::max(y, 0));
}

void window_client_origin(NativeWindow* window, int32_t& x, int32_t& y) {
    x = y = 0;
    if (window)
        SDL_GetWindowPosition(sdl_window(window), &x, &y);
}

void window_client_size(NativeWindow* window, int32_t& width, int32_t& height) {
    width = height = 0;
    if (window)
        SDL_GetWindowSize(sdl_window(window), &width, &height);
}

PresentRect place_on_output(const PresentRect& dest, int32_t display_width, int32_t display_height,
                            int32_t output_width, int32_t output_height) {
    if (display_width <= 0 || display_height <= 0 || output_width <= 0 || output_height <= 0)
        return dest;
    const double scale =
        std::min(double(output_width) / display_width, double(output_height) / display_height);
    const double off_x = (output_width - display_width * scale) / 2;
    const double off_y = (output_height - display_height * scale) / 2;
    return PresentRect{int32_t(off_x + dest.x * scale), int32_t(off_y + dest.y * scale),
                       int32_t(dest.width * scale), int32_t(dest.height * scale)};
}

HiddenWindow::HiddenWindow(int32_t width, int32_t height) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        started_video_ = true;
    }
    window_ = reinterpret_cast<NativeWindow*>(
        SDL_CreateWindow("hidden", 0, 0, width, height, SDL_WINDOW_HIDDEN));
}

void HiddenWindow::show() {
    if (window_)
        SDL_ShowWindow(sdl_window(window_));
}

void HiddenWindow::hide() {
    if (window_)
        SDL_HideWindow(sdl_window(window_));
}

HiddenWindow::~HiddenWindow() {
    if (window_)
        SDL_DestroyWindow(sdl_window(window_));
    if (started_video_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

// The window's pixels as the X server holds them (0x00RRGGBB), through
// Xlib's XGetImage; false when the window is not an X11 window or not on
// the screen. Xlib is looked up in the loaded libraries (SDL's X11 driver
// loads it).
bool read_x11_window(SDL_Window* window, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) || !SDL_GetWindowWMInfo(window, &wm) ||
        wm.subsystem != SDL_SYSWM_X11)
        return false;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib)
        return false;
    using GetImage = XImage* (*)(Display*, ::Window, int, int, unsigned, unsigned, unsigned long, int);
    using Sync = int (*)(Display*, Bool);
    using GetAttributes = Status (*)(Display*, ::Window, XWindowAttributes*);
    auto get_image = reinterpret_cast<GetImage>(dlsym(xlib, "XGetImage"));
    auto sync = reinterpret_cast<Sync>(dlsym(xlib, "XSync"));
    auto attributes = reinterpret_cast<GetAttributes>(dlsym(xlib, "XGetWindowAttributes"));
    bool ok = false;
    XWindowAttributes a{};
    if (get_image && sync && attributes) {
        sync(wm.info.x11.display, False);
        // XGetImage of a window that is not viewable is an X error.
        if (attributes(wm.info.x11.display, wm.info.x11.window, &a) && a.map_state == IsViewable &&
            a.width > 0 && a.height > 0) {
            XImage* image = get_image(wm.info.x11.display, wm.info.x11.window, 0, 0, unsigned(a.width),
                                      unsigned(a.height), ~0ul, ZPixmap);
            if (image) {
                auto channel = [](unsigned long p, unsigned long mask) {
                    if (!mask)
                        return 0u;
                    const int shift = __builtin_ctzl(mask);
                    const unsigned long max = mask >> shift;
                    return unsigned(((p & mask) >> shift) * 255 / max);
                };
                pixels.assign(size_t(a.width) * size_t(a.height), 0);
                for (int y = 0; y < a.height; ++y)
                    for (int x = 0; x < a.width; ++x) {
                        const unsigned long p = XGetPixel(image, x, y);
                        pixels[size_t(y) * size_t(a.width) + size_t(x)] = channel(p, image->red_mask) << 16 |
                                                                         channel(p, image->green_mask) << 8 |
                                                                         channel(p, image->blue_mask);
                    }
                XDestroyImage(image);
                width = a.width;
                height = a.height;
                ok = true;
            }
        }
    }
    dlclose(xlib);
    return ok;
#else
    (void)window, (void)pixels, (void)width, (void)height;
    return false;
#endif
}

}  // namespace

bool Presenter::read_output(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
    if (is_headless())
        return false;
    if (read_x11_window(sdl_->window, pixels, width, height))
        return true;
    if (sdl_->surface_path) {
        // Elsewhere (SDL's dummy driver) what the window shows is its surface.
        SDL_Surface* surface = SDL_GetWindowSurface(sdl_->window);
        if (!surface || surface->w <= 0 || surface->h <= 0)
            return false;
        pixels.assign(size_t(surface->w) * size_t(surface->h), 0);
        if ((SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0))
            return false;
        const int converted = SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                                                surface->pitch, SDL_PIXELFORMAT_RGB888, pixels.data(), surface->w * 4);
        if (SDL_MUSTLOCK(surface))
            SDL_UnlockSurface(surface);
        if (converted != 0)
            return false;
        for (uint32_t& p : pixels)
            p &= 0xFFFFFF;
        width = surface->w;
        height = surface->h;
        return true;
    }
    if (!sdl_->renderer)
        return false;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(sdl_->renderer, &w, &h) != 0 || w <= 0 || h <= 0)
        return false;
    pixels.assign(size_t(w) * size_t(h), 0);
    if (SDL_RenderReadPixels(sdl_->renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), w * 4) != 0)
        return false;
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;
    width = w;
    height = h;
    return true;
}

namespace {

// A GPU device node exists (DRM). Without one any renderer SDL could make
// draws in software, so none is tried.
bool gpu_device_present() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0)
            return true;
    }
    return false;
}

// The renderer draws in software: SDL's own, one that says it is not
// accelerated, or OpenGL on a software rasteriser (Mesa's llvmpipe,
// softpipe or swrast). Its context is current right after it was made.
bool draws_in_software(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strcmp(info.name, "software") == 0 ||
        !(info.flags & SDL_RENDERER_ACCELERATED))
        return true;
    if (std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned k_gl_renderer = 0x1F01;
    const char* name = get_string ? reinterpret_cast<const char*>(get_string(k_gl_renderer)) : nullptr;
    if (!name)
        return false;
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(name, soft))
            return true;
    return false;
}

// The way named by VARNOK_PRESENT ("surface" or "renderer"); `automatic`
// for anything else.
PresentPath path_from_environment() {
    const char* v = std::getenv("VARNOK_PRESENT");
    if (v && std::strcmp(v, "surface") == 0)
        return PresentPath::surface;
    if (v && std::strcmp(v, "renderer") == 0)
        return PresentPath::renderer;
    return PresentPath::automatic;
}

}  // namespace

Presenter::Presenter(NativeWindow* window, PresentPath path) : sdl_(new Sdl) {
    if (!window)
        return;
    Sdl& s = *sdl_;
    s.window = sdl_window(window);
    if (path == PresentPath::automatic)
        path = path_from_environment();
    // A renderer someone else made for the window stays in use.
    s.renderer = SDL_GetRenderer(s.window);
    bool surface = !s.renderer && (path == PresentPath::surface ||
                                   (path == PresentPath::automatic && !gpu_device_present()));
    if (!s.renderer && !surface) {
        s.renderer = SDL_CreateRenderer(s.window, -1, 0);
        s.own_renderer = s.renderer != nullptr;
        if (s.renderer && path == PresentPath::automatic && draws_in_software(s.renderer)) {
            SDL_DestroyRenderer(s.renderer);
            s.renderer = nullptr;
            s.own_renderer = false;
            surface = true;
        }
    }
    if (surface) {
        // The window surface in the window system's own memory (X11's
        // shared memory), not a texture of yet another renderer. SDL reads
        // this once, at the first window surface of the program; the
        // environment's SDL_FRAMEBUFFER_ACCELERATION goes first.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_GetWindowSurface(s.window)) {
            s.surface_path = true;
            path_name_ = "surface";
            SDL_AddEventWatch(&Sdl::watch_window, &s);
            s.watching = true;
            return;
        }
        SDL_Log("presenter: no window surface (%s); trying a renderer", SDL_GetError());
        s.renderer = SDL_CreateRenderer(s.window, -1, 0);
        s.own_renderer = s.renderer != nullptr;
    }
    if (!s.renderer) {
        SDL_Log("presenter: no renderer for the window (%s); frames are kept only", SDL_GetError());
        return;
    }
    SDL_RendererInfo info;
    const bool named = SDL_GetRendererInfo(s.renderer, &info) == 0 && info.name;
    s.software = named && std::strcmp(info.name, "software") == 0;
    path_name_ = std::string("renderer:") + (named ? info.name : "?");
}

Presenter::~Presenter() = default;

bool Presenter::is_headless() const { return !sdl_->renderer && !sdl_->surface_path; }

void Presenter::set_cursor_image(const uint32_t* argb, int32_t width, int32_t height,
                                 int32_t area_width, int32_t area_height) {
    if (!argb || width <= 0 || height <= 0) {
        cursor_.clear();
        cursor_width_ = cursor_height_ = 0;
    } else {
        cursor_.assign(argb, argb + size_t(width) * size_t(height));
        cursor_width_ = width;
        cursor_height_ = height;
    }
    area_width_ = std::max(area_width, 0);
    area_height_ = std::max(area_height, 0);
}

void Presenter::set_cursor_position(int32_t x, int32_t y) { cursor_pos_.store(pack_pos(x, y)); }

void Presenter::get_cursor_position(int32_t& x, int32_t& y) const {
    unpack_pos(cursor_pos_.load(), x, y);
}

bool Presenter::cursor_moved() const { return cursor_pos_.load() != shown_pos_; }

bool Presenter::begin_frame(const void* pixels, int32_t width, int32_t height, int32_t pitch,
                            int32_t bytes_per_pixel, const PresentRect& dest, int32_t display_width,
                            int32_t display_height) {
    if (!pixels || width <= 0 || height <= 0 || pitch < width * bytes_per_pixel)
        return false;
    width_ = width;
    height_ = height;
    dest_ = dest;
    display_width_ = display_width;
    display_height_ = display_height;
    return true;
}

namespace {

// Makes a streaming texture and tells whether its pixels stay from one
// lock to the next: a mark written through one lock is read through the next.
SDL_Texture* make_texture(SDL_Renderer* renderer, int32_t width, int32_t height, bool& persistent) {
    persistent = false;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture)
        return nullptr;
    void* pixels = nullptr;
    int pitch = 0;
    const uint32_t marks[2] = {0x00A5C3E1u, 0x005A3C1Eu};
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0)
        return texture;
    const size_t far = size_t(height - 1) * size_t(pitch) / 4 + size_t(width - 1);
    static_cast<uint32_t*>(pixels)[0] = marks[0];
    static_cast<uint32_t*>(pixels)[far] = marks[1];
    SDL_UnlockTexture(texture);
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0)
        return texture;
    const size_t far_again = size_t(height - 1) * size_t(pitch) / 4 + size_t(width - 1);
    persistent = far_again == far && static_cast<uint32_t*>(pixels)[0] == marks[0] &&
                 static_cast<uint32_t*>(pixels)[far] == marks[1];
    SDL_UnlockTexture(texture);
    return texture;
}

}  // namespace

bool Presenter::writes_texture() const { return sdl_->renderer && sdl_->persistent && sdl_->texture; }

namespace {

// The window's framebuffer when a frame of width x height goes straight into
// it (locked when SDL asks for that): x8r8g8b8, of the frame's size, and the
// frame placed over all of the output (out_w x out_h). Null otherwise.
SDL_Surface* open_framebuffer(SDL_Window* window, int out_w, int out_h, int32_t width, int32_t height,
                              const PresentRect& placed_on) {
    if (out_w != width || out_h != height || placed_on.x != 0 || placed_on.y != 0 ||
        placed_on.width != width || placed_on.height != height)
        return nullptr;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->w != width || surface->h != height || surface->format->BytesPerPixel != 4 ||
        surface->format->Rmask != 0xFF0000u || surface->format->Gmask != 0xFF00u || surface->format->Bmask != 0xFFu ||
        (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0))
        return nullptr;
    return surface;
}

}  // namespace

bool Presenter::open_canvas(Canvas& canvas) {
    Sdl& s = *sdl_;
    s.framebuffer_alpha = false;
    if (s.software || s.surface_path) {
        int out_w = 0, out_h = 0;
        if (s.surface_path) {
            if (SDL_Surface* surface = SDL_GetWindowSurface(s.window)) {
                out_w = surface->w;
                out_h = surface->h;
            }
        } else if (SDL_GetRendererOutputSize(s.renderer, &out_w, &out_h) != 0) {
            out_w = out_h = 0;
        }
        const PresentRect placed = place_on_output(dest_, display_width_, display_height_, out_w, out_h);
        if (SDL_Surface* framebuffer = open_framebuffer(s.window, out_w, out_h, width_, height_, placed)) {
            s.locked_framebuffer = SDL_MUSTLOCK(framebuffer) ? framebuffer : nullptr;
            s.framebuffer_alpha = framebuffer->format->Amask != 0;
            canvas.pixels = static_cast<uint32_t*>(framebuffer->pixels);
            canvas.pitch = size_t(framebuffer->pitch) / 4;
            s.target = Sdl::Target::framebuffer;
            shown_stale_ = true;
            return true;
        }
    }
    if (s.renderer && (!s.texture || s.tex_w != width_ || s.tex_h != height_)) {
        if (s.texture)
            SDL_DestroyTexture(s.texture);
        s.texture = make_texture(s.renderer, width_, height_, s.persistent);
        s.tex_w = width_;
        s.tex_h = height_;
        if (!s.texture)
            return false;
    }
    if (writes_texture()) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(s.texture, nullptr, &pixels, &pitch) != 0)
            return false;
        s.locked = true;
        canvas.pixels = static_cast<uint32_t*>(pixels);
        canvas.pitch = size_t(pitch) / 4;
        s.target = Sdl::Target::texture;
        shown_stale_ = true;
        return true;
    }
    const size_t n = size_t(width_) * size_t(height_);
    if (shown_.size() != n)
        shown_.assign(n, 0);
    shown_stale_ = false;
    s.target = Sdl::Target::kept;
    canvas.pixels = shown_.data();
    canvas.pitch = size_t(width_);
    return true;
}

template <typename WriteRow, typename SameRow>
bool Presenter::compose_frame(WriteRow write_row, SameRow same_row) {
    Canvas canvas;
    if (!open_canvas(canvas))
        return false;
    // The texture ignores the top bytes; the kept frame has them opaque, and
    // so has a window surface with an alpha channel (a window of a 32-bit
    // visual, which a compositor would show see-through).
    const bool opaque = canvas.pixels == shown_.data() || sdl_->framebuffer_alpha;
    Sdl& s = *sdl_;
    s.changed.clear();
    // Straight into the window surface that shows the last frame: only the
    // rows that differ from it are written and sent.
    const bool window_changed = s.window_changed.exchange(false);
    if (s.surface_path && s.target == Sdl::Target::framebuffer && s.surface_shown && !window_changed) {
        for (int32_t y = 0; y < height_; ++y) {
            uint32_t* d = canvas.row(y);
            if (same_row(y, d, opaque))
                continue;
            write_row(y, d, opaque);
            s.mark_rows(y, 1, width_);
        }
    } else {
        for (int32_t y = 0; y < height_; ++y)
            write_row(y, canvas.row(y), opaque);
        s.mark_rows(0, height_, width_);
    }
    s.saved_w = s.saved_h = 0;
    compose_cursor(canvas);
    s.mark_rows(s.saved_y, s.saved_h, width_);
    ++frames_;
    const bool shown = show(canvas);
    s.surface_shown = shown && s.surface_path && s.target == Sdl::Target::framebuffer;
    return shown;
}

bool Presenter::present(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                        const PresentRect& dest, int32_t display_width, int32_t display_height) {
    if (!begin_frame(pixels, width, height, pitch, 4, dest, display_width, display_height))
        return false;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(pixels);
    auto row = [&](int32_t y) { return reinterpret_cast<const uint32_t*>(base + size_t(y) * size_t(pitch)); };
    return compose_frame(
        [&](int32_t y, uint32_t* __restrict d, bool opaque) {
            const uint32_t* __restrict s = row(y);
            if (!opaque) {
                std::memcpy(d, s, size_t(width) * 4);
                return;
            }
            for (int32_t x = 0; x < width; ++x)
                d[x] = s[x] | 0xFF000000u;
        },
        [&](int32_t y, const uint32_t* d, bool opaque) {
            const uint32_t* s = row(y);
            if (!opaque)
                return std::memcmp(d, s, size_t(width) * 4) == 0;
            for (int32_t x = 0; x < width; ++x)
                if (d[x] != (s[x] | 0xFF000000u))
                    return false;
            return true;
        });
}

bool Presenter::present_rgb16(const uint16_t* pixels, int32_t width, int32_t height, int32_t pitch,
                              int32_t green_bits, const PresentRect& dest, int32_t display_width,
                              int32_t display_height) {
    if ((green_bits != 5 && green_bits != 6) ||
        !begin_frame(pixels, width, height, pitch, 2, dest, display_width, display_height))
        return false;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(pixels);
    auto convert = [&](int32_t y, uint32_t* __restrict d) {
        const uint16_t* __restrict s = reinterpret_cast<const uint16_t*>(base + size_t(y) * size_t(pitch));
        if (green_bits == 6) {
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t p = s[x];
                d[x] = 0xFF000000u | ((p & 0xF800u) << 8) | ((p & 0x07E0u) << 5) | ((p & 0x001Fu) << 3);
            }
        } else {
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t p = s[x];
                d[x] = 0xFF000000u | ((p & 0x7C00u) << 9) | ((p & 0x03E0u) << 6) | ((p & 0x001Fu) << 3);
            }
        }
    };
    std::vector<uint32_t>& scratch = sdl_->row;
    scratch.resize(size_t(width));
    return compose_frame([&](int32_t y, uint32_t* __restrict d, bool) { convert(y, d); },
                         [&](int32_t y, const uint32_t* d, bool) {
                             convert(y, scratch.data());
                             return std::memcmp(d, scratch.data(), size_t(width) * 4) == 0;
                         });
}

bool Presenter::present_again() {
    if (!has_frame())
        return false;
    // The last frame is where it was composed: the framebuffer or the
    // texture (both keep it), or the kept frame.
    Sdl& s = *sdl_;
    Canvas canvas;
    if (s.target == Sdl::Target::kept) {
        canvas.pixels = shown_.data();
        canvas.pitch = size_t(width_);
    } else {
        const Sdl::Target last = s.target;
        if (!open_canvas(canvas))
            return false;
        if (s.target != last) {
            // The window changed under the frame: the caller presents anew.
            if (s.locked) {
                SDL_UnlockTexture(s.texture);
                s.locked = false;
            }
            if (s.locked_framebuffer) {
                SDL_UnlockSurface(s.locked_framebuffer);
                s.locked_framebuffer = nullptr;
            }
            // (Until that frame the last one reads as black.)
            shown_stale_ = false;
            s.target = Sdl::Target::kept;
            shown_.assign(size_t(width_) * size_t(height_), 0xFF000000u);
            return false;
        }
    }
    // Put back the background under the old cursor, then draw it anew; the
    // window gets both places (all of it after an event of the window).
    s.changed.clear();
    if (s.window_changed.exchange(false))
        s.mark_rows(0, height_, width_);
    else
        s.mark_rows(s.saved_y, s.saved_h, width_);
    for (int32_t y = 0; y < s.saved_h; ++y)
        std::memcpy(canvas.row(s.saved_y + y) + s.saved_x, s.saved.data() + size_t(y) * size_t(s.saved_w),
                    size_t(s.saved_w) * 4);
    s.saved_w = s.saved_h = 0;
    compose_cursor(canvas);
    // (Rows are sent in order: the old place may lie below the new one.)
    if (s.saved_h > 0) {
        s.changed.push_back(SDL_Rect{0, s.saved_y, width_, s.saved_h});
        std::sort(s.changed.begin(), s.changed.end(), [](const SDL_Rect& a, const SDL_Rect& b) { return a.y < b.y; });
    }
    return show(canvas);
}

void Presenter::compose_cursor(const Canvas& canvas) {
    const uint64_t pos = cursor_pos_.load();
    shown_pos_ = pos;
    if (!cursor_visible_ || cursor_.empty())
        return;
    int32_t cx, cy;
    unpack_pos(pos, cx, cy);
    const int64_t left = int64_t(cx) - area_width_ / 2 + (area_width_ - cursor_width_) / 2;
    const int64_t top = int64_t(cy) - area_height_ / 2 + (area_height_ - cursor_height_) / 2;
    const int64_t x0 = std::max<int64_t>(left, 0), y0 = std::max<int64_t>(top, 0);
    const int64_t x1 = std::min<int64_t>(left + cursor_width_, width_);
    const int64_t y1 = std::min<int64_t>(top + cursor_height_, height_);
    if (x1 <= x0 || y1 <= y0)
        return;
    Sdl& s = *sdl_;
    s.saved_x = int32_t(x0);
    s.saved_y = int32_t(y0);
    s.saved_w = int32_t(x1 - x0);
    s.saved_h = int32_t(y1 - y0);
    s.saved.resize(size_t(s.saved_w) * size_t(s.saved_h));
    for (int64_t y = y0; y < y1; ++y) {
        uint32_t* d = canvas.row(int32_t(y));
        std::memcpy(s.saved.data() + size_t(y - y0) * size_t(s.saved_w), d + x0,
                    size_t(s.saved_w) * 4);
        const uint32_t* c = cursor_.data() + size_t(y - top) * size_t(cursor_width_);
        for (int64_t x = x0; x < x1; ++x)
            d[x] = blend_over(d[x], c[x - left]);
    }
}

namespace {

// Copies the kept frame (0xFFRRGGBB, width x height) onto the window
// surface at `to`, scaled by point sampling, converted to the surface's
// layout; the rest of the surface black.
bool blit_to_surface(SDL_Surface* surface, const uint32_t* frame, int32_t width, int32_t height,
                     const PresentRect& to) {
    SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(frame), width, height, 32,
                                                           width * 4, SDL_PIXELFORMAT_RGB888);
    if (!from)
        return false;
    SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
    SDL_Rect rect{to.x, to.y, to.width, to.height};
    const bool covers = rect.x <= 0 && rect.y <= 0 && rect.x + rect.w >= surface->w && rect.y + rect.h >= surface->h;
    bool ok = covers || SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0)) == 0;
    if (ok)
        ok = (rect.w == width && rect.h == height ? SDL_BlitSurface(from, nullptr, surface, &rect)
                                                  : SDL_BlitScaled(from, nullptr, surface, &rect)) == 0;
    SDL_FreeSurface(from);
    return ok;
}

}  // namespace

bool Presenter::show(const Canvas& canvas) {
    Sdl& s = *sdl_;
    if (s.surface_path) {
        if (s.target == Sdl::Target::framebuffer) {
            if (s.locked_framebuffer) {
                SDL_UnlockSurface(s.locked_framebuffer);
                s.locked_framebuffer = nullptr;
            }
        } else {
            SDL_Surface* surface = SDL_GetWindowSurface(s.window);
            if (!surface)
                return false;
            const PresentRect placed = place_on_output(dest_, display_width_, display_height_, surface->w, surface->h);
            if (!blit_to_surface(surface, canvas.pixels, width_, height_, placed))
                return false;
        }
        if (s.target == Sdl::Target::framebuffer) {
            // The rows composed anew; none when the frame is the last one.
            if (s.changed.empty())
                return true;
            if (s.changed.size() == 1 && s.changed[0].y == 0 && s.changed[0].h >= height_)
                return SDL_UpdateWindowSurface(s.window) == 0;
            return SDL_UpdateWindowSurfaceRects(s.window, s.changed.data(), int(s.changed.size())) == 0;
        }
        return SDL_UpdateWindowSurface(s.window) == 0;
    }
    if (!s.renderer)
        return true;
    if (s.target == Sdl::Target::framebuffer) {
        if (s.locked_framebuffer) {
            SDL_UnlockSurface(s.locked_framebuffer);
            s.locked_framebuffer = nullptr;
        }
        // The software renderer shows its framebuffer as it is.
        SDL_RenderPresent(s.renderer);
        return true;
    }
    if (s.locked) {
        SDL_UnlockTexture(s.texture);
        s.locked = false;
    } else {
        // A texture that does not keep its pixels gets the kept frame.
        void* tex = nullptr;
        int tex_pitch = 0;
        if (!s.texture || SDL_LockTexture(s.texture, nullptr, &tex, &tex_pitch) != 0)
            return false;
        for (int32_t y = 0; y < height_; ++y)
            std::memcpy(static_cast<uint8_t*>(tex) + size_t(y) * size_t(tex_pitch), canvas.row(y),
                        size_t(width_) * 4);
        SDL_UnlockTexture(s.texture);
    }

    // Lay the display out on the real output, keeping its aspect.
    int out_w = 0, out_h = 0;
    if (SDL_GetRendererOutputSize(s.renderer, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0)
        return false;
    const PresentRect placed = place_on_output(dest_, display_width_, display_height_, out_w, out_h);
    SDL_Rect to{placed.x, placed.y, placed.width, placed.height};
    // The bars around the picture are cleared to black; a picture that
    // covers the whole output needs no clearing (one full-frame pass less).
    const bool covers = to.x <= 0 && to.y <= 0 && to.x + to.w >= out_w && to.y + to.h >= out_h;
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    if ((!covers && SDL_RenderClear(s.renderer) != 0) || SDL_RenderCopy(s.renderer, s.texture, nullptr, &to) != 0)
        return false;
    SDL_RenderPresent(s.renderer);
    return true;
}

const uint32_t* Presenter::last_frame() const {
    if (!has_frame())
        return nullptr;
    if (shown_stale_) {
        // Read back once from the framebuffer or the texture, with opaque
        // top bytes.
        Sdl& s = *sdl_;
        const void* tex = nullptr;
        int tex_pitch = 0;
        SDL_Surface* framebuffer = nullptr;
        if (s.target == Sdl::Target::framebuffer) {
            framebuffer = SDL_GetWindowSurface(s.window);
            if (!framebuffer || framebuffer->w != width_ || framebuffer->h != height_ ||
                (SDL_MUSTLOCK(framebuffer) && SDL_LockSurface(framebuffer) != 0))
                return nullptr;
            tex = framebuffer->pixels;
            tex_pitch = framebuffer->pitch;
        } else {
            void* locked = nullptr;
            if (!s.texture || SDL_LockTexture(s.texture, nullptr, &locked, &tex_pitch) != 0)
                return nullptr;
            tex = locked;
        }
        shown_.resize(size_t(width_) * size_t(height_));
        for (int32_t y = 0; y < height_; ++y) {
            const uint32_t* from =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(tex) + size_t(y) * size_t(tex_pitch));
            uint32_t* to = shown_.data() + size_t(y) * size_t(width_);
            for (int32_t x = 0; x < width_; ++x)
                to[x] = from[x] | 0xFF000000u;
        }
        if (!framebuffer)
            SDL_UnlockTexture(s.texture);
        else if (SDL_MUSTLOCK(framebuffer))
            SDL_UnlockSurface(framebuffer);
        shown_stale_ = false;
    }
    return shown_.data();
}

uint64_t Presenter::hash_pixels(const uint32_t* pixels, size_t count) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < count; ++i) {
        uint32_t v = pixels[i];
        for (int b = 0; b < 4; ++b) {
            h ^= (v >> (8 * b)) & 0xFF;
            h *= 0x100000001B3ull;
        }
    }
    return h;
}

uint64_t Presenter::last_frame_hash() const {
    const uint32_t* frame = last_frame();
    return frame ? hash_pixels(frame, size_t(width_) * size_t(height_)) : 0;
}

}  // namespace platform
