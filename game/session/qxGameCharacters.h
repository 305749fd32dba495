// qxGameWorldCharacters: the game world root as its characters, drivers and pedestrians see it. Each question
// goes to the root as it stands then: its camera, its view ray, the game being played and the network session.
#pragma once

#include "characters/qxCharacterGame.h"

class qxGameWorld;

class qxGameWorldCharacters : public qxCharacterGame
{
  public:
    explicit qxGameWorldCharacters(qxGameWorld& world) : m_world(world) {}

    qxEntityCamera* GetCamera() const override;
    qxViewRay* GetViewRay() override;
    qxPlayer* GetLocalPlayer() const override;
    bool IsNearHumanPlayer(const qxVector3& point, float distance) const override;
    int32_t GetPedestrianOption() const override;
    bool IsBloodEnabled() const override;
    qxClientRouter* GetHostRouter() const override;
    bool IsHudShown() const override;
    void ToggleHud() override;
    qxMiniMapPictures GetMiniMap() const override;

  private:
    qxGameWorld& m_world;
};
