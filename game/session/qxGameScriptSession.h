// qxGameScriptSession: what the script objects ask of the game session, answered by the game world root that
// owns it: the game being played, the front end's menus and the makers of the entities the actions put into
// the scene.
#pragma once

#include "script/machinery/qxScriptSession.h"

// The forward declaration is enough here because the class holds only a reference; the source file
// includes the full type.
class qxGameWorld;

// One object implements three interfaces, and qxGameWorld::GetScriptStage hands out the same
// instance as session, front end and makers. It has no state besides the world reference, so all
// three see the same game at any moment.
class qxGameScriptSession : public qxScriptSession, public qxScriptFrontEnd, public qxScriptMakers
{
  public:
    explicit qxGameScriptSession(qxGameWorld& world) : m_world(world) {}

    qxEntityCamera* GetCamera() const override;
    bool HasGame() const override;
    qxPlayer* GetLocalPlayer() const override;
    void SetLocalPlayer(const qxPlayer* player) override;
    void ShowMissionMessage(int32_t kind, int32_t key, float volume) override;
    const qxString* GetShownMessage() const override;
    void SetSubtitleBars(int32_t handle) override;
    bool IsHudShown() const override;
    qxShader* GetMapShader() const override;
    qxPoint ProjectToRadar(const qxVector3& point) const override;
    qxString GetScriptName() const override;
    qxString GetScriptPath() const override;
    uint8_t GetMissionFlag() const override;
    void SetMissionFlag(uint8_t flag) override;
    // The result is returned along with four output parameters, which are meaningful only when it
    // is not -1.
    int32_t FindMissionHelper(const qxString& prefix, int32_t start, qxString& rest, qxVector3& pointA,
                              qxVector3& pointB, qxVector3& direction) const override;
    int32_t GetHumanPlayerCount() const override;
    qxVector3 GetHumanPlayerPosition(int32_t index) const override;
    void AddHumanPlayer(int32_t handle) override;
    bool IsScriptedGame() const override;
    void LoadAndStartScript(const qxString& path) override;
    void PauseUntilAnyKey() override;
    void AddToPauseList(int32_t handle) override;
    float GetTimeScale() const override;
    void SetTimeScale(float scale) override;
    void RequestSkyRefresh() override;
    qxFont* GetFont(qxScriptFont font) const override;
    qxCarPreviewTable& GetCarPreviews() override;
    qxMeshInstance* GetUnitSphereMesh() override;
    std::vector<int32_t>& GetPlayerRecords() override;
    bool IsNetworkClient() const override;
    qxEntityManager* GetClientScene() const override;
    int32_t GetClientId() const override;
    void StopServer() override;

    void ShowCredits() override;
    void ShowMainMenu() override;
    void ShowMainMenuContinue(bool show) override;

    // The network argument is passed through into the returned bundle as a plain pointer, so it
    // has to stay alive as long as the objects built from that bundle use it.
    qxCarServices CarServices(qxScriptNetwork* network) const override;
    qxPedServices PedServices() const override;
    qxBossServices BossServices(qxScriptNetwork* network) const override;
    qxCharacterServices CharacterServices() const override;
    qxAnimatedDriverServices AnimatedDriverServices(qxScriptNetwork* network) const override;
    std::unique_ptr<qxHumanDriver> MakeHumanDriver() const override;
    std::unique_ptr<qxAIDriver> MakeAIDriver() const override;
    std::unique_ptr<qxRaceDriver> MakeRaceDriver() const override;

  private:
    // Being a reference, it cannot be null or pointed at another world. It also lets const methods
    // reach a world they can change: const here promises only that the session itself stays the
    // same.
    qxGameWorld& m_world;
};
