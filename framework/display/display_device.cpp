/*
 * Default platform form of the display's device: creating the device, the cooperative level, the
 * clipper and the 3D start succeed without doing anything, while the desktop query, mode change,
 * surface creation, client origin and window placement go to the platform layer. The monitor
 * frequency is read from the same desktop mode, so a run without a video system reports 0 Hz.
 * pixel_format_of_depth picks the surface layout for a requested depth from the desktop's masks.
 */
#include "framework/display/display_device.h"

namespace Lark {

uint32_t DisplayDevice::create(std::string&) { return platform::SURFACE_OK; }

platform::DesktopMode DisplayDevice::desktop_mode(platform::NativeWindow* window) {
    platform::DesktopMode mode;
    if (!platform::query_desktop_mode(window, mode)) {
        // No video system (headless tests): a 32-bit desktop of unknown frequency.
        mode.width = 1024;
        mode.height = 768;
        mode.bits_per_pixel = 32;
        // A frequency of 0 is the "unknown" value that monitor_frequency passes on unchanged.
        mode.refresh_hz = 0;
    }
    return mode;
}

uint32_t DisplayDevice::set_cooperative_level(platform::NativeWindow*, bool) {
    return platform::SURFACE_OK;
}

// Full screen is the window's business (a desktop-sized window); the
// presenter scales the display into it, so no mode is switched here.
uint32_t DisplayDevice::set_display_mode(int32_t width, int32_t height, int32_t bits) {
    // Any refusal by the platform comes back as SURFACE_ERR_INVALIDPARAMS, whatever its cause.
    if (!platform::change_display_mode(width, height, bits))
        return platform::SURFACE_ERR_INVALIDPARAMS;
    return platform::SURFACE_OK;
}

uint32_t DisplayDevice::create_surface(int32_t width, int32_t height,
                                       const platform::PixelFormat& format,
                                       platform::SurfaceMemory memory,
                                       std::shared_ptr<platform::Surface>& out) {
    // The surface layer's result code is returned as it stands.
    return platform::Surface::create(width, height, format, memory, out);
}

uint32_t DisplayDevice::create_clipper(platform::NativeWindow*) { return platform::SURFACE_OK; }

int32_t DisplayDevice::monitor_frequency(platform::NativeWindow* window) {
    // Goes through the virtual desktop_mode, so a test that overrides it also changes the
    // frequency reported here.
    return desktop_mode(window).refresh_hz;
}

void DisplayDevice::client_origin(platform::NativeWindow* window, int32_t& x, int32_t& y) {
    platform::window_client_origin(window, x, y);
}

void DisplayDevice::place_window(platform::NativeWindow* window, int32_t x, int32_t y,
                                 int32_t width, int32_t height) {
    platform::place_window_client(window, x, y, width, height);
}

bool DisplayDevice::start_3d(std::string&) {
    // The display makes its renderer on the draw surface itself.
    return true;
}

std::unique_ptr<DisplayDevice> make_platform_display_device() {
    return std::make_unique<DisplayDevice>();
}

platform::PixelFormat pixel_format_of_depth(int32_t bits, const platform::DesktopMode& desktop) {
    if (bits == 16) {
        const platform::PixelFormat rgb555 = platform::PixelFormat::rgb555();
        // RGB 555 is kept only on a 16-bit desktop whose three masks all equal 555's; a 32-bit
        // desktop asked for 16 bits gets 565.
        const bool desktop_555 = desktop.bits_per_pixel == 16 && desktop.red_mask == rgb555.red_mask &&
                                 desktop.green_mask == rgb555.green_mask && desktop.blue_mask == rgb555.blue_mask;
        return desktop_555 ? rgb555 : platform::PixelFormat::rgb565();
    }
    if (bits == 32)
        return platform::PixelFormat::xrgb8888();
    // Other depths keep the 32-bit masks with the requested bit count.
    return platform::PixelFormat{bits, 0x00FF0000, 0x0000FF00, 0x000000FF};
}

}  // namespace Lark
