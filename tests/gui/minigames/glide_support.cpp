/*
 * Helpers for the glide screen tests. add_node_copy rewrites a mini-games XML file in place: it
 * copies one node under a new tag name, sets that copy's num_consume_for_complete to the given
 * count, and inserts the copy before the last closing mini_games tag. script_words uses
 * move_points to turn a move into four space-separated numbers: the press x and y, then the
 * release x and y. Failures are reported through ADD_FAILURE and a false return.
 */
#include "tests/gui/minigames/glide_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace glide_screen_test {

bool add_node_copy(const std::string& path, const std::string& from, const std::string& to, unsigned count) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string file = text.str();
    // The opening search needs a space after the tag name, so a longer tag that only begins with
    // the same name is not matched. rfind is used so that the copy goes before the last closing
    // root tag.
    const std::size_t begin = file.find("<" + from + " "), end = file.find("</" + from + ">");
    const std::size_t close = file.rfind("</mini_games>");
    if (!in || begin == std::string::npos || end == std::string::npos || close == std::string::npos) {
        ADD_FAILURE() << "no node " << from << " in " << path;
        return false;
    }
    // The length runs through the end of the closing tag, which is from.size() plus 3 characters
    // for the two angle brackets and the slash; for "demo_glide_1" (12 characters) that tag is 15
    // characters long.
    std::string node = file.substr(begin, end + from.size() + 3 - begin);
    node.replace(1, from.size(), to);
    // The closing tag's name starts from.size() + 1 characters before the end, just ahead of the
    // final '>'. The opening tag was renamed first, so the end offset is still the renamed node's
    // own length.
    node.replace(node.size() - from.size() - 1, from.size(), to);
    const std::string key = "num_consume_for_complete=\"";
    const std::size_t at = node.find(key);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no completion count in " << from;
        return false;
    }
    // Only the characters between the opening quote and the next quote are replaced, so a count of
    // 3 turns num_consume_for_complete="9" into num_consume_for_complete="3".
    node.replace(at + key.size(), node.find('"', at + key.size()) - at - key.size(), std::to_string(count));
    file.insert(close, "  " + node + "\n");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << file;
    return bool(out);
}

std::string script_words(const tovre::glide::Glide& game, const glide_test::Move& move) {
    glide_test::Point press, release;
    glide_test::move_points(game, move, press, release);
    return std::to_string(press.x) + " " + std::to_string(press.y) + " " + std::to_string(release.x) + " " +
           std::to_string(release.y);
}

}  // namespace glide_screen_test
