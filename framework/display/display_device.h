// What the display asks of the platform while it starts: the desktop, the
// window's cooperative level and display mode, surfaces, the clipper, the
// monitor frequency, window placement and the 3D start. The platform form
// (make_platform_display_device) serves the program; tests derive from it to
// inject failures. Results are the display's result codes (0 success).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/native_window.h"
#include "platform/presenter.h"
#include "platform/surface.h"

namespace Lark {

class DisplayDevice {
public:
    virtual ~DisplayDevice() = default;

    // Makes the device object; the call text names the failing step.
    virtual uint32_t create(std::string& call);
    virtual platform::DesktopMode desktop_mode(platform::NativeWindow* window);
    virtual uint32_t set_cooperative_level(platform::NativeWindow* window, bool exclusive);
    virtual uint32_t set_display_mode(int32_t width, int32_t height, int32_t bits);
    virtual uint32_t create_surface(int32_t width, int32_t height, const platform::PixelFormat& format,
                                    platform::SurfaceMemory memory,
                                    std::shared_ptr<platform::Surface>& out);
    virtual uint32_t create_clipper(platform::NativeWindow* window);
    // Hz, 0 when unknown.
    virtual int32_t monitor_frequency(platform::NativeWindow* window);
    virtual void client_origin(platform::NativeWindow* window, int32_t& x, int32_t& y);
    virtual void place_window(platform::NativeWindow* window, int32_t x, int32_t y, int32_t width,
                              int32_t height);
    // False with a reason when 3D drawing cannot start (the display then
    // makes its renderer on the draw surface).
    virtual bool start_3d(std::string& error);
};

std::unique_ptr<DisplayDevice> make_platform_display_device();

// The surface format of a depth on a desktop: 16 bits take the desktop's
// own 16-bit layout when it is RGB 555 or RGB 565 (the two the display
// draws everything in), else RGB 565; 32 bits are 0xFF0000/0xFF00/0xFF; any
// other depth gives a format that surfaces refuse.
platform::PixelFormat pixel_format_of_depth(int32_t bits, const platform::DesktopMode& desktop);

}  // namespace Lark
