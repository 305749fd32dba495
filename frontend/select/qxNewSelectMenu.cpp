// qxNewSelectMenu: building the select screen, its keys and clicks, and the start of a single-player mission.
#include "frontend/select/qxNewSelectMenu.h"

#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "base/qxRandom.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxInputDevice.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "frontend/menus/qxFrontEnd.h"
#include "frontend/menus/qxMainMenu.h"
#include "frontend/multiplayer/qxMPScreen.h"
#include "frontend/multiplayer/qxNewCarMPSection.h"
#include "frontend/profile/qxProfile.h"
#include "frontend/select/qxNewCarSPSection.h"
#include "script/machinery/qxScriptServices.h"
#include "script/rush/qxRushCreatePlayerParameter.h"
#include "session/qxGameWorld.h"
#include "ui/qxWidgetMessages.h"
#include "vehicles/qxCarTypeTable.h"

#include <algorithm>

namespace
{
constexpr int32_t kKeyPageUp = 201;
constexpr int32_t kKeyPageDown = 209;
// Every position in this menu is in an 800 x 600 layout that Draw sets as the batch's virtual
// resolution, whatever the real screen size. An x of 800 or more is therefore off the right edge,
// which is where the back button starts.
constexpr float kLayoutWidth = 800.0f;
constexpr float kLayoutHeight = 600.0f;
// The computer players of a single-player Rush.
constexpr int32_t kAiPlayers = 3;

// Numbering restarts at 3 when the screen opens; an entity that outlived the last game keeps its handle, and
// a player is never offered one that is taken.
void SkipHandlesInUse(qxEntityManager& scene)
{
    // The next handle moves up until a lookup finds nothing: with 3 and 4 taken it goes from 3 to
    // 5. Only the next handle is tested, so this has to run again before each player is added.
    while (scene.FindObjectByHandle(scene.GetNextHandle()) != nullptr)
        scene.SetNextHandle(scene.GetNextHandle() + 1);
}
} // namespace

// Builds the backdrop, the contacts and the back button, but no car section: m_carSection stays
// null until CreateCarSection or CreateNetworkCarSection runs, which is why most methods test it
// first.
qxNewSelectMenu::qxNewSelectMenu(qxFrontEnd& frontEnd, qxFocusStack& focus, bool multiplayer)
    : m_frontEnd(frontEnd), m_focus(focus)
{
    QX_REGISTER_MESSAGE(qxItemClicked, OnItemClicked);
    QX_REGISTER_MESSAGE(qxItemStateChanged, OnItemStateChanged);
    QX_REGISTER_MESSAGE(qxKeyDownMessage, OnKeyDown);
    QX_REGISTER_MESSAGE(qxItemDoubleClicked, OnItemDoubleClicked);
    qxEngine& engine = frontEnd.GetEngine();
    SetEngine(&engine);
    SetFrameOn(false);
    SetPosition({0.0f, 0.0f});
    SetSize({kLayoutWidth, kLayoutHeight});
    qxVideoDevice* const video = UI().Video();
    // The menu's 3-D backdrop: the evening sky around the car preview.
    frontEnd.LoadEnvironment(kBackdropSky);
    if (qxCarTypeTable* const types = frontEnd.GetCarTypeTable())
        types->LoadCarTypes(false);
    // The contacts panel below is built with m_progress, so the profile's values have to be in it
    // before that.
    FollowProfile();
    // The text lookup keeps the engine's address and not this menu's, so the engine has to outlive
    // the contacts panel.
    qxEngine* const engineForText = &engine;
    m_contacts = std::make_unique<qxContactsPanel>(
        *this, &frontEnd.GetScriptServices(), frontEnd.GetProfile(), m_progress,
        [engineForText](int32_t key) { return engineForText->GetLanguages().GetText(key); }, multiplayer);
    Background().LoadTexture(video, u"MS_background.qxt");
    m_back.Text().text = engine.GetLanguages().GetText(kBackText);
    m_back.SetSize({200.0f, 30.0f});
    m_back.Text().PlaceInBox(UI(), {20.0f, 0.0f}, 30.0f);
    AddChild(&m_back);
    m_back.SetOwner(this);
    m_back.SetPosition({m_backX, m_backY});
    m_cursor.LoadTexture(video, u"Mouse.QXT");
}

