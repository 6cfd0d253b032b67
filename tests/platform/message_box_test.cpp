/*
 * Checks that message and choice boxes go to an installed handler when one is set. It also checks
 * that, under SDL's dummy video driver with no handler, they answer the default button and echo
 * the box to stderr. Each handler test installs its handler with a set_*_handler call and restores
 * the returned previous handler before its assertions.
 */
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
    // The handler is restored before the ASSERT, so an early return cannot leave installed a
    // lambda that refers to the local shown.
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
    // Both retry_cancel and abort_retry_ignore default to retry.
    const Case cases[] = {
        {platform::MessageBoxButtons::ok, platform::MessageBoxAnswer::ok},
        {platform::MessageBoxButtons::retry_cancel, platform::MessageBoxAnswer::retry},
        {platform::MessageBoxButtons::abort_retry_ignore, platform::MessageBoxAnswer::retry},
    };
    for (const auto& c : cases) {
        // Stderr is captured per case, so each search only sees that box's output.
        testing::internal::CaptureStderr();
        platform::MessageBoxAnswer answer =
            platform::show_message_box({"Cap\xf2", "Body", c.buttons});  // windows-1251 in the caption
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer);
        // default_answer must agree with what the headless box answered.
        EXPECT_EQ(platform::default_answer(c.buttons), c.answer);
        // The caption's windows-1251 byte is expected in the output converted to UTF-8.
        EXPECT_NE(err.find("Cap\xd1\x82"), std::string::npos) << err;
        EXPECT_NE(err.find("Body"), std::string::npos) << err;
    }
}

}  // namespace

namespace {

TEST(ChoiceBox, HandlerSeesLabelsAndHeadlessAnswersTheDefault) {
    platform::ChoiceBoxRequest request;
    request.caption = "Fatal Error!";
    request.text = "Body";
    request.labels = {"Send Report", "Close Now"};
    request.default_index = 1;
    request.wants_text = true;
    std::vector<std::string> seen;
    // The handler records the labels it was shown and answers button 0 with typed text.
    auto previous = platform::set_choice_box_handler([&](const platform::ChoiceBoxRequest& r) {
        seen = r.labels;
        return platform::ChoiceBoxAnswer{0, "typed"};
    });
    platform::ChoiceBoxAnswer answer = platform::show_choice_box(request);
    // The handler is restored before asserting, since the lambda refers to the local seen.
    platform::set_choice_box_handler(previous);
    EXPECT_EQ(answer.index, 0);
    EXPECT_EQ(answer.text, "typed");
    EXPECT_EQ(seen, request.labels);

    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    testing::internal::CaptureStderr();
    // With no handler, the answer is default_index 1 ("Close Now"), and the text stays empty even
    // though wants_text is set.
    answer = platform::show_choice_box(request);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer.index, 1);
    EXPECT_EQ(answer.text, "");
    // The echo prints the caption and body on separate lines, followed by the chosen label.
    EXPECT_NE(err.find("[message box] Fatal Error!\nBody\n[message box answered: Close Now]"), std::string::npos)
        << err;
    // No buttons: nothing to show.
    request.labels.clear();
    EXPECT_EQ(platform::show_choice_box(request).index, -1);
}

}  // namespace
