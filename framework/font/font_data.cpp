/*
 * Loads a bitmap font's data in one of two ways: by running a descriptor script, whose commands
 * the parser hands to handle_command, or by building one layer from a picture strip and a metrics
 * text. handle_command matches the upper-cased command word against the command table, checks the
 * argument count and dispatches to run_command. run_command converts the arguments and writes
 * layers, the character map, named values or the default point size. Every failure goes through
 * set_error, which logs, records and shows a message with the current line and command. Character
 * records live in 256-record blocks made on demand, and block_count_ caps the blocks that all
 * layers hold together.
 */
#include "framework/font/font_data.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

#include "framework/resource/resource_host.h"
#include "tovre/paths.h"
#include "tovre/text/text_utils.h"
#include "framework/util/read_source.h"
#include "platform/system.h"
#include "tovre/log.h"
#include "tovre/math/float_to_int.h"
#include "platform/fs.h"

namespace Lark {
namespace {

tovre::LogChannel font_log("Lark.Font", tovre::log_error);

// The byte limit handed to read_all when load_from_image reads a metrics file.
constexpr size_t kMaxMetricsBytes = 1u << 20;
// cut applies this to the error text and to the command text separately, so one whole message can
// be longer.
constexpr size_t kMaxMessageBytes = 255;  // each converted text fits 256 bytes

// A function-local static, so it is built on first use; it guards only the display function, which
// set_error_display writes and set_error copies.
std::mutex& display_lock() {
    static std::mutex lock;
    return lock;
}
// The function set by set_error_display; while it is empty, set_error reports only to the log and
// the messages list.
std::function<void(const std::string&)>& error_display() {
    static std::function<void(const std::string&)> display;
    return display;
}

// Wide script text as 8-bit text; characters beyond one byte become '?'.
std::string narrow(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) out.push_back(c > 0xFF ? '?' : static_cast<char>(c));
    return out;
}

// Takes the text by value: a 300-byte text comes back as its first 255 bytes, and a shorter text
// comes back unchanged.
std::string cut(std::string text) {
    if (text.size() > kMaxMessageBytes) text.resize(kMaxMessageBytes);
    return text;
}

// These are unchecked downcasts, so callers test is_list first; that flag alone tells which kind
// the element is.
const SingleDataElementW& single(const DataElement& e) { return static_cast<const SingleDataElementW&>(e); }
const ListDataElement& list_of(const DataElement& e) { return static_cast<const ListDataElement&>(e); }

// A list of exactly n integers.
bool int_tuple(const DataElement& e, size_t n, int32_t* out) {
    // On false, out may already hold the items before the failing one; callers either discard it
    // or call again only after the same check has passed.
    if (!e.is_list) return false;
    const auto& items = list_of(e).elements;
    if (items.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (items[i]->is_list) return false;
        int v = 0;
        if (!parse_int_wide(single(*items[i]).value, &v)) return false;
        out[i] = v;
    }
    return true;
}

// The decimal text of v as a wide string, so built list items look like ones parsed from script
// text.
std::u16string wide_number(int64_t v) { return to_wide(std::to_string(v)); }

// The command words, in the order they are compared.
enum Command {
    // The enumerators index kCommands, so both must keep the same order; every command from
    // kLayerRequireTags on takes a layer name as its first argument, which run_command relies on.
    kDefine, kCreateHorzSpanRectList, kSetDefaultPointSize, kSetCharMap, kCreateLayer, kCreateLayerFrom,
    kLayerRequireTags, kLayerExcludeTags, kLayerPointRange, kLayerSetPointSize, kLayerSetImage,
    kLayerSetDrawMode, kLayerSetColorMult, kLayerSetColorAdd, kLayerSetAscent, kLayerSetAscentPadding,
    kLayerSetLineSpacingOffset, kLayerSetOffset, kLayerSetCharWidths, kLayerSetSpacing, kLayerSetImageMap,
    kLayerSetCharOffsets, kLayerSetKerningPairs, kLayerSetBaseOrder, kLayerSetCharOrders, kCommandCount
};

// parameters counts the arguments after the command word, and handle_command rejects any other
// count.
struct CommandInfo {
    const char16_t* word;
    size_t parameters;
};

// The words are upper case because handle_command upper-cases the script's word before comparing,
// so "layerSetOffset" matches LAYERSETOFFSET.
const CommandInfo kCommands[kCommandCount] = {
    {u"DEFINE", 2}, {u"CREATEHORZSPANRECTLIST", 3}, {u"SETDEFAULTPOINTSIZE", 1}, {u"SETCHARMAP", 2},
    {u"CREATELAYER", 1}, {u"CREATELAYERFROM", 2}, {u"LAYERREQUIRETAGS", 2}, {u"LAYEREXCLUDETAGS", 2},
    {u"LAYERPOINTRANGE", 3}, {u"LAYERSETPOINTSIZE", 2}, {u"LAYERSETIMAGE", 2}, {u"LAYERSETDRAWMODE", 2},
    {u"LAYERSETCOLORMULT", 2}, {u"LAYERSETCOLORADD", 2}, {u"LAYERSETASCENT", 2}, {u"LAYERSETASCENTPADDING", 2},
    {u"LAYERSETLINESPACINGOFFSET", 2}, {u"LAYERSETOFFSET", 2}, {u"LAYERSETCHARWIDTHS", 3},
    {u"LAYERSETSPACING", 2}, {u"LAYERSETIMAGEMAP", 3}, {u"LAYERSETCHAROFFSETS", 3},
    {u"LAYERSETKERNINGPAIRS", 3}, {u"LAYERSETBASEORDER", 2}, {u"LAYERSETCHARORDERS", 3},
};

// The layer field of the commands that set one integer.
int32_t FontLayer::*layer_int_field(int index) {
    // Returns a pointer to member so that run_command serves these six commands with one read;
    // nullptr sends every other index on to the switch.
    switch (index) {
    case kLayerSetPointSize: return &FontLayer::point_size;
    case kLayerSetAscent: return &FontLayer::ascent;
    case kLayerSetAscentPadding: return &FontLayer::ascent_padding;
    case kLayerSetLineSpacingOffset: return &FontLayer::line_spacing_offset;
    case kLayerSetSpacing: return &FontLayer::spacing;
    case kLayerSetBaseOrder: return &FontLayer::base_order;
    default: return nullptr;
    }
}

// Reads a decimal integer after white space from the metrics text; false
// when no digit follows. Values beyond the int range are held at its ends.
bool read_metric(const std::vector<uint8_t>& text, size_t& pos, int32_t& out) {
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
    // A sign is consumed even when no digit follows it, so on that false return pos has already
    // moved past the sign.
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return false;
    int64_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Capping at 2^32 after each digit keeps long digit runs from overflowing int64, and the
        // clamp below still maps a capped value to the int range: "99999999999" stops at
        // 4294967296 and becomes INT32_MAX, and with a minus sign it becomes INT32_MIN.
        value = std::min<int64_t>(value * 10 + (text[pos++] - '0'), int64_t{1} << 32);
    }
    if (negative) value = -value;
    out = int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    return true;
}

}  // namespace

