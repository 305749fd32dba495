// qxCountTrigger: counting, comparing and the HUD texts of the count.
#include "script/actions/qxCountTrigger.h"

#include "base/qxFormat.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"

#include <array>

namespace
{
// Indexed by operator code, so the order must match the cases of Passes. Transfer saves the bare
// code, so reordering would change what existing files mean.
constexpr std::array<const char16_t*, qxCountTrigger::kOperatorCount> kOperatorTexts = {u"==", u"!=", u"<", u">",
                                                                                        u"<=", u">=", u"%"};

// Counts and limits come from files: arithmetic on them wraps instead of overflowing.
int32_t WrappingSubtract(int32_t a, int32_t b)
{
    // Unsigned subtraction wraps by definition where signed overflow would be undefined: INT32_MAX
    // minus -1 gives INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
} // namespace

qxCountTrigger::qxCountTrigger(qxScriptServices* services) : qxTrigger(services)
{
    QX_REGISTER_MESSAGE(qxTriggerReset::kMessageId, OnReset);
    QX_ON_MESSAGE(OnTrigger);
    QX_ON_MESSAGE(OnText);
}

qxString qxCountTrigger::OperatorText(int32_t operation)
{
    // Code 0 takes the fallback too, which is the same text as its table entry; negative codes
    // never reach the index.
    return operation > 0 && operation < kOperatorCount ? kOperatorTexts[static_cast<size_t>(operation)] : u"==";
}

int32_t qxCountTrigger::ParseOperator(const qxString& text)
{
    for (int32_t code = 0; code < kOperatorCount; ++code)
    {
        if (text == kOperatorTexts[static_cast<size_t>(code)])
            return code;
    }
    return 0;
}

bool qxCountTrigger::Passes(int32_t operation, int32_t count, int32_t maxCount)
{
    switch (operation)
    {
    case 0:
        return count == maxCount;
    case 1:
        return count != maxCount;
    case 2:
        return count < maxCount;
    case 3:
        return count > maxCount;
    case 4:
        return count <= maxCount;
    case 5:
        return count >= maxCount;
    case 6:
        // A remainder by 0 (and of INT32_MIN by -1) faults on this hardware; every count is a multiple of -1.
        if (maxCount == 0)
            return false;
        // The -1 test must come before the division. With a limit of 3 the counts 0, 3 and 6 pass,
        // so a count starting at 0 passes on the very first trigger.
        return maxCount == -1 || count % maxCount == 0;
    default:
        return false;
    }
}

void qxCountTrigger::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    Mirror(sender);
    // Compared before counting: from 0 with "<" and a limit of 2, the counts 0 and 1 pass and the
    // third trigger, seeing 2, does not.
    const bool passes = Passes(operation, count, maxCount);
    // Subtracting -1 adds one with wrapping. The count is stored before firing, so a target that
    // resets this trigger meanwhile is not overwritten.
    count = WrappingSubtract(count, -1);
    if (passes)
        FireFrom(sender);
}

void qxCountTrigger::Text(qxTriggerText& text) const
{
    switch (text.mode)
    {
    case 0:
        text.text = FormatString("%d", count);
        break;
    case 1:
        // Goes negative once the count is past the limit: limit 5 and count 7 show -2.
        text.text = FormatString("%d", WrappingSubtract(maxCount, count));
        break;
    case 2:
        text.text = FormatString("%d/%d", count, maxCount);
        break;
    default:
        break;
    }
}

void qxCountTrigger::Transfer(qxDumpFields& fields)
{
    fields.Int(startCount);
    fields.Int(maxCount);
    fields.Int(operation);
    // Must follow the read of startCount. Writing leaves the running count alone.
    if (fields.IsReading())
        count = startCount;
    qxTrigger::Transfer(fields);
}

void qxCountTrigger::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}

void qxCountTrigger::OnReset()
{
    Reset();
}

void qxCountTrigger::OnText(qxTriggerText& text, const qxMessageContext&)
{
    Text(text);
}
