// Test set-up of the session tests: the application configuration holds its
// defaults.
#include <gtest/gtest.h>

#include "tovre/config/config_document.h"

namespace {

class CoreEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        tovre::larkui::app_config().clear();
        tovre::larkui::app_config().load_values();
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CoreEnvironment);

}  // namespace
