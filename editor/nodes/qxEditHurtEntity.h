// qxEditHurtEntity: the node of the action that damages what its targets report (qxHurtEntity): an action that
// shows its damage. It starts every link kind: Normal links go into the runtime targets, its one Subject link
// names the attacker's trigger (a new one replaces it), Target links name the victims' triggers in the order made,
// and an Alternate gesture completes and stores nothing. Its links skip the targets' consent.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxHurtEntity.h"

class qxEditHurtEntity : public qxEditNodeOf<qxHurtEntity>
{
  public:
    static constexpr int32_t kDialog = 255;
    static constexpr int32_t kDamageControl = 1100;
    static constexpr int32_t kTypeControl = 1033;

    static constexpr const char16_t* kDamageTypes[] = {u"Fire", u"Explosion", u"Bullet", u"Hit"};

    explicit qxEditHurtEntity(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditHurtEntity"; }
    bool CanStartLink(int32_t kind) const override;
    // The damage type is chosen from its names: a type from a file that names none shows no choice and is kept
    // until one is chosen, so no typed slip reaches the game as an unknown damage kind.
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "Damage = %.2f".
    void RefreshSummary() override;
};
