/*
 * Exercises the XML configuration store. Typed values register a path and a default with a
 * document, load_values fills them from the document's text, and save writes the document back as
 * CRLF-terminated XML. load_configuration_files takes the application file, a user file paired
 * with a kind label, and a shipped user file whose keys fill gaps in the user's. user_config() and
 * app_config() are shared across tests, so tests that load through them clear the user one first.
 * Conversions throw std::domain_error with fixed messages: bad user values are logged and replaced
 * by defaults, while bad application values propagate.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tovre/config/config_attribute.h"
#include "tovre/config/config_document.h"
#include "tovre/config/config_value.h"
#include "tovre/player_notices.h"

namespace {

using tovre::larkui::ConfigAttribute;
using tovre::larkui::ConfigDocument;
using tovre::larkui::ConfigValueReadOnly;
using tovre::larkui::UserConfigValue;
using tovre::larkui::UserConfigValueReadOnly;

// Globals of the real documents, as the program declares them.
ConfigValueReadOnly<int> g_test_lx("zz_test_screen/@lx", 800);
// Values built without a document join the shared ones: the read-only kind lands in app_config and
// the User kinds in user_config, which is why the first test finds them there.
ConfigValueReadOnly<float> g_test_dt("zz_test_app/@dt", 0.032f);
// Backslashes are stored, and later written, exactly as they are, with no escaping.
ConfigValueReadOnly<std::string> g_test_folder("zz_test_data/@folder", "data\\Logic\\Objects");
UserConfigValueReadOnly<bool> g_test_full("zz_test_options/@full_screen", true);
UserConfigValue<bool> g_test_cursors("zz_test_options/@custom_cursors", false);

// A first start without files: every value takes its default, the
// application file (the program's folder) is not written, and the user
// document, saved as the application saves it, lists every user key in path
// order.
TEST(Config, FreshStartTakesTheDefaultsAndWritesNoApplicationFile) {
  varnok_test::TempDir dir;
  // user_config is shared with the other tests, so clearing it keeps their keys and values out of
  // this start.
  tovre::larkui::user_config().clear();
  // The arguments are the application file, the user file paired with the kind named in notices,
  // and the shipped user file consulted for missing keys; none of them exist here, yet loading
  // still succeeds.
  EXPECT_TRUE(tovre::larkui::load_configuration_files(dir.path("config/config.cfg.xml"),
                                                      {"settings", dir.path("user/config/config_user.cfg.xml")},
                                                      dir.path("config/config_user.cfg.xml")));
  EXPECT_FALSE(dir.exists("config/config.cfg.xml"));
  EXPECT_FALSE(dir.exists("user/config/config_user.cfg.xml"));
  EXPECT_EQ(g_test_lx.value(), 800);
  EXPECT_FLOAT_EQ(g_test_dt.value(), 0.032f);
  EXPECT_TRUE(g_test_full.value());
  EXPECT_FALSE(g_test_cursors.get());

  const std::string app = tovre::larkui::app_config().to_text();
  // Each element is indented two spaces and each attribute four, one per CRLF line, and the last
  // attribute closes the element.
  size_t a = app.find("  <zz_test_app\r\n    dt=\"0.032\"/>\r\n");
  size_t d = app.find("  <zz_test_data\r\n    folder=\"data\\Logic\\Objects\"/>\r\n");
  size_t s = app.find("  <zz_test_screen\r\n    lx=\"800\"/>\r\n");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(d, std::string::npos);
  ASSERT_NE(s, std::string::npos);
  // Elements come out in name order (app, then data, then screen), not in the screen, app, data
  // order in which the globals were declared.
  EXPECT_LT(a, d);
  EXPECT_LT(d, s);

  ASSERT_TRUE(tovre::larkui::user_config().save({"settings", dir.path("user/config/config_user.cfg.xml")}));
  std::string user = dir.read("user/config/config_user.cfg.xml");
  // rfind starting at position 0 can only match at the start, so this checks the file's first two
  // lines.
  EXPECT_EQ(user.rfind("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root>\r\n", 0), 0u);
  // Nine is the length of the closing tag plus CR and LF.
  EXPECT_EQ(user.substr(user.size() - 9), "</root>\r\n");
  // Every LF must follow a CR; i-1 is valid because the file opens with the declaration, never
  // with a newline.
  for (size_t i = 0; i < user.size(); ++i) {
    if (user[i] == '\n') {
      ASSERT_EQ(user[i - 1], '\r') << " at " << i;
    }
  }
  // Within an element, attributes keep their registration order, so full_screen comes before
  // custom_cursors.
  EXPECT_NE(user.find("  <zz_test_options\r\n    full_screen=\"true\"\r\n    custom_cursors=\"false\"/>\r\n"),
            std::string::npos)
      << user;
  // Application keys must not leak into the user's file.
  EXPECT_EQ(user.find("zz_test_app"), std::string::npos);

  // A second start reads the user's file back.
  g_test_cursors.set(true);
  ASSERT_TRUE(tovre::larkui::user_config().save({"settings", dir.path("user/config/config_user.cfg.xml")}));
  // Resetting the value in memory before reloading proves that the true comes from the saved file.
  g_test_cursors.set(false);
  EXPECT_TRUE(tovre::larkui::load_configuration_files(dir.path("config/config.cfg.xml"),
                                                      {"settings", dir.path("user/config/config_user.cfg.xml")},
                                                      dir.path("config/config_user.cfg.xml")));
  // Even on a second start, the application file stays unwritten.
  EXPECT_FALSE(dir.exists("config/config.cfg.xml"));
  EXPECT_TRUE(g_test_cursors.get());
}

TEST(Config, AUserFileMissingKeysTakesThemFromTheShippedFileNotTheDefaults) {
  varnok_test::TempDir dir;
  // Shipped: windowed, the game's cursors on; both differ from the defaults.
  {
    ConfigDocument shipped;
    shipped.set_bool("zz_test_options/@full_screen", false);
    shipped.set_bool("zz_test_options/@custom_cursors", true);
    shipped.set_string("zz_test_extra/@only_shipped", "kept");
    // Saved at the third path given to the loader, the one it treats as shipped.
    ASSERT_TRUE(shipped.save({"settings", dir.path("config/config_user.cfg.xml")}));
  }
  // The player's file lost its last lines: the cursors' key is gone.
  dir.write("user/config/config_user.cfg.xml",
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root>\r\n  <zz_test_options\r\n"
            "    full_screen=\"true\"/>\r\n");
  // The truncated file has no closing tags, yet loading keeps the element it did read.
  tovre::larkui::user_config().clear();
  EXPECT_TRUE(tovre::larkui::load_configuration_files(dir.path("config/config.cfg.xml"),
                                                      {"settings", dir.path("user/config/config_user.cfg.xml")},
                                                      dir.path("config/config_user.cfg.xml")));
  EXPECT_TRUE(g_test_full.value());   // the player's own
  EXPECT_TRUE(g_test_cursors.get());  // shipped, not the default (off)
  // Keys that have no registered value are still copied from the shipped file.
  EXPECT_EQ(tovre::larkui::user_config().get_string("zz_test_extra/@only_shipped", ""), "kept");

  // add_missing on its own: present keys keep their text, each missing one
  // is counted once.
  ConfigDocument mine;
  mine.set_int("a/@x", 1);
  ConfigDocument other;
  other.set_int("a/@x", 2);
  other.set_int("a/@y", 3);
  other.set_int("b/@z", 4);
  // Only a/@y and b/@z are new, so two are added and a/@x keeps its 1; a second pass finds nothing
  // to add.
  EXPECT_EQ(mine.add_missing(other), 2);
  EXPECT_EQ(mine.add_missing(other), 0);
  EXPECT_EQ(mine.get_int("a/@x", 0), 1);
  EXPECT_EQ(mine.get_int("a/@y", 0), 3);
  EXPECT_EQ(mine.get_int("b/@z", 0), 4);
}

TEST(Config, ValuesRoundTripExactly) {
  varnok_test::TempDir dir;
  ConfigDocument doc;
  // Passing a document registers the value there instead of in a shared one.
  ConfigValueReadOnly<float> dt(doc, "app/@dt", 0.032f);
  ConfigValueReadOnly<float> tip(doc, "game/@tip_restore_time", 30.0f);
  ConfigValueReadOnly<unsigned int> width(doc, "game/@contour_width", 4u);
  ConfigValueReadOnly<bool> cheat(doc, "debug/@cheating", false);
  // Until load_values runs, the default has not been applied.
  EXPECT_FLOAT_EQ(dt.value(), 0.0f);  // zero until loaded
  // True reports that keys were missing and that their defaults were written into the document as
  // text.
  EXPECT_TRUE(doc.load_values());
  EXPECT_EQ(doc.get_string("app/@dt", ""), "0.032");
  // 30.0f is written without a fractional part.
  EXPECT_EQ(doc.get_string("game/@tip_restore_time", ""), "30");
  EXPECT_EQ(doc.get_string("debug/@cheating", ""), "false");
  ASSERT_TRUE(doc.save({"settings", dir.path("c.xml")}));

  ConfigDocument back;
  ASSERT_TRUE(back.load(dir.path("c.xml")));
  // Exact equality: the written text reads back as the same float.
  EXPECT_EQ(back.get_float("app/@dt", 0), 0.032f);
  EXPECT_EQ(back.get_float("game/@tip_restore_time", 0), 30.0f);
  EXPECT_EQ(back.get_uint("game/@contour_width", 0), 4u);
  EXPECT_FALSE(back.get_bool("debug/@cheating", true));
  // Every registered key now has text, so there is nothing to fill.
  EXPECT_FALSE(doc.load_values());  // nothing missing any more
}

TEST(Config, ConversionsAndTheirErrors) {
  // Bool accepts only lowercase true, 1 and 0; int rejects any surrounding space, empty text and
  // 99999999999, which lies beyond a 32-bit int; uint rejects a minus sign; float takes exponents
  // but no trailing characters.
  struct {
    const char* text;
    const char* kind;
    const char* error;  // null: accepted
  } cases[] = {
      {"true", "bool", nullptr},  {"1", "bool", nullptr},     {"0", "bool", nullptr},
      {"TRUE", "bool", "Cannot convert value to bool"},       {"yes", "bool", "Cannot convert value to bool"},
      {"-42", "int", nullptr},    {"+7", "int", nullptr},     {"42 ", "int", "Cannot convert value to Int"},
      {" 42", "int", "Cannot convert value to Int"},          {"abc", "int", "Cannot convert value to Int"},
      {"", "int", "Cannot convert value to Int"},             {"99999999999", "int", "Cannot convert value to Int"},
      {"4", "uint", nullptr},     {"-1", "uint", "Cannot convert value to UInt"},
      {"0.032", "float", nullptr}, {"1e3", "float", nullptr}, {"1.5x", "float", "Cannot convert value to float"},
      {"", "float", "Cannot convert value to float"},
  };
  for (const auto& c : cases) {
    ConfigAttribute a(c.text);
    std::string kind = c.kind;
    // The cast is the conversion; its result is discarded because only whether it throws matters.
    auto convert = [&] {
      if (kind == "bool") (void)static_cast<bool>(a);
      else if (kind == "int") (void)static_cast<int>(a);
      else if (kind == "uint") (void)static_cast<unsigned int>(a);
      else (void)static_cast<float>(a);
    };
    if (c.error == nullptr) {
      EXPECT_NO_THROW(convert()) << c.text;
    } else {
      // Any exception other than std::domain_error escapes the loop and fails the test.
      try {
        convert();
        ADD_FAILURE() << c.text << " converted";
      } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), c.error) << c.text;
      }
    }
  }
  EXPECT_EQ(static_cast<int>(ConfigAttribute("-42")), -42);
  EXPECT_EQ(ConfigAttribute::format(true), "true");
  // Floats keep up to seven significant digits, drop trailing zeros and switch to exponent form
  // for very small or large magnitudes, so 12345678 becomes 1.234568e+07.
  EXPECT_EQ(ConfigAttribute::format(0.1f), "0.1");
  EXPECT_EQ(ConfigAttribute::format(1e-5f), "1e-05");
  EXPECT_EQ(ConfigAttribute::format(12345678.0f), "1.234568e+07");
}

TEST(Config, FirstRegisteredDefaultWins) {
  ConfigDocument doc;
  ConfigValueReadOnly<int> first(doc, "screen/@lx", 800);
  ConfigValueReadOnly<int> second(doc, "screen/@lx", 1024);
  // Both registrations share one attribute, and the first default, 800, is the one written into
  // it.
  doc.load_values();
  EXPECT_EQ(first.value(), 800);
  EXPECT_EQ(second.value(), 800);
  // A repeated path adds no second attribute.
  EXPECT_EQ(doc.elements().at("screen").size(), 1u);
}

TEST(Config, HandEditedFileKeepsRepeatsAndOrder) {
  varnok_test::TempDir dir;
  // Two screen elements, with the first one's attributes out of name order, show how repeats are
  // merged.
  dir.write("c.xml",
            "<root>\n<screen ly=\"600\" lx=\"640\"/>\n<screen lx=\"1\"/>\n<game num_lifes=\"5\"/></root>");
  ConfigDocument doc;
  ASSERT_TRUE(doc.load(dir.path("c.xml")));
  EXPECT_EQ(doc.get_int("screen/@lx", 0), 640);  // lookups use the first
  EXPECT_EQ(doc.get_int("game/@num_lifes", 0), 5);
  doc.set_int("screen/@bpp", 32);
  const auto& screen = doc.elements().at("screen");
  // Both screen elements merge into one list: the first element's two attributes, then the
  // second's lx, then bpp.
  ASSERT_EQ(screen.size(), 4u);
  EXPECT_EQ(screen[0].first, "lx");  // name order within the element read
  EXPECT_EQ(screen[1].first, "ly");
  EXPECT_EQ(screen[2].first, "lx");
  EXPECT_EQ(screen[3].first, "bpp");  // added later
  // Saving writes the repeated lx twice, in the merged order.
  ASSERT_TRUE(doc.save({"settings", dir.path("c2.xml")}));
  EXPECT_NE(dir.read("c2.xml").find("  <screen\r\n    lx=\"640\"\r\n    ly=\"600\"\r\n    lx=\"1\"\r\n    bpp=\"32\"/>"),
            std::string::npos);
  // A malformed file keeps what came before the fault.
  dir.write("bad.xml", "<root><a x=\"1\"/><b y=\"2\"></c><d z=\"3\"/></root>");
  // The mismatched closing tag stops parsing, but load still succeeds with what came before it, a
  // and b.
  ASSERT_TRUE(doc.load(dir.path("bad.xml")));
  EXPECT_TRUE(doc.has("a/@x"));
  EXPECT_TRUE(doc.has("b/@y"));
  EXPECT_FALSE(doc.has("d/@z"));
  // A missing file fails and leaves the document empty, dropping what the previous load read.
  EXPECT_FALSE(doc.load(dir.path("missing.xml")));
  EXPECT_TRUE(doc.elements().empty());
}

TEST(Config, WriterEscapesTexts) {
  varnok_test::TempDir dir;
  ConfigDocument doc;
  // Covers a quote, both angle brackets, a bare ampersand and an already escaped entity; the
  // expected text shows that only the quote, less-than and ampersand are escaped.
  const std::string tricky = "say \"hi\" <b> & c/ &amp; 'q'";
  doc.set_string("text/@value", tricky);
  // A value ending in a slash must not be taken for a self-closing tag when read back.
  doc.set_string("text/@last", "ends/");
  const std::string cyrillic = "\xcf\xf0\xe8\xe2\xe5\xf2 \xec\xe8\xf0";  // windows-1251 text
  doc.set_string("text/@name", cyrillic);
  ASSERT_TRUE(doc.save({"settings", dir.path("c.xml")}));
  EXPECT_NE(dir.read("c.xml").find("value=\"say &quot;hi&quot; &lt;b> &amp; c/ &amp;amp; 'q'\""), std::string::npos);
  ConfigDocument back;
  ASSERT_TRUE(back.load(dir.path("c.xml")));
  EXPECT_EQ(back.get_string("text/@value", ""), tricky);
  EXPECT_EQ(back.get_string("text/@last", ""), "ends/");
  // Bytes above 127 survive unchanged, matching the windows-1251 declaration.
  EXPECT_EQ(back.get_string("text/@name", ""), cyrillic);
}

TEST(Config, FailedSaveLosesNothingAndIsLogged) {
  varnok_test::TempDir dir;
  varnok_test::LogCapture log;
  // Notices go into a shared queue; resetting it here and at the end keeps other tests' notices
  // apart.
  tovre::reset_player_notices();
  ConfigDocument doc;
  doc.set_int("a/@b", 1);
  ASSERT_TRUE(doc.save({"settings", dir.path("c.xml")}));
  // The target is a folder: the rename cannot replace it.
  dir.write("blocked.xml/keep.txt", "keep");
  // save reports failure by returning false rather than by throwing.
  EXPECT_FALSE(doc.save({"settings", dir.path("blocked.xml")}));
  // The folder's content is left untouched.
  EXPECT_EQ(dir.read("blocked.xml/keep.txt"), "keep");
  // Logged and told as a kept file's failure.
  EXPECT_NE(log.text().find("The settings file " + tovre::shown_path(dir.path("blocked.xml")) + " could not be saved"),
            std::string::npos)
      << log.text();
  tovre::PlayerNotice notice;
  // The failure queued one notice carrying the shown path and the kind given with the path.
  ASSERT_TRUE(tovre::take_player_notice(notice));
  EXPECT_EQ(notice.path, tovre::shown_path(dir.path("blocked.xml")));
  EXPECT_EQ(notice.file_kind, "settings");
  // A failure while a good file exists leaves that file as it was.
  std::string before = dir.read("c.xml");
  dir.write("file_not_folder", "x");
  // Here the parent is a file, so nothing can be created under it, and the earlier good file must
  // stay byte for byte.
  EXPECT_FALSE(doc.save({"settings", dir.path("file_not_folder/c.xml")}));
  EXPECT_EQ(dir.read("c.xml"), before);
  tovre::reset_player_notices();
}

TEST(Config, BadUserValueIsLoggedAndReplaced) {
  varnok_test::TempDir dir;
  varnok_test::LogCapture log;
  // lives fails int conversion, and full and music fail bool conversion.
  dir.write("user.xml", "<root><options lives=\"many\" full=\"TRUE\" music=\"x\"/></root>");
  ConfigDocument doc;
  UserConfigValueReadOnly<int> lives(doc, "options/@lives", 3);
  UserConfigValueReadOnly<bool> full(doc, "options/@full", true);
  UserConfigValue<bool> music(doc, "options/@music", true);
  ASSERT_TRUE(doc.load(dir.path("user.xml")));
  // For user values, a bad text does not throw.
  EXPECT_NO_THROW(doc.load_values());
  EXPECT_EQ(lives.value(), 3);
  EXPECT_TRUE(full.value());
  EXPECT_TRUE(music.get());
  // The default replaces the bad text in the document as well as in the value.
  EXPECT_EQ(doc.get_string("options/@lives", ""), "3");
  EXPECT_EQ(doc.get_string("options/@full", ""), "true");
  // The log names the offending key path.
  EXPECT_NE(log.text().find("options/@lives"), std::string::npos) << log.text();

  // The application's own file is shipped: a bad text there stops the start.
  dir.write("app.xml", "<root><screen lx=\"wide\"/></root>");
  ConfigDocument app;
  ConfigValueReadOnly<int> lx(app, "screen/@lx", 800);
  ASSERT_TRUE(app.load(dir.path("app.xml")));
  try {
    // Read-only application values have no fallback, so the conversion error propagates out of
    // load_values.
    app.load_values();
    ADD_FAILURE() << "no error";
  } catch (const std::domain_error& e) {
    EXPECT_STREQ(e.what(), "Cannot convert value to Int");
  }
}

}  // namespace
