/*
 * Keeps a registry of live memory images and a map of shared images keyed by upper-cased path and
 * variant. Both are guarded by the display's lock when a display is attached, or by the object's
 * own recursive mutex otherwise. Texture queries go to the display's 3D interface when there is
 * one. Surface images are made from files or by drawing a copy. A shared image is loaded outside
 * the lock on its first request, and release_free_shared_images deletes entries only after
 * set_cleanup_wanted was called, and then only those with ref_count zero.
 */
#include "framework/resource/image_services.h"

#include <mutex>
#include <vector>

#include "framework/d3d/d3d_interface.h"
#include "framework/display/dd_image.h"
#include "framework/display/display.h"
#include "framework/display/display_format.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagefile/image_files.h"
#include "tovre/text/text_utils.h"

namespace Lark {

namespace {

// The display lock when there is a display; the services' own lock
// otherwise (without a display, worker threads that decode pictures still
// register their images and ask for shared ones).
class DisplayLock {
public:
    // The mutex is picked from display_ at the moment of each call, so after set_display a later
    // call may lock a different mutex than an earlier one did. Both choices are recursive, so a
    // thread already holding one can lock it again.
    DisplayLock(DDInterface* display, std::recursive_mutex& own)
        : guard_(display ? display->lock() : own) {}

private:
    std::unique_lock<std::recursive_mutex> guard_;
};

}  // namespace

ImageServices::ImageServices(DDInterface* display) : display_(display) {}

ImageServices::~ImageServices() { delete_shared_images(); }

void ImageServices::delete_shared_images() {
    // Pointers are gathered and the map emptied under the lock; the images themselves are deleted
    // only after it is released.
    std::vector<Image*> images;
    {
        DisplayLock lock(display_, own_lock_);
        for (auto& [key, entry] : shared_images_)
            images.push_back(entry.image);
        shared_images_.clear();
    }
    for (Image* image : images)
        delete image;
}

// ---------------------------------------------------------------- image set

void ImageServices::add_memory_image(MemoryImage* image) {
    DisplayLock lock(display_, own_lock_);
    images_.insert(image);
}

void ImageServices::remove_memory_image(MemoryImage* image) {
    {
        DisplayLock lock(display_, own_lock_);
        images_.erase(image);
    }
    // Runs after the lock scope closes and is a no-op without a display or 3D interface.
    remove_image_texture(image);
}

void ImageServices::remove_image_texture(MemoryImage* image) {
    if (display_ && display_->d3d())
        display_->d3d()->remove_image_texture(image);
}

bool ImageServices::read_texture_into_bits(MemoryImage* image, uint32_t* pixels) {
    // False when there is no display or no 3D interface, as well as when the read itself fails.
    return display_ && display_->d3d() && display_->d3d()->read_texture_into_bits(image, pixels);
}

bool ImageServices::is_3d_active() const { return display_ && display_->is_3d(); }

const NativeFormat* ImageServices::display_format() const {
    // Only 16- and 32-bit display formats give a result; other depths, or no display, give null.
    if (!display_ || (display_->format().bits != 16 && display_->format().bits != 32))
        return nullptr;
    // Cached in a mutable member: the returned pointer stays valid, but the next call overwrites
    // what it points to.
    native_format_ = display_->format().native();
    return &native_format_;
}

size_t ImageServices::image_count() const {
    DisplayLock lock(display_, own_lock_);
    return images_.size();
}

bool ImageServices::contains_image(MemoryImage* image) const {
    DisplayLock lock(display_, own_lock_);
    return images_.count(image) != 0;
}

void ImageServices::purge_all_images() {
    // Walks a copy of the set without the lock, so images added or removed during the calls do not
    // disturb the loop.
    const std::vector<MemoryImage*> images(images_.begin(), images_.end());
    for (MemoryImage* image : images)
        image->purge_if_requested();
}

void ImageServices::delete_all_native_alpha() {
    const std::vector<MemoryImage*> images(images_.begin(), images_.end());
    for (MemoryImage* image : images)
        image->delete_native_alpha();
}

void ImageServices::delete_all_native_data() {
    DisplayLock lock(display_, own_lock_);
    for (MemoryImage* image : images_)
        image->delete_native_data();
}

// ---------------------------------------------------------------- files, copies

DDImage* ImageServices::load_image_file(const std::string& path, bool commit_bits) {
    ImageLib::ImagePtr loaded = ImageLib::ImageByName(path, true);
    if (!loaded)
        return nullptr;
    // The loaded pixels are moved into the new image; commit_bits is passed on unchanged.
    auto* image = new DDImage(display_);
    image->set_path(path);
    image->adopt_bits(std::move(loaded->pixels), loaded->width, loaded->height, commit_bits);
    return image;
}

DDImage* ImageServices::copy_image(MemoryImage* image) {
    return copy_image_rect(image, IntRect(0, 0, image->get_width(), image->get_height()));
}

DDImage* ImageServices::copy_image_rect(MemoryImage* image, const IntRect& rect) {
    auto* copy = new DDImage(display_);
    copy->create(rect.width, rect.height);
    Graphics g(copy);
    // A negative offset puts the rect's corner at the copy's origin. For example, rect
    // (10,20,32,32) draws at (-10,-20), so source pixel (10,20) lands at (0,0) and anything past
    // 32x32 falls outside the copy.
    g.draw_image(image, -rect.x, -rect.y);
    copy->copy_cel_layout(*image);
    return copy;
}

// ---------------------------------------------------------------- shared images

SharedImageHandle ImageServices::get_shared_image(const std::string& path,
                                                  const std::string& variant, bool& is_new) {
    SharedImageHandle handle;
    SharedImage* entry = nullptr;
    {
        DisplayLock lock(display_, own_lock_);
        // Upper-casing makes "Img/A.png" and "img/a.PNG" one entry. try_emplace leaves an existing
        // entry untouched and reports inserted as false.
        auto [it, inserted] = shared_images_.try_emplace({to_upper(path), to_upper(variant)});
        entry = &it->second;
        // The handle is bound while the lock is held, so the entry is referred to before the lock
        // is dropped.
        handle.assign_entry(entry);
        is_new = inserted;
    }
    // Loading happens outside the lock, using the stable map-node pointer. A path starting with
    // '!' gets an empty surface image; a failed file load leaves the entry's image null.
    if (is_new) {
        if (path.empty() || path[0] != '!')
            entry->image = load_image_file(path, false);
        else
            entry->image = new DDImage(display_);
    }
    return handle;
}

void ImageServices::release_free_shared_images() {
    std::vector<Image*> unused;
    {
        DisplayLock lock(display_, own_lock_);
        // Without a pending request nothing is scanned; the flag is cleared only after a full
        // pass.
        if (!cleanup_wanted_)
            return;
        for (auto it = shared_images_.begin(); it != shared_images_.end();) {
            if (it->second.ref_count == 0) {
                unused.push_back(it->second.image);
                it = shared_images_.erase(it);
            } else {
                ++it;
            }
        }
        cleanup_wanted_ = false;
    }
    // Deleted outside the lock: an image's destructor takes it again.
    for (Image* image : unused)
        delete image;
}

}  // namespace Lark
