#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

TEST(MessageBox, HandlerSeesTheBoxAndAnswers) {
    std::vector<platform::MessageBoxRequest> shown;
    auto previous = platform::set_message_box_handler([&](const platform::MessageBoxRequest& r) {
        shown.push_back(r);
        return platform::MessageBoxAnswer::ignore;
    });
    platform::MessageBoxRequest request{"Caption", "Text", platform::MessageBoxButtons::abort_retry_ignore};
    EXPECT_EQ(platform::show_message_box(request), platform::MessageBoxAnswer::ignore);
    platform::set_message_box_handler(previous);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Caption");
    EXPECT_EQ(shown[0].text, "Text");
}

TEST(MessageBox, HeadlessAnswersTheDefaultButton) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    struct Case {
        platform::MessageBoxButtons buttons;
        platform::MessageBoxAnswer answer;
    };
    const Case cases[] = {
        {platform::MessageBoxButtons::ok, platform::MessageBoxAnswer::ok},
        {platform::MessageBoxButtons::retry_cancel, platform::MessageBoxAnswer::retry},
        {platform::MessageBoxButtons::abort_retry_ignore, platform::MessageBoxAnswer::retry},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        platform::MessageBoxAnswer answer =
            platform::show_message_box({"Cap\xf2", "Body", c.buttons});  // windows-1251 in the caption
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(platform::default_answer(c.buttons), c.answer);
        EXPECT_NE(err.find("Cap\xd1\x82"), std::string::npos) << err;
        EXPECT_NE(err.find("Body"), std::string::npos) << err;
    }
}

}  // namespace
