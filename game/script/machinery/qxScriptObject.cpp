// qxScriptObject: the saved form's Save and Load, and passing a message on in the firing chain.
#include "script/machinery/qxScriptObject.h"

#include "core/qxEntityManager.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxFiringChain.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxSerializeLoad.h"
#include "script/machinery/qxSerializeSave.h"

#include <algorithm>
#include <cstring>

// Saving and loading both end in the derived class's Transfer: the message handlers call the
// virtual Save or Load, which wraps the writer or reader in a qxDumpFields, so one walk fixes the
// field order for both directions.
void TransferNodeRect(qxDumpFields& fields, qxNodeRect& rect)
{
    fields.Int(rect.left);
    fields.Int(rect.top);
    fields.Int(rect.right);
    fields.Int(rect.bottom);
}

qxScriptObject::qxScriptObject(qxScriptServices* services) : m_services(services)
{
    QX_ON_MESSAGE(OnSave);
    QX_ON_MESSAGE(OnLoad);
}

void qxScriptObject::Save(qxSerializeSave& writer)
{
    qxDumpFields fields(writer);
    Transfer(fields);
}

void qxScriptObject::Load(qxSerializeLoad& reader)
{
    qxDumpFields fields(reader);
    Transfer(fields);
}

void qxScriptObject::OnSave(qxSerializeSave& save, const qxMessageContext&)
{
    Save(save);
}

void qxScriptObject::OnLoad(qxSerializeLoad& load, const qxMessageContext&)
{
    Load(load);
}

void qxScriptObject::ForwardInChain(const std::vector<int32_t>& list, int32_t messageId, void* payload, int32_t size)
{
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr)
        return;
    // The link stays on the stack until ForwardToEach returns, so receivers that forward in turn
    // do so inside it.
    qxFiringLink link(m_services, manager, GetHandle());
    if (link.Passes())
        ForwardToEach(*manager, list, messageId, payload, size, &link);
}

// The key pointer is kept uncopied, so it must outlive this object. The returned reference points
// into m_repeats; a call with a new key may invalidate it.
qxRepeatCount& qxScriptObject::RepeatsOf(const char* key, const qxString* line)
{
    // By the text, not the address: one literal may have several addresses in a program.
    auto found = std::find_if(m_repeats.begin(), m_repeats.end(),
                              [key](const Repeats& repeats) { return std::strcmp(repeats.key, key) == 0; });
    // With one key, "3 left" twice keeps its count, then "2 left" replaces the entry and starts
    // afresh; a null line leaves an existing entry untouched.
    if (found == m_repeats.end())
        found = m_repeats.insert(m_repeats.end(), {key, line != nullptr ? *line : qxString(), qxRepeatCount()});
    else if (line != nullptr && *line != found->line)
        *found = {key, *line, qxRepeatCount()};
    return found->count;
}
