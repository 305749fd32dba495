// qxCharacterGame: what the characters, drivers and pedestrians ask of the game that runs them, and
// qxDriverServices, what a driver works with. The session implements the game on its root and asks it afresh
// at each question, since the camera, the game being played and the network session come and go while the
// entities live; tests give their own.
#pragma once

#include "base/qxVector3.h"

#include <cstdint>

class qxClientRouter;
class qxDriverControls;
class qxEngine;
class qxEntityCamera;
class qxEntityManager;
class qxFont;
class qxPlayer;
class qxShader;
class qxTexture;
class qxViewRay;
class qxWorld;

// The mini-map's pictures and their shaders (any may be null).
struct qxMiniMapPictures
{
    qxTexture* mask = nullptr;
    qxShader* maskShader = nullptr;
    qxTexture* map = nullptr;
    qxShader* mapShader = nullptr;
    qxTexture* border = nullptr;
};

class qxCharacterGame
{
  public:
    virtual ~qxCharacterGame() = default;

    // The camera entity the frame draws with; null while there is none.
    virtual qxEntityCamera* GetCamera() const = 0;
    // The shared view ray, aimed at the city and its named objects as they stand now.
    virtual qxViewRay* GetViewRay() = 0;
    // The local player of the game being played; null without a game.
    virtual qxPlayer* GetLocalPlayer() const = 0;
    // Whether a human player's view record is within the distance of the point; true without a game.
    virtual bool IsNearHumanPlayer(const qxVector3& point, float distance) const = 0;
    // The front end's pedestrian option: 0 draws no pedestrians.
    virtual int32_t GetPedestrianOption() const = 0;
    virtual bool IsBloodEnabled() const = 0;
    // The router to the host while this machine is a network client (not also the host); null otherwise.
    virtual qxClientRouter* GetHostRouter() const = 0;
    // Whether the game being played shows the driving HUD; false without a game.
    virtual bool IsHudShown() const = 0;
    // The HUD key: the game's HUD goes on or off; nothing without a game.
    virtual void ToggleHud() = 0;
    // The mini-map of the game being played; all null without a game.
    virtual qxMiniMapPictures GetMiniMap() const = 0;
};

// What the human, AI and race drivers work with; every one must be given (the fonts may be null) and outlive
// the driver.
struct qxDriverServices
{
    // The scene the driver and its player join.
    qxEntityManager* scene = nullptr;
    // The city: its device, physics, parameters and bounds.
    qxWorld* city = nullptr;
    qxEngine* engine = nullptr;
    qxDriverControls* controls = nullptr;
    qxCharacterGame* game = nullptr;
    // The HUD's fonts for the speed and gear, and for the gear's suffix.
    qxFont* hudLarge = nullptr;
    qxFont* hudSmall = nullptr;
};