// The sections belong to the unique_ptr members but are also listed as children of the base panel.
// Members are destroyed before the base class, so both are taken off the list here, while they
// still exist.
qxNewSelectMenu::~qxNewSelectMenu()
{
    m_focus.PopIf(this);
    if (m_spSection != nullptr)
        RemoveChild(m_spSection.get());
    if (m_mpSection != nullptr)
        RemoveChild(m_mpSection.get());
}

void qxNewSelectMenu::Sound(const char16_t* name) const
{
    UI().PlayWidgetSound(name);
}

// Takes a copy, so a later change in the profile shows only after the next call. Update repeats it
// each frame for single player and for a host, but not for a network client, whose values come
// through SetProgress.
void qxNewSelectMenu::FollowProfile()
{
    const qxProfile& profile = m_frontEnd.GetProfile();
    m_progress = {profile.respect, profile.money, profile.contactLevel, profile.missionCounter};
}

// The flag is held twice, here for the keys and the mission start and in the contacts panel, and
// both copies have to change together.
void qxNewSelectMenu::SetSinglePlayer(bool on)
{
    m_singlePlayer = on ? 1 : 0;
    m_contacts->SetSinglePlayer(on);
}

void qxNewSelectMenu::SetHost(bool on)
{
    m_host = on ? 1 : 0;
    m_contacts->SetHost(on);
}

void qxNewSelectMenu::CreateCarSection()
{
    // The lobby's section comes with the network game; a single-player section is made once.
    if (m_spSection == nullptr)
    {
        qxCarSectionServices services;
        services.engine = &m_frontEnd.GetEngine();
        services.carTypes = m_frontEnd.GetCarTypeTable();
        services.world = m_frontEnd.GetGameWorld();
        m_spSection = std::make_unique<qxNewCarSPSection>(services, m_frontEnd.GetProfile());
        AddChild(m_spSection.get());
        // The start button passes silent = true, so neither the click nor the refusal sound is
        // played from StartSinglePlayerGame on this path.
        m_spSection->SetStartHandler([this] { StartSinglePlayerGame(true); });
    }
    // A second call builds nothing: it makes the existing section current again and reloads the
    // profile's choices into it.
    m_carSection = m_spSection.get();
    ShowProfileChoices();
}

qxNewCarMPSection* qxNewSelectMenu::CreateNetworkCarSection(qxLobbySession session)
{
    // The old section has to leave the child list before the assignment to m_mpSection further
    // down destroys it.
    if (m_mpSection != nullptr)
        RemoveChild(m_mpSection.get());
    qxCarSectionServices services;
    services.engine = &m_frontEnd.GetEngine();
    services.carTypes = m_frontEnd.GetCarTypeTable();
    services.world = m_frontEnd.GetGameWorld();
    // The host flag is read here because the session is moved into the new section below and must
    // not be used after that.
    SetHost(session.host);
    // This tells only the contacts panel. The menu's own m_singlePlayer is left as it was, so the
    // caller has to have called SetSinglePlayer(false) to switch the keys and the start as well.
    m_contacts->SetSinglePlayer(false);
    m_mpSection = std::make_unique<qxNewCarMPSection>(services, m_frontEnd, *this, std::move(session));
    AddChild(m_mpSection.get());
    m_carSection = m_mpSection.get();
    ShowProfileChoices();
    return m_mpSection.get();
}

// Needs a current section: m_carSection is used without a test, so both callers set it first.
void qxNewSelectMenu::ShowProfileChoices()
{
    const qxProfile& profile = m_frontEnd.GetProfile();
    // The name first: choosing the car tells the other players both.
    m_carSection->GetNameField().SetText(profile.playerName);
    m_carSection->SelectCarByName(profile.lastCar, profile.lastColour);
    m_carSection->SetCarFlag(profile.lastCarFlag != 0);
}