// ---- FontLayer ----

FontLayer::FontLayer(const FontLayer& other)
    : owner(other.owner), required_tags(other.required_tags), excluded_tags(other.excluded_tags),
      color_mult(other.color_mult), color_add(other.color_add), image(other.image), draw_mode(other.draw_mode),
      offset_x(other.offset_x), offset_y(other.offset_y), spacing(other.spacing),
      min_point_size(other.min_point_size), max_point_size(other.max_point_size), point_size(other.point_size),
      ascent(other.ascent), ascent_padding(other.ascent_padding), default_height(other.default_height),
      line_spacing_offset(other.line_spacing_offset), base_order(other.base_order) {
    // blocks starts all null; each block the source has is copied into a new block, so writes to
    // the copy never reach the source.
    for (size_t i = 0; i < blocks.size(); ++i)
        if (other.blocks[i]) blocks[i] = std::make_unique<CharBlock>(*other.blocks[i]);
}

const CharData* FontLayer::find_char(uint16_t c) const {
    // The high byte picks the block and the low byte the record: c = 0x0141 reads record 0x41 of
    // block 1. A record in an existing block is returned even if it was never set, and it then
    // holds the defaults.
    const CharBlock* block = blocks[c >> 8].get();
    return block ? &(*block)[c & 0xFF] : nullptr;
}

CharData& FontLayer::char_data(uint16_t c) {
    // The first write into a block makes all 256 default records; block_count_ changes only
    // through can_write, never here.
    auto& block = blocks[c >> 8];
    if (!block) block = std::make_unique<CharBlock>();
    return (*block)[c & 0xFF];
}

