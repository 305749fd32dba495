// qxRushEndGame: closes a Rush (or any mission that pays out). Triggered while enabled, it books the rewards into
// the player's career on every machine that runs it, then either runs the game over (sender 0, or the money run
// out and the sender is not the host's mirrored 1): the host tells its peers (qxDeadSequence) and the running game
// loads "Scripts\GameOver.qxScript"; or ends normally: mirrored to the peers, the mission's result recorded, the
// cars changed, back to the front end, its targets fired.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <vector>

struct qxDeadSequence;
struct qxMissionReward;

class qxRushEndGame : public qxTrigger
{
    QX_DECLARE_CLASS(qxRushEndGame)
    QX_DECLARE_MESSAGE_MAP(qxRushEndGame, qxTrigger)

  public:
    static constexpr const char16_t* kGameOverScript = u"Scripts\\GameOver.qxScript";

    explicit qxRushEndGame(qxScriptServices* services = nullptr);

    void Trigger(int32_t sender);
    // A peer's copy of the host's game over: the scene takes the host's next handle (refused when it is not a
    // host handle or is in use), then the game over runs.
    void OnDeadSequence(const qxDeadSequence& message);

    int32_t respect = 0;
    int32_t money = 0;
    int32_t contacts = 0;
    // Car type numbers as decimal texts
    std::vector<qxString> earnCars;
    // Car type numbers as decimal texts
    std::vector<qxString> loseCars;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnDeadSequenceMessage(const qxDeadSequence& message, const qxMessageContext&);
    qxMissionReward MakeReward() const;
    void RunGameOver();
};
