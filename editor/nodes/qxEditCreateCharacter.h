// qxEditCreateCharacter: the node of the character on foot (qxCreateCharacter): an action that shows the player
// definition it is built from, with Normal links into the runtime targets that skip the targets' consent. While
// the editor runs, the pose the designer picks in the game view becomes the character's position and rotation.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxCreateCharacter.h"

class qxEditCreateCharacter : public qxEditNodeOf<qxCreateCharacter>
{
    QX_DECLARE_MESSAGE_MAP(qxEditCreateCharacter, qxEditNodeOf<qxCreateCharacter>)

  public:
    static constexpr int32_t kDialog = 254;
    static constexpr int32_t kNameControl = 1097;
    static constexpr int32_t kWeaponControl = 1111;
    static constexpr int32_t kHealthControl = 1100;
    static constexpr int32_t kMaxHealthControl = 1102;
    static constexpr int32_t kSpawnControl = 1112;

    static constexpr const char16_t* kWeaponNames[] = {u"None", u"Rifle-Sniper", u"Rifle-Grenade"};

    explicit qxEditCreateCharacter(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditCreateCharacter"; }
    // The weapon chosen from its names.
    bool EditSettings(qxEditorUserInterface& ui) override;
    // The character's name, unchanged.
    void RefreshSummary() override;

  private:
    void OnSetPose(const qxTriggerSendOrientation& pose, const qxMessageContext& context);
};
