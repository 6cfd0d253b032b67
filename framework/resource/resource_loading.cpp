// Loading of resource groups: records become shared images with their
// drawing options, sound ids in the sound manager, and fonts.
#include <cstring>
#include <memory>

#include "framework/display/dd_image.h"
#include "framework/font/image_font.h"
#include "framework/font/font_data.h"
#include "framework/font/sys_font.h"
#include "framework/imagefile/decode_ahead.h"
#include "framework/imagefile/image_files.h"
#include "tovre/paths.h"
#include "framework/resource/resource_host.h"
#include "framework/resource/resource_manager.h"
#include "framework/sound/sound_manager.h"
#include "tovre/text/text_utils.h"

namespace Lark {

namespace {

// A picture file for a message: the files looked for when none is there,
// else the one that is there but cannot be read.
std::string describe_picture_file(const std::string& path) {
    // Searches for an existing image file at the path; an empty result means no candidate file
    // exists.
    const std::string found = ImageLib::FindImageFile(path);
    if (found.empty())
        return "the picture " + ImageLib::ImageFileCandidates(path) + " is missing";
    return "the picture " + found + " cannot be read";
}

}  // namespace

// Starts background decoding of a group's pictures. The group's list address serves as the tag, so
// drop_decoded_ahead on that list discards them.
void ResourceManager::decode_group_ahead(const std::string& group) {
    auto found = groups_.find(group);
    if (found == groups_.end())
        return;
    const ResList* tag = &found->second;
    for (const BaseRes* res : found->second) {
        if (res->program_made)
            continue;
        if (res->kind == KIND_IMAGE) {
            const auto* image = static_cast<const ImageRes*>(res);
            // Skips pictures already loaded, records without a path, and '!' paths, which name no
            // file.
            if (image->image.get_image() || res->path.empty() || res->path[0] == '!')
                continue;
            // The record's alpha colour goes with the main picture; the alpha image and alpha grid
            // files are queued under the same tag.
            ImageLib::decode_ahead(load_path(res), true, image->alpha_color, tag);
            if (!image->alpha_image.empty())
                ImageLib::decode_ahead(image->alpha_image, true, tag);
            if (!image->alpha_grid.empty())
                ImageLib::decode_ahead(image->alpha_grid, true, tag);
        } else if (res->kind == KIND_FONT) {
            const auto* font = static_cast<const FontRes*>(res);
            // Only image fonts that are still unloaded and have an image file are decoded ahead.
            if (!font->font && !font->image_path.empty())
                ImageLib::decode_ahead(font->image_path, true, tag);
        }
    }
}

void ResourceManager::start_loading_group(const std::string& group) {
    clear_error();
    current_group_ = group;
    // groups_[group] creates an empty list for an unknown name, so loading an unknown group finds
    // nothing and load_group reports success. The pointer stays valid because map nodes do not
    // move.
    current_list_ = &groups_[group];
    load_position_ = current_list_->begin();
    decode_group_ahead(group);
}

bool ResourceManager::load_next_resource() {
    if (current_list_ && (had_error_ || load_position_ == current_list_->end()))
        ImageLib::drop_decoded_ahead(current_list_);
    if (!current_list_ || had_error_)
        return false;
    while (load_position_ != current_list_->end()) {
        // The position advances before loading, so a resource that fails is not retried by the
        // next call.
        BaseRes* res = *load_position_++;
        if (res->program_made)
            continue;
        switch (res->kind) {
        case KIND_IMAGE: {
            auto* image = static_cast<ImageRes*>(res);
            if (!image->image.get_image())
                return load_image_resource(image);
            break;
        }
        case KIND_SOUND: {
            auto* sound = static_cast<SoundRes*>(res);
            // A sound_id of -1 marks a sound record as not yet loaded.
            if (sound->sound_id == -1)
                return load_sound_resource(sound);
            break;
        }
        case KIND_FONT: {
            auto* font = static_cast<FontRes*>(res);
            if (!font->font)
                return load_font_resource(font);
            break;
        }
        default:
            break;
        }
    }
    ImageLib::drop_decoded_ahead(current_list_);
    return false;
}

bool ResourceManager::load_group(const std::string& group) {
    clear_error();
    start_loading_group(group);
    // Drives load_next_resource until it returns false; the group counts as loaded only if no
    // error was recorded along the way.
    while (load_next_resource()) {
    }
    if (had_error_)
        return false;
    loaded_groups_.insert(group);
    return true;
}

// ---------------------------------------------------------------- images

bool ResourceManager::merge_alpha_image(ImageRes* res, MemoryImage* image) {
    ImageLib::ImagePtr alpha = ImageLib::ImageByName(res->alpha_image, true);
    if (!alpha)
        return fail_file(format_text("Failed to load image: %s", res->alpha_image.c_str()),
                         describe_picture_file(res->alpha_image));
    if (alpha->width != image->get_width() || alpha->height != image->get_height())
        return fail(format_text("AlphaImage size mismatch between %s and %s", res->path.c_str(),
                                res->alpha_image.c_str()));
    uint32_t* bits = image->get_bits();
    if (!bits)
        return fail(format_text("Failed to load image: %s", res->path.c_str()));
    // Widened to size_t before multiplying so large pictures do not overflow int.
    const size_t count = size_t(alpha->width) * size_t(alpha->height);
    for (size_t i = 0; i < count; ++i)
        bits[i] = (bits[i] & 0x00FFFFFF) | ((alpha->pixels[i] & 0xFF) << 24);
    image->bits_changed();
    return true;
}

// Applies one cel-sized alpha picture to every cel of the grid. The manifest parser clamps rows
// and cols to at least 1, so the divisions are safe. Integer division leaves any remainder columns
// or rows untouched.
bool ResourceManager::merge_alpha_grid(ImageRes* res, MemoryImage* image) {
    ImageLib::ImagePtr grid = ImageLib::ImageByName(res->alpha_grid, true);
    if (!grid)
        return fail_file(format_text("Failed to load image: %s", res->alpha_grid.c_str()),
                         describe_picture_file(res->alpha_grid));
    const int32_t cel_width = image->get_width() / res->cols;
    const int32_t cel_height = image->get_height() / res->rows;
    if (grid->width != cel_width || grid->height != cel_height)
        return fail(format_text("GridAlphaImage size mismatch between %s and %s",
                                res->path.c_str(), res->alpha_grid.c_str()));
    uint32_t* bits = image->get_bits();
    if (!bits)
        return fail(format_text("Failed to load image: %s", res->path.c_str()));
    const int32_t width = image->get_width();
    for (int32_t row = 0; row < res->rows; ++row) {
        for (int32_t col = 0; col < res->cols; ++col) {
            for (int32_t y = 0; y < cel_height; ++y) {
                // Example: a 256x128 image with cols 4 and rows 2 has 64x64 cels. Line y of cel
                // (row 1, col 2) starts at offset (64+y)*256+128.
                uint32_t* line = bits + size_t(row * cel_height + y) * size_t(width) +
                                 size_t(col * cel_width);
                for (int32_t x = 0; x < cel_width; ++x)
                    line[x] = (line[x] & 0x00FFFFFF) | ((grid->at(x, y) & 0xFF) << 24);
            }
        }
    }
    image->bits_changed();
    return true;
}

bool ResourceManager::load_image_resource(ImageRes* res) {
    // A picture that is only an alpha image loads too, in the record's
    // alpha colour (white by default) under that alpha.
    bool is_new = false;
    SharedImageHandle handle;
    if (host_) {
        // The alpha colour is set only around this request and then restored to white. It matters
        // only when the request creates the image and reads the file.
        ImageLib::set_alpha_color(res->alpha_color);
        handle = host_->get_shared_image(res->path, res->variant, is_new);
        ImageLib::set_alpha_color(0xFFFFFF);
    }
    // Null when the file could not be loaded, or when the shared image is not a memory image.
    auto* image = dynamic_cast<MemoryImage*>(handle.get_image());
    if (!image)
        return fail_file(format_text("Failed to load image: %s", res->path.c_str()), describe_picture_file(res->path));

    // Alpha is merged only by the request that created the picture. A second record naming the
    // same path and variant gets the first one's pixels as they are.
    if (is_new) {
        if (!res->alpha_image.empty() && !merge_alpha_image(res, image))
            return false;
        if (!res->alpha_grid.empty() && !merge_alpha_grid(res, image))
            return false;
    }

    image->commit_bits();
    res->image = handle;
    // The record decides, also for a picture that another record loaded
    // first with another choice.
    image->set_purge_requested(res->no_bits);
    auto* surface_image = dynamic_cast<DDImage*>(image);
    // A surface image without alpha is moved onto its surface and marked for purging, even when
    // no_bits was false.
    if (res->dd_surface) {
        image->commit_bits();
        if (!image->has_alpha()) {
            // Kept on its surface only: the pixels go when it is purged.
            if (surface_image)
                surface_image->generate_surface();
            image->set_purge_requested(true);
        }
    }
    if (res->palettize) {
        // When a surface exists, only the keep-palettized flag is set; otherwise the pixels are
        // palettized now.
        if (surface_image && surface_image->has_surface())
            image->set_keep_palettized(true);
        else
            image->palettize();
    }
    // Hints are ORed onto the image's existing ones, so they accumulate across records that share
    // the picture.
    image->set_texture_hints(image->get_texture_hints() | texture_hints_of(*res));
    if (res->animation.anim_type != 0)
        image->set_cel_animation(new CelAnimation(res->animation));
    image->set_cel_layout(res->rows, res->cols);
    // Purging comes last, after palettizing, hints and cel layout have been applied to the pixels.
    if (image->is_purge_requested())
        image->purge_bits();
    on_resource_loaded(res);
    return true;
}

// ---------------------------------------------------------------- sounds

bool ResourceManager::load_sound_resource(SoundRes* res) {
    SoundManager* sounds = host_ ? host_->get_sound_manager() : nullptr;
    // With no host or no sound manager the id is -1 and the load fails as if ids ran out; sounds
    // is used only once an id of 0 or more proves it non-null.
    const int id = sounds ? sounds->get_free_sound_id() : -1;
    if (id < 0)
        return fail("Out of free sound ids");
    if (!sounds->load_sound(id, res->path))
        return fail_file(format_text("Failed to load sound: %s", res->path.c_str()),
                         "the sound " + res->path + " (.wav, .ogg or .au) is missing or cannot be read");
    // A volume that failed to parse stays -1.0 and is not applied.
    if (res->volume >= 0.0)
        sounds->set_base_volume(id, res->volume);
    if (res->pan != 0)
        sounds->set_base_pan(id, res->pan);
    res->sound_id = id;
    on_resource_loaded(res);
    return true;
}

// ---------------------------------------------------------------- fonts

bool ResourceManager::load_font_resource(FontRes* res) {
    static const std::string sys_prefix = "!sys:";
    static const std::string ref_prefix = "!ref:";
    std::unique_ptr<Font> font;
    if (res->sys_font) {
        // Bold is dropped on Windows 9x.
        const bool bold = res->bold && !is_windows_9x();
        // The face name is the path after "!sys:".
        font = std::make_unique<SysFont>(res->path.substr(sys_prefix.size()), res->size, bold,
                                         res->italic, res->underline);
    } else if (!res->image_path.empty()) {
        DDImage* image = host_ ? host_->load_image_file(res->image_path, true) : nullptr;
        if (!image)
            return fail_file(format_text("Failed to load image: %s", res->image_path.c_str()),
                             describe_picture_file(res->image_path));
        // The record owns the loaded picture, and the image font is built from the record's handle
        // to it.
        res->image.reset(image);
        font = std::make_unique<ImageFont>(host_, res->image, res->path);
    } else if (res->path.rfind(ref_prefix, 0) != 0) {
        font = std::make_unique<ImageFont>(host_, res->path);
    } else {
        const std::string target = res->path.substr(ref_prefix.size());
        // find_font returns a font only once its record has loaded, so the referenced font must
        // come earlier in load order or belong to a group already loaded.
        Font* other = find_font(target);
        if (!other)
            return fail("Ref font not found: " + target);
        font.reset(other->duplicate());
    }

    if (auto* image_font = dynamic_cast<ImageFont*>(font.get())) {
        const auto& data = image_font->get_font_data();
        // Only image fonts are checked; on failure the font picture is released before the error
        // is recorded.
        if (!data || !data->is_loaded()) {
            res->image.reset();
            // A script that was read reported its own error (shown to the
            // player through the font error display).
            const bool script_error = data && !data->messages().empty();
            return fail_file(format_text("Failed to load font: %s", res->path.c_str()),
                             "the font " + res->path +
                                 (script_error ? " has an error" : " is missing or cannot be read"));
        }
        if (!res->tags.empty()) {
            // The tag text is split in a string of its own: no length limit.
            const char* separators = ", \r\n\t";
            // Splits on commas and whitespace, skipping empty pieces. For example, "a, b\tc" adds
            // "a", "b" and "c". When the last piece runs to the end, end is npos and the next
            // search returns npos, ending the loop.
            size_t start = res->tags.find_first_not_of(separators);
            while (start != std::string::npos) {
                const size_t end = res->tags.find_first_of(separators, start);
                image_font->add_tag(res->tags.substr(start, end - start));
                start = res->tags.find_first_not_of(separators, end);
            }
            image_font->ensure_prepared();
        }
    }
    // Ownership passes to the record, whose destructor and delete_loaded free the font.
    res->font = font.release();
    on_resource_loaded(res);
    return true;
}

}  // namespace Lark
