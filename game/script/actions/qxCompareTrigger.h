// qxCompareTrigger: a branch on entity membership. Triggered, it collects the entities that the triggers of list
// A report (or, when they report none, its sender) and those of list B, and fires its targets or its else list
// by whether an entity of the first set is among the second.
#pragma once

#include "base/qxString.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxCompareTrigger : public qxTrigger
{
    QX_DECLARE_CLASS(qxCompareTrigger)
    QX_DECLARE_MESSAGE_MAP(qxCompareTrigger, qxTrigger)

  public:
    explicit qxCompareTrigger(qxScriptServices* services = nullptr);

    // The editor's text of a mode: "!=" for 1, "==" for every other value; and back ("!=" 1, else 0).
    static qxString ModeText(int32_t mode);
    static int32_t ParseMode(const qxString& text);
    // The outcome: mode 1 "no entity of a is in b" (true for an empty a); every other mode "some entity of a
    // is in b", as the editor shows them (false for an empty a).
    static bool Compare(int32_t mode, const std::vector<int32_t>& a, const std::vector<int32_t>& b);

    // While enabled: compares and fires the targets (true) or the else list (false), with itself as sender.
    virtual void Trigger(int32_t sender);

    // 0 "==", 1 "!="
    int32_t compareMode = 0;
    // Triggers asked for the second set
    std::vector<int32_t> listB;
    // Triggers asked for the first set (the sender when empty)
    std::vector<int32_t> listA;
    // Fired when the test fails
    std::vector<int32_t> elseTargets;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    // A reset leaves it as it is; answered so that reset triggers find it.
    void OnReset() {}
};
