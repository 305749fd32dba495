// qxCarTrace: the line of the local player's car written after each game frame.
#include "app/qxCarTrace.h"

#include "characters/qxPlayer.h"
#include "core/qxEntityManager.h"
#include "core/qxMessages.h"
#include "session/qxGame.h"
#include "session/qxGameWorld.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarFrame.h"

#include <cinttypes>
#include <cstdlib>

// Appends the state of the local player's car to a text file, one line for each frame that
// advanced the world. The factory opens the file and hands it to the object, which owns it and
// closes it at its end. Writing gathers everything from the world afresh; the only state kept
// between calls is the last step written, which stops repeated lines.
std::unique_ptr<qxCarTrace> qxCarTrace::FromEnvironment()
{
    const char* const path = std::getenv("MORVANE_TEST_CAR_TRACE");
    // A variable that is set but empty counts as unset.
    if (path == nullptr || *path == 0)
        return nullptr;
    // Append mode keeps the lines of earlier runs.
    std::FILE* const file = std::fopen(path, "ab");
    if (file == nullptr)
    {
        std::fprintf(stderr, "MORVANE_TEST_CAR_TRACE: cannot open %s\n", path);
        return nullptr;
    }
    return std::make_unique<qxCarTrace>(file);
}

qxCarTrace::qxCarTrace(std::FILE* file) : m_file(file)
{
}

qxCarTrace::~qxCarTrace()
{
    std::fclose(m_file);
}

void qxCarTrace::Write(qxGameWorld& world)
{
    const qxGame* const game = world.GetGame();
    const qxPlayer* const player = game != nullptr ? game->GetLocalPlayer() : nullptr;
    const qxCar* const car = player != nullptr ? player->GetCar() : nullptr;
    const int64_t step = world.GetWorld().GetStepCount();
    // m_lastStep starts at -1, so a world still at step 0 gets its line.
    if (car == nullptr || step == m_lastStep)
        return;
    m_lastStep = step;
    const qxVector3 p = car->GetPosition();
    const qxCarFrame frame = qxCarFrame::FromQuaternion(car->GetOrientation());
    qxVector3 nose = frame.Forward();
    // Dropping the height leaves the heading on the ground. A nose pointing straight up or down
    // has no length left, so it is written as zeros instead of being normalised.
    nose.y = 0.0f;
    if (nose.LengthSq() > 0.0f)
        nose.Normalize();
    const float speed = car->GetVelocity().Dot(frame.Forward());
    std::fprintf(m_file, "%" PRId64 " %.1f %.1f %.4f %.4f %.1f %d", step, p.x, p.z, nose.x, nose.z, speed,
                 car->GetCheckpoints().GetPassed());
    // The gate the HUD's arrow points to: the first the car has still to pass.
    qxOrientation gate;
    const std::vector<int32_t>& gates = car->GetCheckpoints().GetGates();
    qxMessageReceiver* const next = gates.empty() ? nullptr : world.GetEntityManager().FindObjectByHandle(gates[0]);
    // A handle that finds no object, or an object that does not answer, gives two dashes, so the
    // later columns keep their places.
    if (next != nullptr && next->Handle(qxOrientation::kMessageId, &gate, static_cast<int32_t>(sizeof gate), 0) != 0)
        std::fprintf(m_file, " %.1f %.1f", gate.position.x, gate.position.z);
    else
        std::fprintf(m_file, " - -");
    const qxCarBoost* const boost = car->GetBoost();
    std::fprintf(m_file, " %.3f %d %.1f\n", boost != nullptr ? boost->gauge : 0.0f, car->IsUnderControl() ? 1 : 0,
                 car->GetHealth());
    // Flushed each time so that a reader following the file gets the line while the game still
    // runs.
    std::fflush(m_file);
}