// ---- FontData ----

FontData::FontData() {
    // Starts as the identity map, so each byte maps to itself until SETCHARMAP or the letter-case
    // fallback in load_from_image changes it.
    for (size_t i = 0; i < char_map_.size(); ++i) char_map_[i] = uint8_t(i);
}

FontData::~FontData() = default;

void FontData::set_error_display(std::function<void(const std::string&)> display) {
    // The display is static and shared by every FontData; the lock lets it be replaced while
    // another thread's set_error reads it.
    std::lock_guard<std::mutex> hold(display_lock());
    error_display() = std::move(display);
}

bool FontData::load(ResourceHost* application, const std::string& path) {
    if (loaded_) return false;
    application_ = application;
    // source_path_ is set before the script runs because set_layer_image resolves image files
    // against its folder.
    source_path_ = path;
    error_prefix_ = "Font Descriptor Error in " + path + "\r\n";
    // Cleared so that an error before the first command carries no line and command suffix.
    command_.clear();
    // loaded_ becomes true only when the script succeeds, so after a failure the guard above lets
    // load run again.
    loaded_ = load_descriptor(path);
    // A file that cannot be read is no error of the script: it is only
    // logged (the caller tells what is missing).
    if (!loaded_ && messages_.empty())
        font_log.entry() << "The font descriptor " << platform::to_display_utf8(path) << " cannot be read"
                         << std::endl;
    return true;
}

bool FontData::set_error(const std::u16string& text) {
    // The parser's own set_error runs first. The message is then the prefix and the error text,
    // followed, while a command is running, by " on Line N:", two line breaks and that command's
    // text.
    DescParserW::set_error(text);
    std::string message = error_prefix_ + cut(narrow(text));
    if (!command_.empty())
        message += " on Line " + std::to_string(current_line_) + ":\r\n\r\n" + cut(narrow(command_));
    messages_.push_back(message);
    font_log.entry() << platform::to_display_utf8(message) << std::endl;
    // The display is copied under the lock and called after the lock is released, so a display
    // that calls set_error_display cannot deadlock, and a slow display does not block other
    // threads.
    std::function<void(const std::string&)> display;
    {
        std::lock_guard<std::mutex> hold(display_lock());
        display = error_display();
    }
    if (display) display(message);
    // Always false, so a command can fail with return set_error(...).
    return false;
}

FontLayer* FontData::layer_named(const std::u16string& name) const {
    // Names are stored upper-cased by read_name, so lookups ignore case.
    const auto it = layer_map_.find(to_upper_wide(name));
    return it == layer_map_.end() ? nullptr : it->second;
}

bool FontData::find_layer(const DataElement& argument, FontLayer*& layer) {
    // Reset first, so a failed lookup never leaves a stale layer behind.
    layer = nullptr;
    if (argument.is_list) return false;
    layer = layer_named(single(argument).value);
    if (!layer) return set_error(u"Undefined Layer");
    return true;
}

bool FontData::can_write(const FontLayer& layer, uint16_t c) {
    // Permission is counted before the block exists, and char_data makes the block later. With
    // 1024 blocks counted, a character in a new block is refused, while a character in an existing
    // block is still allowed.
    if (layer.has_block(c >> 8)) return true;
    if (block_count_ >= kMaxCharBlocks) return false;
    ++block_count_;
    return true;
}

bool FontData::type_error() { return set_error(u"Invalid Paramater Type"); }

bool FontData::read_int(const DataElement& e, int32_t& out) {
    int v = 0;
    // Rejects lists and any text that parse_int_wide cannot read, and leaves out unchanged in that
    // case.
    if (e.is_list || !parse_int_wide(single(e).value, &v)) return false;
    out = v;
    return true;
}

bool FontData::read_name(const DataElement& e, std::u16string& out) {
    if (e.is_list) return false;
    // Upper-casing here makes every name given through read_name compare without regard to case.
    out = to_upper_wide(single(e).value);
    return true;
}

