/*
 * Builds the logic test helpers: solid images, a started game tied to a recording creator,
 * catalogue entries put straight into a data manager's tables, a default presentation, and stream
 * round trips. The stream helpers write or read a header around the caller's body and check that
 * the stream stayed good.
 */
#include "logic_test_support.h"

#include <gtest/gtest.h>

namespace logic_test {

boost::shared_ptr<Lark::MemoryImage> solid_image(int32_t w, int32_t h, uint32_t argb) {
    boost::shared_ptr<Lark::MemoryImage> img(new Lark::MemoryImage);
    img->create(w, h);
    uint32_t* bits = img->get_bits();
    // Fills w * h pixels as one run with no row padding, and bits_changed is called only after all
    // the writes.
    for (int32_t i = 0; i < w * h; ++i) bits[i] = argb;
    img->bits_changed();
    return img;
}

void start_game(lg::Game& game, RecordingCreator& creator) {
    // The game pointer is set before take_creator, because the creator's shape hook returns no
    // shape while game is null.
    creator.game = &game;
    game.set_geometry({lg::LevelWindow(0, 0, 800, 600)}, {tovre::math::Point2f(800, 600)});
    game.take_creator(creator, true);
    game.set_running(true);
}

boost::shared_ptr<lg::PresentationData> add_presentation(lg::ObjsDataManager& m, const std::string& file_name,
                                                         const std::string& title, std::vector<std::string> keys) {
    boost::shared_ptr<lg::PresentationData> p(new lg::PresentationData);
    p->file_name = file_name;
    p->title_key = title;
    for (const auto& k : keys) p->keys.add(k);
    // Entries are keyed by file name, so adding the same name again replaces the earlier entry.
    m.data()->presentations[file_name] = p;
    return p;
}

boost::shared_ptr<lg::StaticObjData> add_static(lg::ObjsDataManager& m, const std::string& name,
                                                const std::string& presentation, bool item, bool randomable) {
    boost::shared_ptr<lg::StaticObjData> d(new lg::StaticObjData);
    d->set_name(name);
    d->presentation = presentation;
    d->item = item;
    d->randomable = randomable;
    // Keyed by name, so a repeated name replaces the earlier object data.
    m.data()->objects[name] = d;
    return d;
}

lg::ObjPresentation at(float x, float y, int32_t level) {
    // Window and plane index 0, visible.
    return lg::ObjPresentation(0, 0, tovre::math::Point2f(x, y), level, true);
}

std::string stream_bytes(const std::function<void(tovre::io::OStream&)>& write) {
    std::stringbuf buf;
    tovre::io::OStream out(&buf);
    // The header is written first so that read_stream's read_header finds it.
    out.write_header();
    write(out);
    EXPECT_TRUE(out.good());
    return buf.str();
}

void read_stream(const std::string& bytes, const std::function<void(tovre::io::IStream&)>& read) {
    std::stringbuf buf(bytes);
    tovre::io::IStream in(&buf);
    in.read_header();
    read(in);
    EXPECT_TRUE(in.good());
}

}  // namespace logic_test
