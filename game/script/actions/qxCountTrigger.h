// qxCountTrigger: counts the triggers it receives and passes one on only when the count compares with a
// limit as its operator says: every third time, only the first two times, from the fifth time on...
#pragma once

#include "base/qxString.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>

struct qxTriggerText;

class qxCountTrigger : public qxTrigger
{
    QX_DECLARE_CLASS(qxCountTrigger)
    QX_DECLARE_MESSAGE_MAP(qxCountTrigger, qxTrigger)

  public:
    // Operators, compared with the count before it grows: 0 "==", 1 "!=", 2 "<", 3 ">", 4 "<=", 5 ">=",
    // 6 "%" (the count is a multiple of the limit). Any other code counts and never fires.
    static constexpr int32_t kOperatorCount = 7;

    explicit qxCountTrigger(qxScriptServices* services = nullptr);

    // The editor's text of an operator; codes without one show as "==".
    static qxString OperatorText(int32_t operation);
    // The code of a text that is exactly an operator's text; 0 for anything else.
    static int32_t ParseOperator(const qxString& text);
    // Whether the count passes. "%" never passes with a limit of 0 and always with -1, the only results
    // that need no division that could fault.
    static bool Passes(int32_t operation, int32_t count, int32_t maxCount);

    // While enabled: mirrors the trigger to the peers, compares, counts, and fires the targets with the
    // sender it was fired by when the comparison passed.
    virtual void Trigger(int32_t sender);
    // The count goes back to its start, enabled or not.
    virtual void Reset() { count = startCount; }
    // Mode 0 the count, 1 what remains to the limit, 2 "count/limit"; other modes leave the text.
    virtual void Text(qxTriggerText& text) const;

    int32_t startCount = 0;
    int32_t maxCount = 0;
    // Not saved: the start count after loading, plus one for every trigger counted since.
    int32_t count = 0;
    int32_t operation = 2;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnReset();
    void OnText(qxTriggerText& text, const qxMessageContext&);
};
