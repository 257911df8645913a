// Runs the start-up sequence once for the whole test program, as the engine does.
#include <gtest/gtest.h>

#include "protocol/startup.h"

namespace {

class EngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { varnholt::protocol::initAllModules(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new EngineEnvironment);
  return RUN_ALL_TESTS();
}
