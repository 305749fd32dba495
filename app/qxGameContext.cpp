// qxGameContext: building the game's pieces in the order the front end needs them, and their end.
#include "app/qxGameContext.h"

#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "frontend/menus/qxFrontEnd.h"
#include "session/qxGameWorld.h"
#include "vehicles/qxCarTypeTable.h"
#include "world/qxEnvironment.h"

qxGameContext::qxGameContext() = default;

qxGameContext::~qxGameContext()
{
    if (m_gameWorld == nullptr)
        return;
    // Once the session is over, the scripts reach the world no more: what they leave ends without it.
    m_scriptServices.stage = {};
    m_gameWorld->EndGame();
    m_gameWorld->GetEntityManager().DeletePending();
    // The sky's model has the world as its parameter parent: it goes first.
    m_gameWorld->GetWorld().SetEnvironment(nullptr);
    // The network role is the world's: the scripts hear it no more once the world goes.
    m_scriptServices.network = nullptr;
    m_frontEnd->SetCarTypeTable(nullptr);
    m_frontEnd->SetGameWorld(nullptr, nullptr);
}

void qxGameContext::Build(qxEngine& engine, qxFrontEnd& frontEnd, bool testSwitch)
{
    if (m_gameWorld != nullptr || engine.GetVideoDevice() == nullptr)
        return;
    m_frontEnd = &frontEnd;
    qxGameWorldServices services;
    services.engine = &engine;
    services.video = engine.GetVideoDevice();
    services.frontEnd = &frontEnd;
    services.testSwitch = testSwitch;
    services.driverControls = &frontEnd.GetDriverControls();
    services.profile = &frontEnd.GetScriptProfile();
    services.fonts = [&frontEnd](const qxGameFontSpec& spec, const qxString& face) {
        return frontEnd.MakeGameFont(spec, face);
    };
    m_gameWorld = std::make_unique<qxGameWorld>(services);
    frontEnd.SetGameWorld(m_gameWorld.get(), &m_scriptServices);
    frontEnd.BuildFrontEnd(testSwitch);
    m_carTypes = std::make_unique<qxCarTypeTable>(qxCarTypeServices{engine.GetVideoDevice(), engine.GetAudioDevice()});
    m_carTypes->LoadCarTypes(false);
    m_gameWorld->SetCarTypes(m_carTypes.get());
    frontEnd.SetCarTypeTable(m_carTypes.get());
    FillScriptServices(engine, frontEnd);
}

void qxGameContext::FillScriptServices(qxEngine& engine, qxFrontEnd& frontEnd)
{
    m_scriptServices.network = m_gameWorld->GetNetwork();
    m_scriptServices.profile = &frontEnd.GetScriptProfile();
    m_scriptServices.races = &frontEnd.GetRaceBook();
    m_scriptServices.career = &frontEnd.GetCareerBook();
    m_scriptServices.audio = engine.GetAudioDevice();
    m_scriptServices.carTypes = m_carTypes.get();
    m_scriptServices.stage = m_gameWorld->GetScriptStage();
}
