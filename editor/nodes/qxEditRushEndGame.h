// qxEditRushEndGame: the node of a Rush's end (qxRushEndGame): an action showing the money and respect it pays, and
// whether the mission pays it once only, whose Normal links skip the targets' consent. Its dialog edits the rewards and
// the whole lists of cars earned and lost.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/rush/qxRushEndGame.h"

class qxEditRushEndGame : public qxEditNodeOf<qxRushEndGame>
{
  public:
    static constexpr int32_t kDialog = 297;
    static constexpr int32_t kRespectControl = 1100;
    static constexpr int32_t kMoneyControl = 1101;
    static constexpr int32_t kContactsControl = 1102;
    static constexpr int32_t kEarnCarsControl = 1121;
    static constexpr int32_t kLoseCarsControl = 1122;

    explicit qxEditRushEndGame(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditRushEndGame"; }
    // Each car list is shown one name a line. A list left as shown is kept as it is; an edited one becomes its
    // lines, trimmed, empty lines left out.
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "Money = %d", "Respect = %d", and for an end that pays, whether it pays every win or, as the mission's
    // "Play once" asks, only until the mission has been won once.
    void RefreshSummary() override;
    // The mission root's "Play once"; the document tells every end (a new one pays once).
    void SetPlayOnce(bool playOnce);

  private:
    bool m_playOnce = true;
};