bool FontData::handle_command(ListDataElement& command) {
    // elements[0] must exist and be a single element, because it is cast without a check.
    const std::u16string word = to_upper_wide(single(*command.elements[0]).value);
    for (int i = 0; i < kCommandCount; ++i) {
        if (word != kCommands[i].word) continue;
        // The size includes the word, hence the minus one: LAYERSETOFFSET takes 2 arguments, so a
        // command of 3 elements passes.
        if (command.elements.size() - 1 != kCommands[i].parameters)
            return set_error(u"Invalid Number of Parameters");
        return run_command(i, command);
    }
    return set_error(u"Unknown Command");
}

bool FontData::set_layer_image(FontLayer& layer, const std::u16string& file) {
    // An image file is resolved against the script's folder; when there is no folder, the name is
    // used as given.
    const std::string folder = remove_trailing_separator(get_directory(source_path_, false));
    const std::string name = narrow(file);
    const std::string path = folder.empty() ? name : resolve_path(name, folder);
    // The cache keys are resolved paths, so layers that name the same file share one image and
    // make only one request.
    const auto cached = image_cache_.find(path);
    if (cached != image_cache_.end()) {
        layer.image = cached->second;
        return true;
    }
    // The application's shared image of the file (its alpha image merged as
    // for any picture), palettized by the request that loaded it.
    bool is_new = false;
    SharedImageHandle handle;
    if (application_) handle = application_->get_shared_image(path, std::string(), is_new);
    auto* picture = dynamic_cast<MemoryImage*>(handle.get_image());
    if (!picture || picture->get_width() <= 0 || picture->get_height() <= 0)
        return set_error(u"Failed to Load Image");
    if (is_new) picture->palettize();
    // The layer's pointer keeps the handle, so the shared image lives while a
    // layer (or a copy of one) draws from it.
    std::shared_ptr<MemoryImage> image(std::make_shared<SharedImageHandle>(handle), picture);
    layer.image = image;
    image_cache_[path] = image;
    return true;
}

