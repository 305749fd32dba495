// For test programs whose cases make worlds, bodies or geometries: ODE is started once before the first case
// and stopped after the last, as the program does around its game.
#include "physics/qxPhysicsLibrary.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class PhysicsLibraryEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { m_library = std::make_unique<qxPhysicsLibrary>(); }
    void TearDown() override { m_library.reset(); }

  private:
    std::unique_ptr<qxPhysicsLibrary> m_library;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new PhysicsLibraryEnvironment);
} // namespace
