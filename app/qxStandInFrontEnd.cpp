// Stand-in front end: the menu video mode, an empty main menu and the game world root.
#include "qxStandInFrontEnd.h"

#include "qxEngine.h"
#include "qxFont.h"
#include "qxGDIFont.h"
#include "qxLog.h"
#include "qxVideoDevice.h"
#include "qxWindow.h"
#include "world/qxEnvironment.h"
#include "world/qxGameWorld.h"

#include <vector>

void qxStandInProfile::ApplyMenuVideoMode(qxVideoDevice* video, qxWindow* window)
{
    if (video == nullptr || window == nullptr)
        return;
    std::vector<qxTexture*> noExtraWindows;
    video->Init(window, {window->width, window->height}, noExtraWindows);
}

qxStandInFrontEnd::qxStandInFrontEnd()
{
    m_mainMenu.SetName(u"Main menu");
    m_mainMenu.SetAlpha(1.0f);
}

qxStandInFrontEnd::~qxStandInFrontEnd()
{
    ReleaseGameWorld();
}

void qxStandInFrontEnd::Build(qxEngine& engine, qxWindow* window)
{
    m_video = engine.GetVideoDevice();
    m_window = window;
    if (m_gameWorld != nullptr || m_video == nullptr)
        return;
    qxGameWorldServices services;
    services.engine = &engine;
    services.video = m_video;
    services.frontEnd = this;
    services.fonts = [video = m_video](const qxGameFontSpec& spec, const qxString& face) {
        return std::unique_ptr<qxFont>(CreateFont(spec.characters, face, spec.size, spec.bold, spec.blur, spec.glow,
                                                  {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, video));
    };
    m_gameWorld = std::make_unique<qxGameWorld>(services);
    SetGameWorld(m_gameWorld.get());
}

void qxStandInFrontEnd::ReleaseGameWorld()
{
    if (m_gameWorld == nullptr)
        return;
    SetGameWorld(nullptr);
    // The sky's model has the world as its parameter parent: it goes first.
    m_gameWorld->GetWorld().SetEnvironment(nullptr);
    m_environment.reset();
    m_gameWorld.reset();
}

bool qxStandInFrontEnd::StartTestGame(qxEngine& engine)
{
    if (m_gameWorld == nullptr)
        return false;
    qxWorld& world = m_gameWorld->GetWorld();
    world.SetFileName(u"Maps\\World.QXW");
    m_environment = std::make_unique<qxEnvironment>();
    m_environment->CreateFromSky(u"Skies\\Sample", m_video, &world);
    world.SetEnvironment(m_environment.get());
    m_gameWorld->ResetScene();
    m_gameWorld->ClearLoaded();
    while (!m_gameWorld->IsLoaded())
        m_gameWorld->RunLoadStep();
    if (world.HasLoadFailed())
    {
        engine.SetMLP(&m_mainMenu, true);
        return false;
    }
    LogInfo("qxStandInFrontEnd: %s loaded: %d static and %d named objects", world.GetFileName(),
            static_cast<int32_t>(world.GetStaticObjects().size()),
            static_cast<int32_t>(world.GetNamedObjects().size()));
    engine.SetMLP(m_gameWorld.get(), true);
    return true;
}

void qxStandInFrontEnd::ShowMainMenuContinue(bool show)
{
    // Shown during a network game, the game world stays on the stack under the menu and keeps running.
    if (m_gameWorld == nullptr)
        return;
    const uint32_t running = qxMLPUpdateStacked | qxMLPKeepCovered;
    const uint32_t flags = m_gameWorld->GetFlags();
    m_gameWorld->SetFlags(show && m_gameWorld->GetClient() != nullptr ? flags | running : flags & ~running);
}

void qxStandInFrontEnd::ApplyMenuVideoMode()
{
    m_profile.ApplyMenuVideoMode(m_video, m_window);
}