bool FontData::run_command(int index, ListDataElement& command) {
    auto& args = command.elements;
    // handle_command has already checked the count, so args[1] up to the command's last argument
    // exist.
    const DataElement& a1 = *args[1];

    // Commands that name a layer first.
    FontLayer* layer = nullptr;
    // Relies on the enum order; past this check layer is non-null for every layer command below.
    if (index >= kLayerRequireTags) {
        if (!find_layer(a1, layer)) return type_error();
    }

    // Paired lists: characters and their values. Bad pairs (a text of
    // another length than one character, a value of the wrong shape) are
    // remembered and reported when the command ends; the good ones apply.
    // Lists of different lengths apply nothing: a bad item among them is
    // still the error reported, else the mismatch. apply returns false to
    // end the command (its error reported).
    const auto char_pairs = [&](const DataElement& values_arg, bool nested,
                                const std::function<bool(const DataElement&)>& valid,
                                const std::function<bool(uint16_t, const DataElement&)>& apply) -> bool {
        // args[2] holds the characters in every caller, and values_arg is always args[3].
        std::vector<std::u16string> chars;
        if (!data_to_string_list(*args[2], chars)) return type_error();
        ListDataElement values;
        if (!data_to_list(values_arg, values)) return type_error();
        // In a flat value list, any nested value fails the whole command before anything is
        // applied.
        if (!nested)
            for (const auto& v : values.elements)
                if (v->is_list) return type_error();
        if (chars.size() != values.elements.size()) {
            for (const auto& c : chars)
                if (c.size() != 1) return type_error();
            for (const auto& v : values.elements)
                if (!valid(*v)) return type_error();
            return set_error(u"List Size Mismatch");
        }
        bool bad = false;
        for (size_t i = 0; i < chars.size(); ++i) {
            if (chars[i].size() != 1 || !valid(*values.elements[i])) {
                bad = true;
                continue;
            }
            // The budget is checked one character at a time, so characters written before a
            // refusal stay written.
            if (!can_write(*layer, chars[i][0])) return set_error(u"Too Many Characters");
            if (!apply(chars[i][0], *values.elements[i])) return false;
        }
        return bad ? type_error() : true;
    };
    // The validator for widths and orders; the value read is thrown away.
    const auto is_int = [&](const DataElement& value) {
        int32_t v = 0;
        return read_int(value, v);
    };

    // Six single-integer commands end here: "LAYERSETASCENT L 12" writes 12 to layer L's ascent,
    // and a non-integer leaves the field as it was.
    if (int32_t FontLayer::*field = layer_int_field(index))
        return read_int(*args[2], layer->*field) ? true : type_error();

    switch (index) {
    case kDefine: {
        std::u16string name;
        if (!read_name(a1, name) || name.empty() || is_immediate(name)) return type_error();
        defines_.erase(name);
        const DataElement& value = *args[2];
        // A list is stored with the named values inside it resolved by dereference_list. A single
        // value that names a define copies that define's value, and any other single value is
        // stored as written.
        if (value.is_list) {
            auto list = std::make_unique<ListDataElement>();
            if (!dereference_list(list_of(value), *list)) return type_error();
            add_define(name, std::move(list));
        } else if (DataElement* other = find_define(single(value).value)) {
            add_define(name, other->clone());
        } else {
            add_define(name, value.clone());
        }
        return true;
    }
    case kCreateHorzSpanRectList: {
        std::u16string name;
        if (!read_name(a1, name) || name.empty() || is_immediate(name)) return type_error();
        std::vector<int32_t> rect, widths;
        if (!data_to_int_list(*args[2], rect) || rect.size() != 4) return type_error();
        if (!data_to_int_list(*args[3], widths)) return type_error();
        auto list = std::make_unique<ListDataElement>();
        // One rectangle per width is laid left to right in a single row: rect (10 20 0 16) with
        // widths (5 7) gives (10 20 5 16) and then (15 20 7 16).
        int64_t x = rect[0];
        for (int32_t w : widths) {
            auto item = std::make_unique<ListDataElement>();
            for (int64_t v : {x, int64_t(rect[1]), int64_t(w), int64_t(rect[3])})
                item->elements.push_back(std::make_unique<SingleDataElementW>(wide_number(int32_t(v))));
            list->elements.push_back(std::move(item));
            x = int32_t(x + w);  // kept to the int range as written with "%d"
        }
        add_define(name, std::move(list));
        return true;
    }
    case kSetDefaultPointSize:
        return read_int(a1, default_point_size_) ? true : type_error();
    case kSetCharMap: {
        std::vector<std::u16string> from, to;
        if (!data_to_string_list(a1, from) || !data_to_string_list(*args[2], to)) return type_error();
        bool bad = false;
        // A text that is not exactly one character marks the command bad, but it does not stop the
        // good pairs from applying.
        for (const auto* list : {&from, &to})
            for (const auto& text : *list) bad = bad || text.size() != 1;
        // With unequal lengths nothing applies, and a bad text is reported in place of the size
        // mismatch.
        if (from.size() != to.size()) return bad ? type_error() : set_error(u"List Size Mismatch");
        for (size_t i = 0; i < from.size(); ++i)
            if (from[i].size() == 1 && to[i].size() == 1) char_map_[from[i][0] & 0xFF] = uint8_t(to[i][0] & 0xFF);
        return bad ? type_error() : true;
    }
    case kCreateLayer:
    case kCreateLayerFrom: {
        std::u16string name;
        if (!read_name(a1, name)) return type_error();
        std::unique_ptr<FontLayer> made;
        if (index == kCreateLayer) {
            made = std::make_unique<FontLayer>(this);
        } else {
            FontLayer* source = nullptr;
            if (!find_layer(*args[2], source)) return type_error();
            // A copy duplicates every block of its source, so the source's block count is charged
            // to the budget before copying; a copy that would exceed it is not made.
            const auto blocks = std::count_if(source->blocks.begin(), source->blocks.end(),
                                              [](const auto& b) { return b != nullptr; });
            if (block_count_ + blocks > kMaxCharBlocks) return set_error(u"Too Many Characters");
            block_count_ += int(blocks);
            made = std::make_unique<FontLayer>(*source);
        }
        layers_.push_back(std::move(made));
        // name is already upper-cased, so "body" and "BODY" clash.
        if (layer_map_.count(name)) {
            set_error(u"Layer Already Exists");
            return true;  // the new layer stays in the list without a name
        }
        layer_map_[name] = layers_.back().get();
        return true;
    }
    case kLayerRequireTags:
    case kLayerExcludeTags: {
        std::vector<std::u16string> tags;
        if (!data_to_string_list(*args[2], tags)) return type_error();
        auto& target = index == kLayerRequireTags ? layer->required_tags : layer->excluded_tags;
        // Tags are appended, so repeated commands add to the list, and each tag is stored
        // upper-cased.
        for (const auto& t : tags) target.push_back(to_upper_wide(t));
        return true;
    }
    case kLayerPointRange: {
        int32_t lo = 0, hi = 0;
        if (!read_int(*args[2], lo) || !read_int(*args[3], hi)) return type_error();
        // Both bounds are stored as given; this command enforces no order between them.
        layer->min_point_size = lo;
        layer->max_point_size = hi;
        return true;
    }
    case kLayerSetImage: {
        std::u16string file;
        if (!data_to_string(*args[2], file)) return type_error();
        return set_layer_image(*layer, file);
    }
    case kLayerSetDrawMode: {
        int32_t mode = 0;
        // A script may set only 0 or 1, so it cannot set -1, the context's mode, again once a mode
        // is set.
        if (!read_int(*args[2], mode) || (mode != 0 && mode != 1)) return type_error();
        layer->draw_mode = mode;
        return true;
    }
    case kLayerSetColorMult:
    case kLayerSetColorAdd: {
        std::vector<double> v;
        if (!data_to_double_list(*args[2], v) || v.size() != 4) return type_error();
        int32_t c[4];
        for (int i = 0; i < 4; ++i) {
            // Beyond the int range there is no colour to store.
            const std::optional<int32_t> scaled = tovre::math::checked_int<int32_t>(v[size_t(i)] * 255.0);
            if (!scaled) return type_error();
            c[i] = *scaled;
        }
        (index == kLayerSetColorMult ? layer->color_mult : layer->color_add) = Color(c[0], c[1], c[2], c[3]);
        return true;
    }
    case kLayerSetOffset: {
        std::vector<int32_t> v;
        if (!data_to_int_list(*args[2], v) || v.size() != 2) return type_error();
        layer->offset_x = v[0];
        layer->offset_y = v[1];
        return true;
    }
    case kLayerSetCharWidths:
    case kLayerSetCharOrders:
        return char_pairs(*args[3], false, is_int, [&](uint16_t c, const DataElement& value) {
            int32_t v = 0;
            // is_int has already accepted this value, so this read succeeds.
            read_int(value, v);
            (index == kLayerSetCharWidths ? layer->char_data(c).width : layer->char_data(c).order) = v;
            return true;
        });
    case kLayerSetCharOffsets: {
        // Each value must be an (x y) list, which is why char_pairs is called with nested lists
        // allowed.
        const auto is_offset = [](const DataElement& value) {
            int32_t v[2];
            return int_tuple(value, 2, v);
        };
        return char_pairs(*args[3], true, is_offset, [&](uint16_t c, const DataElement& value) {
            int32_t v[2] = {0, 0};
            int_tuple(value, 2, v);
            CharData& record = layer->char_data(c);
            record.offset_x = v[0];
            record.offset_y = v[1];
            return true;
        });
    }
    case kLayerSetImageMap: {
        // The image comes first because each rectangle is checked against its size.
        if (!layer->image) return set_error(u"Layer image not set");
        const int64_t image_w = layer->image->get_width(), image_h = layer->image->get_height();
        const auto is_rect = [](const DataElement& value) {
            int32_t r[4];
            return int_tuple(value, 4, r);
        };
        const bool ok = char_pairs(*args[3], true, is_rect, [&](uint16_t c, const DataElement& value) {
            int32_t r[4];
            int_tuple(value, 4, r);
            // The sums are computed in 64 bits so they cannot overflow. On a 100-pixel-wide image,
            // x 90 with width 10 fits and width 11 fails; that failure ends the command, and the
            // characters set before it stay set.
            if (r[0] < 0 || r[1] < 0 || int64_t(r[0]) + r[2] > image_w || int64_t(r[1]) + r[3] > image_h)
                return set_error(u"Image rectangle out of bounds");
            layer->char_data(c).image_rect = IntRect(r[0], r[1], r[2], r[3]);
            return true;
        });
        if (!ok) return false;
        // default_height is the greatest image height plus y offset over every record of every
        // block, counting default records and those set by earlier commands; because tallest
        // starts at 0, it is never negative.
        int64_t tallest = 0;
        for (const auto& block : layer->blocks)
            if (block)
                for (const CharData& record : *block)
                    tallest = std::max(tallest, int64_t(record.image_rect.height) + record.offset_y);
        layer->default_height = int32_t(std::min<int64_t>(tallest, INT32_MAX));
        return true;
    }
    case kLayerSetKerningPairs: {
        std::vector<std::u16string> pairs;
        std::vector<int32_t> values;
        // The values are converted as integers up front, so a bad value fails the whole command
        // before any pair applies.
        if (!data_to_string_list(*args[2], pairs) || !data_to_int_list(*args[3], values)) return type_error();
        if (pairs.size() != values.size()) {
            for (const auto& pair : pairs)
                if (pair.size() != 2) return type_error();
            return set_error(u"List Size Mismatch");
        }
        bool bad = false;
        for (size_t i = 0; i < pairs.size(); ++i) {
            if (pairs[i].size() != 2) {
                bad = true;
                continue;
            }
            // A first character without a record block ends the command
            // here, successfully (a bad pair before it is not reported).
            if (!layer->has_block(pairs[i][0] >> 8)) return true;
            // Kerning lives in the first character's record, keyed by the second character, and
            // only the low byte is kept as a signed value: 300 gives 44 and 255 gives -1. The
            // block already exists, so the budget is not touched.
            layer->char_data(pairs[i][0]).kerning[pairs[i][1]] = int8_t(uint8_t(values[i] & 0xFF));
        }
        return bad ? type_error() : true;
    }
    default:
        // Reached only for an index that no case above handles.
        return set_error(u"Unknown Command");
    }
}

