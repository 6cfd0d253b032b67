// The talk table over arbitrary bytes read as a skin file: the table at
// "menu/quest_dialog/talk_table" (and at the file's first element) is built,
// a spot whose size comes from the input's first bytes goes into the cells
// "text" and "" (the unnamed ones), and the table lays itself out. Building
// and the layout never crash; a table has rows only when every row is as
// long as the first; every filled spot ends within the numbers' bound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gui/campaign/talk_table.h"
#include "larkui/spots.h"
#include "tests/common/fuzz_workdir.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_talk_table: %s\n", what);
    std::abort();
}

void check(const std::string& file, const std::string& node, int w, int h) {
    using tovre::dunmere::TalkTable;
    tovre::larkui::BasicSpot text, unnamed;
    text.set_size({w, h});
    unnamed.set_size({h, w});
    {
        TalkTable table(file, node);
        if (table.rows() > 0 && table.columns() <= 0) fail("rows without columns");
        for (int r = 0; r < table.rows(); ++r)
            for (int c = 0; c < table.columns(); ++c) {
                if (table.span_width(r, c) < 1 || table.span_height(r, c) < 1) fail("an empty span");
                if (table.starts_span(r, c) && (c + table.span_width(r, c) > table.columns() ||
                                                r + table.span_height(r, c) > table.rows()))
                    fail("a span beyond the grid");
                table.cell_name(r, c);
            }
        table.set_cell_spot(&text, "text");
        table.set_cell_spot(&unnamed, "");
    }
    // Origin, paddings and sizes are bounded: a placed spot stays near them.
    const int bound = 200000000;
    for (const auto* spot : {&text, &unnamed})
        if (spot->left() > bound || spot->left() < -bound || spot->top() > bound || spot->top() < -bound)
            fail("a spot placed beyond every bound");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static varnok_test::FuzzWorkDir dir;
    const int w = size > 0 ? data[0] * 3 : 10;
    const int h = size > 1 ? data[1] : 10;
    const std::string input(reinterpret_cast<const char*>(data), size);
    // A new name each time: the documents are kept by file name.
    tovre::dunmere::clear_talk_table_documents();
    const std::string file = dir.put_input("skin.xml", input);
    check(file, "menu/quest_dialog/talk_table", w, h);
    check(file, "menu", h, w);
    tovre::dunmere::clear_talk_table_documents();
    return 0;
}
