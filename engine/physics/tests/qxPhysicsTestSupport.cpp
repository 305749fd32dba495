// Shared helpers of the physics tests, and the test environment that starts ODE once and shuts it down.
#include "physics/tests/qxPhysicsTestSupport.h"

#include "base/qxLog.h"
#include "physics/qxPhysicsLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
// Filled by CaptureOutput and shared by the tests of the program; it keeps growing until ClearLog,
// so a test clears it before counting.
std::vector<std::string> g_lines;

// Keeps errors and warnings.
class CaptureOutput : public qxLogOutput
{
  public:
    void Write(int32_t, const qxString& text) override { g_lines.push_back(ToUtf8(text)); }
};

class PhysicsEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        m_library = std::make_unique<qxPhysicsLibrary>();
        GetLog()->AddOutput(&m_capture);
        m_capture.SetLevel(1);
    }
    void TearDown() override
    {
        // The log was given a pointer to a member of this object, so it is taken out before that
        // member goes.
        GetLog()->RemoveOutput(&m_capture);
        m_library.reset();
    }

  private:
    std::unique_ptr<qxPhysicsLibrary> m_library;
    CaptureOutput m_capture;
};

// The initializer registers the environment before main runs; GoogleTest owns and deletes it.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new PhysicsEnvironment);
} // namespace

int32_t TestOwner::Handle(int32_t id, void* payload, int32_t, int32_t)
{
    // Recorded before the lookup, so messages without a handler count too. The return value is 1
    // only when a handler ran.
    asked.push_back(id);
    const auto found = m_handlers.find(id);
    if (found == m_handlers.end())
    {
        return 0;
    }
    found->second(payload);
    return 1;
}

int32_t TestOwner::Count(int32_t id) const
{
    return static_cast<int32_t>(std::count(asked.begin(), asked.end(), id));
}

const std::vector<std::string>& LoggedLines()
{
    return g_lines;
}

void ClearLog()
{
    g_lines.clear();
}
