// Test set-up of the game logic: the application configuration holds its
// defaults, and the random generator starts from a fixed seed per test.
#include <gtest/gtest.h>

#include "tovre/config/config_document.h"
#include "tovre/random.h"

namespace {

class LogicEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        tovre::larkui::app_config().clear();
        tovre::larkui::app_config().load_values();
        tovre::srand(1);
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new LogicEnvironment);

}  // namespace
