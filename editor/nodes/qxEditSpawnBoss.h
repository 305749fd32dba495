// qxEditSpawnBoss: the node of the boss spawner (qxSpawnBoss): an action that shows its boss kind. Normal links
// go into the runtime targets, its one Subject link names the path trigger (a new one replaces it), Target links
// fill the trigger list in the order made. While the editor runs, the pose the designer picks in the game view
// becomes the boss's position and rotation.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxSpawnBoss.h"

class qxEditSpawnBoss : public qxEditNodeOf<qxSpawnBoss>
{
    QX_DECLARE_MESSAGE_MAP(qxEditSpawnBoss, qxEditNodeOf<qxSpawnBoss>)

  public:
    static constexpr int32_t kDialog = 288;
    static constexpr int32_t kKindControl = 1097;

    // The kinds the game spawns; any other name would spawn nothing.
    static constexpr const char16_t* kBossKinds[] = {u"Tank", u"Chopper", u"Rock"};

    explicit qxEditSpawnBoss(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditSpawnBoss"; }
    // Normal, Subject and Target; Alternate never.
    bool CanStartLink(int32_t kind) const override;
    // The kind is chosen from the game's kinds: a typed name could only spawn nothing. A name from a file that is
    // not among them shows no choice and is kept until one is chosen.
    bool EditSettings(qxEditorUserInterface& ui) override;
    // The boss kind, unchanged.
    void RefreshSummary() override;

  private:
    void OnSetPose(const qxTriggerSendOrientation& pose, const qxMessageContext& context);
};
