// A watch over every change to any image's pixels. The screen's drawing can
// be held back until the frame is shown (framework/display/frame_memo.h);
// whatever changes, frees or hands out an image's pixels meanwhile first
// lets the held drawing happen, so that it still sees the pixels it was
// asked to draw. Changes made on other threads (the loading thread) only
// count: the watcher sees that something changed since the last frame.
#pragma once

#include <cstdint>

namespace Lark {

class Image;

class ImageWatcher {
public:
    virtual ~ImageWatcher() = default;
    // On the watcher's thread, before the image's pixels change or are
    // handed out.
    virtual void image_touched(const Image* image) = 0;
};

// The watcher of the calling thread's images (null: none). One at a time.
void set_image_watcher(ImageWatcher* watcher);
// The watcher set now (null: none).
ImageWatcher* image_watcher();
// Removes the watcher when it is the one set.
void clear_image_watcher(ImageWatcher* watcher);
// Called by every operation that changes an image, frees it or hands out
// its pixels for writing.
void note_image_touched(const Image* image);
// How many times an image was touched on a thread other than the watcher's.
uint64_t foreign_image_touches();

}  // namespace Lark