// A lobby section may still exist while the single-player one is current; the comparison then
// gives null, so callers do not act on a section that is not in use.
qxNewCarMPSection* qxNewSelectMenu::GetNetworkSection() const
{
    return m_carSection != nullptr && m_carSection == m_mpSection.get() ? m_mpSection.get() : nullptr;
}

void qxNewSelectMenu::Back()
{
    // From here on Update and Input return at once, so the menu does no more work while another
    // screen takes over.
    m_leaving = 1;
    qxMPScreen* const browser = m_frontEnd.GetMultiplayerBrowser();
    if (GetNetworkSection() != nullptr && browser != nullptr)
    {
        // The host hears that this player goes (a host's own leave does nothing); the port is free again at
        // once, so the browser may host the next game straight away.
        m_mpSection->Leave();
        m_mpSection->CloseSession();
        m_frontEnd.GetEngine().SetMLP(browser, true);
        return;
    }
    m_frontEnd.GetEngine().PushMLP(m_frontEnd.GetMainMenu(), true);
}

void qxNewSelectMenu::Activate()
{
    const qxProfile& profile = m_frontEnd.GetProfile();
    m_contacts->SelectMission(profile.selectedContact, 0, profile.selectedMission);
    // The locks are worked out after the mission is selected and before IsPlayable is asked below,
    // so the answer is about the remembered mission.
    m_contacts->RefreshLocks();
    // The remembered mission (the one played last, or the one the last pay opened) when it is open; else the first
    // open one not won yet: a career that starts again after a game over remembers a row far below its open ones.
    if (m_singlePlayer != 0 && !m_contacts->IsPlayable())
    {
        m_contacts->SelectFirstOpen(profile.selectedContact, [&profile](const qxMissionInfo& mission) {
            // One won script is enough for the whole mission: with two variants and one of them
            // won, it counts as won. A mission without scripts counts as not won.
            return std::any_of(mission.scripts.begin(), mission.scripts.end(),
                               [&profile](const qxString& script) { return profile.HasWonRace(script); });
        });
    }
    // A key still held from the game (the throttle, say) moves nothing here until it has been let go.
    if (qxInputDevice* const input = UI().Input())
    {
        m_heldUp = input->IsDown(qxKeyUp) ? 1 : 0;
        m_heldDown = input->IsDown(qxKeyDown) ? 1 : 0;
    }
    if (m_carSection != nullptr)
    {
        m_carSection->Activate();
        ApplyMissionCars();
    }
    // The button starts at 900, beyond the right edge of the layout, and Update slides it to 540.
    m_backX = kBackEntryX;
    m_backY = 10.0f;
    m_back.SetPosition({m_backX, m_backY});
    // 1 means the screen is open and 2 that a mission was started from it. Input tests for more
    // than 1, while IsStarted is true for both.
    m_started = 1;
}

// Called each frame from Update and also when the mission list changes, so the car section follows
// the selection however it was moved. Null tells the section that no mission prescribes anything.
void qxNewSelectMenu::ApplyMissionCars()
{
    if (m_carSection == nullptr)
        return;
    const qxMissionInfo* const mission = m_contacts->IsPlayable() ? m_contacts->GetSelectedMissionInfo() : nullptr;
    if (mission == nullptr)
    {
        m_carSection->ApplyMissionCars(nullptr);
        return;
    }
    qxMissionCars cars;
    // The loop runs over the section's array, so the mission's array has to be at least as long.
    for (size_t j = 0; j < cars.forcedCars.size(); ++j)
        cars.forcedCars[j] = {mission->forcedCars[j].hash, mission->forcedCars[j].colour};
    cars.carFlagForbidden = mission->carFlagForbidden;
    m_carSection->ApplyMissionCars(&cars);
}

