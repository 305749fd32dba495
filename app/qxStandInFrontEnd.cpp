// Stand-in front end: the menu video mode, an empty main menu and the game world root.
#include "qxStandInFrontEnd.h"

#include "qxEngine.h"
#include "qxFont.h"
#include "qxGDIFont.h"
#include "qxVideoDevice.h"
#include "qxWindow.h"
#include "vehicles/qxCarTypeTable.h"
#include "world/qxGameWorld.h"

#include <vector>

void qxStandInProfile::ApplyMenuVideoMode(qxVideoDevice* video, qxWindow* window)
{
    if (video == nullptr || window == nullptr)
        return;
    std::vector<qxTexture*> noExtraWindows;
    video->Init(window, {window->width, window->height}, noExtraWindows);
}

qxStandInMainMenu::qxStandInMainMenu(qxEngine& engine) : m_engine(engine)
{
    SetName(u"Main menu");
    SetAlpha(1.0f);
}

void qxStandInMainMenu::Render()
{
    if (qxVideoDevice* const video = m_engine.GetVideoDevice())
        video->Clear(qxClearTarget | qxClearDepth | qxClearStencil, qxColor(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
}

qxStandInFrontEnd::qxStandInFrontEnd(qxEngine& engine) : m_mainMenu(engine)
{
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
    m_carTypes = std::make_unique<qxCarTypeTable>(qxCarTypeServices{m_video, engine.GetAudioDevice()});
    SetCarTypes(m_carTypes.get());
    m_carTypes->LoadCarTypes(false);
}

void qxStandInFrontEnd::ReleaseGameWorld()
{
    if (m_carTypes != nullptr)
    {
        SetCarTypes(nullptr);
        m_carTypes.reset();
    }
    if (m_gameWorld == nullptr)
        return;
    SetGameWorld(nullptr);
    m_gameWorld.reset();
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
