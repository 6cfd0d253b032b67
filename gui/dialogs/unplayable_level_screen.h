// What the player is told when a level cannot be played because a picture
// it needs is missing or damaged: the large frame, the title and body of
// the text node "menu/unplayable-level", one line per picture put in for
// "%pictures%" (the line of "/missing" or "/damaged" with the file for
// "%path%"); OK, Enter and Escape close it and call the accept callback.
#pragma once

#include <string>
#include <vector>

#include "gui/dialogs/dialogs.h"

namespace tovre::varnok::gui {

class UnplayableLevelScreen : public AcceptDialog {
public:
    struct Picture {
        std::string file;     // as the player reads it
        bool missing = true;  // false: there but cannot be read
    };

    UnplayableLevelScreen(ScreenSystem& system, const std::vector<Picture>& pictures);
    ~UnplayableLevelScreen() override;

    // The body as shown (before it is laid out in lines).
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

}  // namespace tovre::varnok::gui