void qxNewSelectMenu::Update(float dt)
{
    if (m_leaving != 0)
        return;
    ApplyMissionCars();
    if (m_singlePlayer != 0 || m_host != 0)
        FollowProfile();
    qxNewPanel::Update();
    HoverTimer() += dt;
    m_contacts->Update(dt);
    if (m_carSection != nullptr)
        m_carSection->Update(dt);
    if (m_backX > kBackRestX)
    {
        // Each frame covers a share of the distance left: at 60 frames a second that is 9/60 =
        // 0.15, so the first step goes from 900 to 846. The limit of 1 makes a frame longer than
        // 1/9 second land on 540 instead of passing it.
        m_backX += (kBackRestX - m_backX) * std::min(1.0f, dt * 9.0f);
        m_back.SetPosition({m_backX, m_backY});
    }
}

// The click is heard only when the panel reports success. The panel's own arrow buttons reach it
// through OnItemClicked, which does not come through here.
void qxNewSelectMenu::PreviousContact()
{
    if (m_contacts->PreviousContact())
        Sound(u"click.wav");
}

void qxNewSelectMenu::NextContact()
{
    if (m_contacts->NextContact())
        Sound(u"click.wav");
}

// The order decides who gets a key: Escape first, then Enter to start, then the panel's widgets,
// the contacts, and last the arrow keys, which are held back while a text field needs them.
void qxNewSelectMenu::Input(qxFocusStack& stack)
{
    qxInputDevice* const input = UI().Input();
    if (input == nullptr || m_leaving != 0)
        return;
    const bool single = m_singlePlayer != 0;
    if (single && m_carSection != nullptr)
        m_carSection->GetStartButton().SetEnabled(m_contacts->IsPlayable());
    if (input->WasPressed(qxKeyEscape))
    {
        Sound(u"click.wav");
        Back();
        return;
    }
    // Read before the widgets handle their input, so the focus tests on the name field and the
    // chat line below describe the focus at the start of the frame, even if a click moves it
    // meanwhile.
    qxNewWidget* const top = stack.Top();
    const bool nameFieldFocused = m_carSection != nullptr && top == &m_carSection->GetNameField();
    // Enter starts the mission only when nothing but one entry is on the focus stack, or when the
    // mission list or the name field is on top. With another widget on top the key is left to that
    // widget.
    if ((input->WasPressed(qxKeyEnter) || input->WasPressed(qxKeyPadEnter)) && single && m_carSection != nullptr &&
        (stack.Size() == 1 || top == &m_contacts->GetCurrentList() || nameFieldFocused))
    {
        StartSinglePlayerGame(false);
        // m_started is 2 only after a successful start; a refused one lets the rest of the frame's
        // input run.
        if (m_started > 1)
            return;
    }
    qxNewPanel::Input(stack);
    // Handling the widgets can end in Back, through the back button for instance, so the flag is
    // tested a second time.
    if (m_leaving != 0)
        return;
    if (single || m_host != 0)
        m_contacts->Input(stack);
    if (single || m_host != 0)
    {
        if (input->WasPressed(kKeyPageUp))
            PreviousContact();
        if (input->WasPressed(kKeyPageDown))
            NextContact();
    }
    // The chat line captures what is typed, not the arrow keys: they choose the car on either page of the lobby,
    // unless the chat line itself has the focus. (A forced car does not change.)
    qxNewCarMPSection* const network = GetNetworkSection();
    const bool chatFocused = network != nullptr && top == &network->GetChatBox();
    const bool editing = m_carSection != nullptr && m_carSection->GetNameField().IsEditing();
    if (m_carSection != nullptr && !editing && !nameFieldFocused && !chatFocused)
    {
        if (input->WasPressed(qxKeyLeft))
        {
            m_carSection->PreviousCar();
            Sound(u"click.wav");
        }
        if (input->WasPressed(qxKeyRight))
        {
            m_carSection->NextCar();
            Sound(u"click.wav");
        }
    }
    // Once the key is seen released the block ends, and the next press moves the selection as
    // usual.
    if (m_heldUp != 0 && !input->IsDown(qxKeyUp))
        m_heldUp = 0;
    if (m_heldDown != 0 && !input->IsDown(qxKeyDown))
        m_heldDown = 0;
    // While the mission list itself has the focus, the menu leaves Up and Down alone. A network
    // client cannot move the selection with them at all.
    if ((single || m_host != 0) && !stack.IsTop(&m_contacts->GetCurrentList()))
    {
        if (m_heldUp == 0 && input->IsRepeating(qxKeyUp, 0.25f, 0.05f))
            m_contacts->PreviousMission();
        if (m_heldDown == 0 && input->IsRepeating(qxKeyDown, 0.25f, 0.05f))
            m_contacts->NextMission();
    }
}