bool FontData::load_from_image(ResourceHost* application, std::shared_ptr<MemoryImage> image,
                               const std::string& metrics_path) {
    if (loaded_) return false;
    application_ = application;
    auto layer = std::make_unique<FontLayer>(this);
    // A null image gives a layer of height 0.
    const int32_t image_h = image ? image->get_height() : 0;
    layer->image = std::move(image);
    layer->default_height = image_h;
    layer->ascent = image_h;
    FontLayer& l = *layer;
    layers_.push_back(std::move(layer));
    // The single layer is registered under the empty name.
    layer_map_[u""] = &l;

    std::unique_ptr<ReadStream> stream = file_source().open(metrics_path);
    std::vector<uint8_t> text;
    if (!stream || !read_all(*stream, text, kMaxMetricsBytes)) {
        font_log.entry() << "Cannot read the font metrics file "
                         << platform::to_display_utf8(platform::fs::normalize_separators(metrics_path))
                         << std::endl;
        return false;
    }
    // Set only once the metrics file has been read.
    source_path_ = metrics_path;
    size_t pos = 0;
    int32_t space = 0, ascent = 0;
    // The text holds the space width and the ascent, then records of one raw character byte
    // followed by its width. The byte right after the ascent's digits is the first character, so
    // "4 12A 7B 6" gives a space width of 4, an ascent of 12, A at x 0 with width 7 and B at x 7
    // with width 6.
    if (read_metric(text, pos, space)) {
        can_write(l, u' ');  // every record of this form lies in block 0
        l.char_data(u' ').width = space;
        if (read_metric(text, pos, ascent)) {
            l.ascent = ascent;
            int64_t x = 0;
            // The records end at a zero byte or at the end of the text.
            while (pos < text.size() && text[pos] != 0) {
                const uint8_t c = text[pos++];
                int32_t w = 0;
                // A character without a number after it ends the records and
                // gets nothing.
                if (!read_metric(text, pos, w)) break;
                can_write(l, c);
                CharData& record = l.char_data(c);
                // x is the sum of the earlier widths, clamped to the int range, and each glyph is
                // a strip as tall as the whole image.
                record.image_rect = IntRect(int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)), 0, w, image_h);
                record.width = w;
                x += w;
            }
        }
    }
    // Letter-case fallback: a letter without a glyph uses the other case.
    const auto width_of = [&](int c) {
        const CharData* record = l.find_char(uint16_t(c));
        return record ? record->width : 0;
    };
    // A zero width counts as missing: with 'a' measured and 'A' not, char_map_['A'] becomes 'a'.
    for (int c = 'A'; c <= 'Z'; ++c)
        if (width_of(c) == 0 && width_of(c + 32) != 0) char_map_[size_t(c)] = uint8_t(c + 32);
    for (int c = 'a'; c <= 'z'; ++c)
        if (width_of(c) == 0 && width_of(c - 32) != 0) char_map_[size_t(c)] = uint8_t(c - 32);
    // Set whenever the file was read, even if it held no records after the space width.
    loaded_ = true;
    return true;
}

}  // namespace Lark
