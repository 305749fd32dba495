// qxMainMenu: what each item does.
#include "frontend/menus/qxMainMenu.h"

#include "audio/qxVolumeGroup.h"
#include "base/qxLog.h"
#include "core/qxEngine.h"
#include "core/qxInputDevice.h"
#include "frontend/menus/qxCreditsPage.h"
#include "frontend/menus/qxFrontEnd.h"
#include "frontend/menus/qxOptionsMenu.h"
#include "frontend/multiplayer/qxMPScreen.h"
#include "session/qxGameWorld.h"

qxMainMenu::qxMainMenu(qxFrontEnd& frontEnd, qxClassicMenuEffect& effect, qxFont* font)
    : qxClassicMenu(frontEnd.GetEngine(), frontEnd.GetMenuShared(), effect, u"Main", 0, 6, 158.0f, font),
      m_frontEnd(frontEnd)
{
    SetBackgroundName(u"Menu.QXT");
}

void qxMainMenu::Input()
{
    qxClassicMenu::Input();
    qxInputDevice* const input = GetEngine().GetInputDevice();
    if (GetEngine().GetCurrentMLP() != this || input == nullptr)
        return;
    if (IsItemEnabled(kContinue) && input->WasPressed(qxKeyEscape))
    {
        SetCurrentItem(kContinue);
        Select();
    }
}

void qxMainMenu::Select()
{
    qxEngine& engine = GetEngine();
    qxProfile& profile = m_frontEnd.GetProfile();
    // Single player or the browser leaves a network game running under the menu: the others hear it at once (the
    // connections close) rather than when the next mission here would end it, and nothing reads the connection
    // meanwhile.
    const int32_t item = GetCurrentItem();
    if (item == kSinglePlayer || item == kMultiplayer)
    {
        if (qxGameWorld* const world = m_frontEnd.GetGameWorld(); world != nullptr && world->GetClient() != nullptr)
        {
            LogPrint("qxMainMenu: this machine leaves the network game");
            m_frontEnd.EndSession();
        }
    }
    switch (item)
    {
    case kContinue:
        if (qxGameWorld* const world = m_frontEnd.GetGameWorld())
        {
            engine.PushMLP(world, true);
            if (qxAudioDevice* const audio = engine.GetAudioDevice())
                audio->Volumes().effects.SetVolume(profile.settings.effectsVolume.current);
        }
        break;
    case kMultiplayer:
        m_frontEnd.singlePlayerChoice = 0;
        // Multiplayer too waits for the prologue.
        if (profile.prologueDone == 0)
            m_frontEnd.StartMission(qxFrontEnd::kPrologueScript);
        else if (qxMPScreen* const browser = m_frontEnd.GetMultiplayerBrowser())
            engine.PushMLP(browser, true);
        break;
    case kSinglePlayer:
        m_frontEnd.singlePlayerChoice = 1;
        // A new player starts with the prologue; after it, the missions are chosen on the select screen.
        if (profile.prologueDone != 0)
            m_frontEnd.OpenSelectScreen(false);
        else
            m_frontEnd.StartMission(qxFrontEnd::kPrologueScript);
        break;
    case kOptions:
        engine.PushMLP(m_frontEnd.GetOptionsMenu(), true);
        break;
    case kCredits:
        engine.PushMLP(m_frontEnd.GetCreditsLayer(), true);
        break;
    case kQuit:
        engine.Stop();
        break;
    default:
        break;
    }
}
