// The data of a bitmap font, read from a font descriptor script (or built
// from one picture strip and a small metrics file): named layers, each with
// an image, a table of per-character records (image rectangle, offset,
// advance, kerning, drawing order), colours, a draw mode and metrics; a
// 256-entry character map; a default point size; and named values.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/color.h"
#include "framework/graphics/memory_image.h"
#include "framework/script/desc_parser.h"

namespace Lark {

class FontData;
class ResourceHost;

struct CharData {
    IntRect image_rect;             // the glyph's place in the layer image
    int32_t offset_x = 0;           // where the glyph is drawn relative to the pen
    int32_t offset_y = 0;
    std::map<uint16_t, int8_t> kerning;  // following character -> adjustment
    int32_t width = 0;              // the advance
    int32_t order = 0;              // drawing order within the layer
};

using CharBlock = std::array<CharData, 256>;

class FontLayer {
public:
    explicit FontLayer(FontData* owner) : owner(owner) {}
    // A deep copy of the character blocks; the image is shared.
    FontLayer(const FontLayer& other);
    FontLayer& operator=(const FontLayer&) = delete;
    virtual ~FontLayer() = default;

    // The record of character c; null when its block was never written.
    const CharData* find_char(uint16_t c) const;
    // The record of c, making its block when needed.
    CharData& char_data(uint16_t c);
    bool has_block(int block) const { return blocks[size_t(block)] != nullptr; }

    FontData* owner;
    std::vector<std::u16string> required_tags;
    std::vector<std::u16string> excluded_tags;
    std::array<std::unique_ptr<CharBlock>, 256> blocks;
    Color color_mult{255, 255, 255, 255};
    Color color_add{0, 0, 0, 0};
    // The layer's picture: for a script's layer the application's shared
    // image of its file (the pointer holds the shared image's handle), for
    // the picture-strip form the strip given.
    std::shared_ptr<MemoryImage> image;
    int32_t draw_mode = -1;  // -1: the drawing context's mode
    int32_t offset_x = 0;
    int32_t offset_y = 0;
    int32_t spacing = 0;
    int32_t min_point_size = -1;  // -1: no bound
    int32_t max_point_size = -1;
    int32_t point_size = 0;       // 0: drawn at the font's scale only
    int32_t ascent = 0;
    int32_t ascent_padding = 0;
    int32_t default_height = 0;
    int32_t line_spacing_offset = 0;
    int32_t base_order = 0;
};

class FontData : public DescParserW {
public:
    FontData();
    ~FontData() override;

    // Runs the descriptor script at path (read through the framework's file
    // source) for the application, whose shared images the layers' pictures
    // are (a null application loads none: "Failed to Load Image"). False at
    // once when already loaded; otherwise true, and the loaded flag tells
    // whether the script succeeded.
    bool load(ResourceHost* application, const std::string& path);
    // The picture-strip form: one layer over `image`, glyphs side by side in
    // the order of the metrics file ("space-width ascent" then character and
    // width records). False when already loaded or the file cannot be read.
    bool load_from_image(ResourceHost* application, std::shared_ptr<MemoryImage> image,
                         const std::string& metrics_path);

    bool handle_command(ListDataElement& command) override;
    // Reports an error: the log, the messages list and the error display.
    bool set_error(const std::u16string& text) override;
    // The layer an argument names; "Undefined Layer" when there is none,
    // false without a message for a list.
    bool find_layer(const DataElement& argument, FontLayer*& layer);

    bool is_loaded() const { return loaded_; }
    // The application the font was loaded for (null when none).
    ResourceHost* application() const { return application_; }
    int32_t get_default_point_size() const { return default_point_size_; }
    const std::array<uint8_t, 256>& char_map() const { return char_map_; }
    const std::vector<std::unique_ptr<FontLayer>>& layers() const { return layers_; }
    FontLayer* layer_named(const std::u16string& name) const;
    const std::string& source_path() const { return source_path_; }
    // Every error message reported so far, in order.
    const std::vector<std::string>& messages() const { return messages_; }

    // Most character blocks (of 256 records) all layers together may hold;
    // a script that needs more fails with "Too Many Characters".
    static constexpr int kMaxCharBlocks = 1024;

    // Where error messages are shown besides the log (the application's
    // error display); none by default.
    static void set_error_display(std::function<void(const std::string&)> display);

private:
    bool run_command(int index, ListDataElement& command);
    bool type_error();
    bool read_int(const DataElement& e, int32_t& out);
    bool read_name(const DataElement& e, std::u16string& out);
    bool set_layer_image(FontLayer& layer, const std::u16string& file);
    // Whether c's record may be written: its block exists, or one more block
    // fits the budget (and is counted).
    bool can_write(const FontLayer& layer, uint16_t c);

    bool loaded_ = false;
    ResourceHost* application_ = nullptr;
    int32_t default_point_size_ = 0;
    int block_count_ = 0;
    std::array<uint8_t, 256> char_map_{};
    std::map<std::string, std::shared_ptr<MemoryImage>> image_cache_;
    std::vector<std::unique_ptr<FontLayer>> layers_;
    std::map<std::u16string, FontLayer*> layer_map_;
    std::string source_path_;
    std::string error_prefix_;
    std::vector<std::string> messages_;
};

}  // namespace Lark
