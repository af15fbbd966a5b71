/*
 * Records what reaches the message sink and checks how two kinds of scoped hold filter it. The
 * fixture installs a sink that stores "caption: text", ShowBoth sends one refusal and one other
 * message, and the tests compare what arrived with the lists below. A hold lasts as long as its
 * object, so the braces in the first test decide what is held at each check.
 */
#include "platform/message_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class MessageSinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetMessageSink([this](const char* caption, const char* text) {
            shown.push_back(std::string(caption) + ": " + text);
        });
    }
    // The sink captures this, so it must be replaced before the fixture dies; a later message
    // would otherwise write into a destroyed vector.
    void TearDown() override { platform::SetMessageSink({}); }

    // Shows one refusal and one other message; what of them the sink got.
    std::vector<std::string> ShowBoth()
    {
        shown.clear();
        platform::ShowRefusal("a.x is a binary DirectX file");
        platform::ShowMessage("Save DirectX Model", "Room.scene names models that could not be loaded: a.mdl");
        return shown;
    }

    std::vector<std::string> shown;
};

const std::vector<std::string> BOTH = {"Error: a.x is a binary DirectX file",
                                       "Save DirectX Model: Room.scene names models that could not be loaded: a.mdl"};
// Copies from BOTH, so it must stay defined after it in this file.
const std::vector<std::string> OTHER_ONLY = {BOTH[1]};

TEST_F(MessageSinkTest, RefusalsAreHeldBackWhileAskedAndOtherMessagesPass)
{
    EXPECT_EQ(ShowBoth(), BOTH);
    {
        platform::RefusalsHeldBack outer;
        EXPECT_EQ(ShowBoth(), OTHER_ONLY);
        {
            platform::RefusalsHeldBack inner;
            EXPECT_EQ(ShowBoth(), OTHER_ONLY);
        }
        EXPECT_EQ(ShowBoth(), OTHER_ONLY) << "the outer hold lasts after the inner one ends";
    }
    EXPECT_EQ(ShowBoth(), BOTH);
}

TEST_F(MessageSinkTest, MessagesHeldBackKeepRefusalsBackToo)
{
    platform::MessagesHeldBack listedInstead;
    EXPECT_TRUE(ShowBoth().empty());
}

} // namespace
