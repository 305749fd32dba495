// qxStartTrigger: the root of a mission script and the mission's header: the texts and image the front end
// lists it under, the rewards and car rules of a Rush, the teams of a multiplayer mission and how it starts.
//
// Read with the full-load flag clear (the mission list), it reads only its own settings: the node rectangle
// and the targets that follow in the file are left unread, and so is everything after them.
//
// Starting the mission fires the targets whether or not the trigger is enabled, hands the play-once flag to the
// running game and, with pause on start, holds the world until the player presses a key while the screen
// images among the targets keep running.
#pragma once

#include "base/qxString.h"
#include "script/machinery/qxTrigger.h"

#include <array>
#include <cstdint>
#include <vector>

class qxStartTrigger : public qxTrigger
{
    QX_DECLARE_CLASS(qxStartTrigger)
    QX_DECLARE_MESSAGE_MAP(qxStartTrigger, qxTrigger)

  public:
    // The teams of a multiplayer mission.
    struct Team
    {
        // 0 red, 1 blue, 2 green, 3 gold.
        int32_t team = 0;
        // The language text of the team's name.
        int32_t nameKey = 0;
        // Car type names the team may drive.
        std::vector<qxString> cars;
    };
    // A car type and paint for one of the four Rush player slots.
    struct ForcedCar
    {
        qxString car;
        int32_t colour = 0;
    };

    explicit qxStartTrigger(qxScriptServices* services = nullptr);

    // The mission starts: fires the targets with the sender it was started by.
    virtual void Start(int32_t sender);

    // Halt the world when the mission starts, until a key is pressed.
    uint8_t pauseOnStart = 0;
    // A linked script with this set is noted in the profile when it starts.
    uint8_t allowStart = 0;
    // Language texts of the mission's name and description.
    int32_t nameKey = 0;
    int32_t descriptionKey = 0;
    qxString internalName;
    qxString imageName;
    uint8_t multiplay = 0;
    std::vector<Team> teams;
    // Rush rewards, and what the mission asks of the profile.
    int32_t requiredRespect = 0;
    int32_t requiredMoney = 0;
    int32_t contacts = 0;
    // How the computer players' cars are chosen: 0 equal type, 1 equal colour, 2 equal class, 3 higher
    // class, 4 lower class.
    int32_t aiMode = 2;
    // No rewards for a mission the profile has already won.
    uint8_t playOnce = 1;
    std::array<ForcedCar, 4> forcedCars;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    // The mission starts: the targets fire, whether or not the trigger is enabled.
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
};
