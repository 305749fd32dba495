// qxMissionLoad: the stages of loading a mission, the session it makes and its start.
#include "session/qxMissionLoad.h"

#include "base/qxFileSystem.h"
#include "characters/qxPedType.h"
#include "core/qxEntityManager.h"
#include "session/qxGameWorld.h"
#include "session/qxScriptGame.h"
#include "vehicles/qxCarTypeTable.h"
#include "world/qxWorld.h"

#include <memory>

// Runs a mission load as a small state machine: one counter for the fixed stages before the city,
// the world's own loaded flag for the city, and a second counter for the stages after it. Each
// call to Run advances one step, and a failure is kept and ends the load for good. Start works
// only once every stage is through.
qxMissionLoad::qxMissionLoad(qxGameWorld& world, qxScriptServices* services, const qxString& scriptPath,
                             const qxString& cityFile)
    : m_world(world), m_services(services), m_scriptPath(scriptPath), m_cityFile(cityFile)
{
}

qxMissionLoad::Step qxMissionLoad::Run(bool checkScript)
{
    if (m_failure != nullptr)
        return Step::Failed;
    if (IsLoaded())
        return Step::Loaded;
    // Named before every stage: a reset of the scene must not leave the city's steps without their file.
    m_world.GetWorld().SetFileName(m_cityFile);
    if (m_firstStage < kStageFrames)
    {
        // A mission whose script is not there would start nothing: the player would stand in an empty city.
        if (m_firstStage == 0 && checkScript && !m_scriptPath.IsEmpty() && !FileExists(m_scriptPath))
            return Fail("the script does not exist");
        RunPreStage(m_firstStage);
        ++m_firstStage;
        // Ten stages bring this to 0.1, where the city's share begins: half of the city gives 0.5
        // * 0.8 + 0.1 = 0.5.
        m_progress = static_cast<float>(m_firstStage) * 0.01f;
        return Step::Loading;
    }
    if (!m_world.IsLoaded())
    {
        m_progress = m_world.RunLoadStep() * 0.8f + 0.1f;
        return Step::Loading;
    }
    // Compared with the state after the stage, so that SessionMade is returned by just the one
    // call that makes the session.
    const bool madeBefore = GetGame() != nullptr;
    if (!RunPostStage(m_secondStage))
        return Fail("the world did not load");
    ++m_secondStage;
    m_progress = 0.9f + static_cast<float>(m_secondStage) * 0.01f;
    if (IsLoaded())
    {
        m_progress = 1.0f;
        return Step::Loaded;
    }
    return !madeBefore && GetGame() != nullptr ? Step::SessionMade : Step::Loading;
}

void qxMissionLoad::RunPreStage(int32_t stage)
{
    switch (stage)
    {
    case 0:
        m_world.ResetScene();
        m_world.ClearLoaded();
        break;
    case 2:
        // Runs after the reset of stage 0 and before the city's own steps, which start only when
        // all ten stages are done.
        LoadPedTypes(m_world.GetGlobals().pedTypes, &m_world.GetWorld().GetDevice(), &m_world.GetWorld());
        break;
    case 3:
        // A table that is already filled is kept from one mission to the next.
        if (qxCarTypeTable* const types = m_world.GetCarTypes(); types != nullptr && types->GetCount() == 0)
            types->LoadCarTypes(false);
        break;
    case 5:
        m_world.LoadSky(kDefaultSky);
        break;
    // Stages without a case still take a call and move the progress on.
    default:
        break;
    }
}

bool qxMissionLoad::RunPostStage(int32_t stage)
{
    switch (stage)
    {
    case 0:
        m_world.InvalidateDecals();
        break;
    case 1:
        // Read after the city is in and before the session is added, so the mark lies past the
        // city's handles.
        m_world.SetFirstFreeHandle(m_world.GetEntityManager().GetNextHandle());
        break;
    case kSessionStage: {
        // Returning false leaves m_secondStage at this stage, so GetGame() goes on giving null.
        if (m_world.GetWorld().HasLoadFailed() || m_services == nullptr)
            return false;
        qxScriptGame* const game =
            m_world.GetEntityManager().Add(std::make_unique<qxScriptGame>(m_world, *m_services, m_scriptPath));
        m_world.SetGame(game);
        break;
    }
    default:
        break;
    }
    return true;
}

bool qxMissionLoad::Start()
{
    qxGame* const game = GetGame();
    if (!IsLoaded() || game == nullptr)
        return false;
    // Begin comes first: for a scripted game it reads the script and fills the roots that Start
    // then walks.
    game->Begin();
    game->Start();
    return true;
}

void qxMissionLoad::Abandon()
{
    m_world.ResetScene();
    m_world.GetEntityManager().DeletePending();
}

qxGame* qxMissionLoad::GetGame() const
{
    // Before the session stage has run, the world's game is not this load's, so null is returned
    // instead.
    return m_secondStage > kSessionStage ? m_world.GetGame() : nullptr;
}

qxMissionLoad::Step qxMissionLoad::Fail(const char* reason)
{
    // Once set, this makes IsLoaded() false and every later Run return Failed.
    m_failure = reason;
    Abandon();
    return Step::Failed;
}