void qxNewSelectMenu::Draw()
{
    qxSpriteBatch* const batch = UI().Batch();
    if (batch == nullptr)
        return;
    batch->SetVirtualResolution(kLayoutWidth, kLayoutHeight);
    if (Background().GetTexture() != nullptr)
        Background().Draw(UI(), {0.0f, 0.0f}, {kLayoutWidth, kLayoutHeight});
    // Drawing goes from back to front: backdrop, panel, contacts, and the cursor last so that
    // nothing covers it.
    qxNewPanel::Draw();
    m_contacts->Draw();
    if (const qxTexture* const cursor = m_cursor.GetTexture())
        m_cursor.Draw(UI(), Pointer(),
                      {static_cast<float>(cursor->GetImageWidth()), static_cast<float>(cursor->GetImageHeight())});
    batch->ResetVirtualResolution();
}

void qxNewSelectMenu::OnItemClicked(const qxItemPayload& item, const qxMessageContext&)
{
    if (item.widgetId == m_contacts->GetPreviousButton().GetId())
        m_contacts->PreviousContact();
    else if (item.widgetId == m_contacts->GetNextButton().GetId())
        m_contacts->NextContact();
    else if (item.widgetId == m_back.GetId())
        Back();
}

void qxNewSelectMenu::OnItemStateChanged(const qxItemStatePayload& state, const qxMessageContext&)
{
    if (state.widgetId == m_contacts->GetCurrentList().GetId())
    {
        // The locks come first because ApplyMissionCars asks whether the new selection is
        // playable.
        m_contacts->RefreshLocks();
        ApplyMissionCars();
    }
}

void qxNewSelectMenu::OnKeyDown(const qxKeyPayload& key, const qxMessageContext&)
{
    if (key.widgetId == GetId() && key.code == qxKeyEscape)
        Back();
}

void qxNewSelectMenu::OnItemDoubleClicked(const qxItemPayload& item, const qxMessageContext&)
{
    if (m_singlePlayer != 0 && item.widgetId == m_contacts->GetCurrentList().GetId())
        StartSinglePlayerGame(false);
}

