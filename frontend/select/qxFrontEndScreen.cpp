// qxFrontEndScreen: the select screen's layer operations.
#include "frontend/select/qxFrontEndScreen.h"

#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "frontend/menus/qxFrontEnd.h"
#include "script/machinery/qxScriptServices.h"
#include "script/rush/qxRushCreatePlayerParameter.h"
#include "session/qxGameWorld.h"

qxFrontEndScreen::qxFrontEndScreen(qxFrontEnd& frontEnd, bool multiplayer)
    : m_frontEnd(frontEnd), m_multiplayer(multiplayer ? 1 : 0)
{
    // The lobby's screen is named for what the player sees in it.
    SetName(multiplayer ? u"MPLobby" : u"FrontEnd");
    if (qxGameWorld* const world = frontEnd.GetGameWorld())
    {
        world->GetEntityManager().SetNextHandle(kFirstHandle);
        // Destroyed, not only taken out of the scene: nothing else would ever delete them.
        qxRushCreatePlayerParameter::ClearSession(world->GetScriptStage());
    }
    m_menu = std::make_unique<qxNewSelectMenu>(frontEnd, m_focus, multiplayer);
    m_focus.Push(m_menu.get());
    m_menu->SetSinglePlayer(false);
    m_menu->SetHost(true);
    frontEnd.GetProfileCommands().AddTo(*this);
}

qxFrontEndScreen::~qxFrontEndScreen()
{
    m_frontEnd.GetProfileCommands().RemoveFrom(*this);
    m_menu.reset();
}

void qxFrontEndScreen::Input()
{
    m_menu->Input(m_focus);
}

void qxFrontEndScreen::Update()
{
    m_menu->Update(m_frontEnd.GetEngine().GetFrameStep());
}

void qxFrontEndScreen::Render()
{
    m_menu->Draw();
}

void qxFrontEndScreen::Activate()
{
    m_released = false;
    if (m_multiplayer == 0)
    {
        m_menu->SetSinglePlayer(true);
        m_menu->CreateCarSection();
    }
    m_menu->Activate();
    SetAlpha(1.5f);
}