// The checks come before anything is changed. Past them the choices are saved and the running
// session is ended, so a later false, from a player that cannot join or a mission that fails to
// start, does not undo either.
bool qxNewSelectMenu::StartSinglePlayerGame(bool silent)
{
    qxGameWorld* const world = m_frontEnd.GetGameWorld();
    qxCarTypeTable* const types = m_frontEnd.GetCarTypeTable();
    m_contacts->RefreshLocks();
    const qxMissionInfo* const mission = m_contacts->GetSelectedMissionInfo();
    // A mission without a script would start a session that nothing ends: it is not playable either.
    if (!m_contacts->IsPlayable() || mission == nullptr || mission->scripts.empty() || m_carSection == nullptr ||
        !m_carSection->IsUsable() || world == nullptr || types == nullptr)
    {
        if (!silent)
        {
            Sound(u"false.wav");
            // The locked-mission notice is for a selected mission that is not playable; other
            // reasons, such as an unusable car, give only the sound.
            if (!m_contacts->IsPlayable() && mission != nullptr)
                m_contacts->RefuseLocked();
        }
        return false;
    }
    if (!silent)
        Sound(u"Click.wav");

    qxProfile& profile = m_frontEnd.GetProfile();
    profile.playerName = m_carSection->GetPlayerName();
    m_carSection->GetSelectedCar(profile.lastCar, profile.lastColour);
    profile.selectedContact = m_contacts->GetCurrentContact();
    profile.selectedMission = m_contacts->GetSelectedMission();
    profile.lastCarFlag = m_carSection->GetCarFlag() ? 1 : 0;
    // The choices are kept at once: a mission that fails to load still leaves them in the file.
    profile.Save();

    // The result is an index into the scripts, which the check above has shown not to be empty.
    const int32_t variant = ChooseScriptVariant(mission->scripts, profile.raceResults, &RandomInt15);
    const qxString script = mission->scripts[static_cast<size_t>(variant)];
    // The profile keeps the player's own choice; only this race drops it. With the flag chosen and
    // the mission forbidding it, the profile still holds 1 and the player gets 0.
    const uint8_t carFlag = mission->carFlagForbidden != 0 ? 0 : profile.lastCarFlag;

    // A game still running under the menu ends before its handles are given out again.
    m_frontEnd.EndSession();
    const qxScriptStage stage = world->GetScriptStage();
    // The last session's players are cleared before the new ones are added, and the human player
    // is added first, ahead of the computer players.
    qxRushCreatePlayerParameter::ClearSession(stage);
    SkipHandlesInUse(world->GetEntityManager());
    qxRushCreatePlayerParameter* const player =
        qxRushCreatePlayerParameter::AddToSession(stage, world->GetNetwork(), u"Player 1");
    if (player == nullptr)
    {
        LogPrint("qxNewSelectMenu: the player could not join the scene; %s is not started", script);
        return false;
    }
    player->driverName = profile.playerName;
    player->carType = profile.lastCar;
    player->colour = profile.lastColour;
    player->carFlag = carFlag;

    std::vector<qxAiCarType> table;
    for (int32_t t = 0; t < types->GetCount(); ++t)
    {
        const qxCarType* const type = types->GetType(t);
        // A missing type still gets an entry, with no paint jobs, so that an index in this table
        // stays the type's number in the car type table; GetType(car.type) below relies on that.
        table.push_back(type != nullptr
                            ? qxAiCarType{type->settings.carClass, static_cast<int32_t>(type->paintJobs.size())}
                            : qxAiCarType{0, 0});
    }
    const int32_t playerType = types->FindCarType(profile.lastCar, true);
    // Read from the inside out: the mission's rule gives the candidates, kAiPlayers cars are drawn
    // from them at random, and the mission's forced cars are applied to the draw last.
    const std::vector<qxCarChoice> cars = ForceAiCars(
        DrawAiCars(AiCandidates(mission->aiCarRule, playerType, profile.lastColour, table), kAiPlayers, &RandomInt15),
        mission->forcedCars, [types](int32_t hash) { return types->FindCarTypeByHash(hash, false, {}); });
    // k counts from 1 because the human is Player 1: the first drawn car goes to "Player 2" with
    // driver "AI 1", the third to "Player 4" with "AI 3".
    for (int32_t k = 1; k <= static_cast<int32_t>(cars.size()); ++k)
    {
        SkipHandlesInUse(world->GetEntityManager());
        qxRushCreatePlayerParameter* const ai =
            qxRushCreatePlayerParameter::AddToSession(stage, world->GetNetwork(), FormatString("Player %d", k + 1));
        // A computer player that cannot join is left out and the race goes on with the others,
        // unlike the human player, without whom the start is given up.
        if (ai == nullptr)
            continue;
        const qxCarChoice& car = cars[static_cast<size_t>(k - 1)];
        ai->driverName = FormatString("AI %d", k);
        if (const qxCarType* const type = types->GetType(car.type))
            ai->carType = type->name;
        ai->colour = car.colour;
        ai->aiControlled = 1;
    }
    if (!m_frontEnd.StartMission(script))
        return false;
    // Set only after the mission has started, so that Input stops handling the frame in which
    // Enter started it.
    m_started = 2;
    return true;
}
