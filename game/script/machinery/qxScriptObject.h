// qxScriptObject: what every object of a mission script has, trigger or not: the mission editor's node
// rectangle, the enabled flag, the script services, and a saved form that one Transfer walks for both Save and
// Load (the qxSerializeSave and qxSerializeLoad messages, whose payload is the writer or the reader). qxTrigger
// builds on it; the volume trigger and the player-car splitter, laid out like triggers without being ones,
// build on it directly.
#pragma once

#include "base/qxLog.h"
#include "base/qxRepeatCount.h"
#include "base/qxString.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <cstdint>
#include <vector>

class qxDumpFields;
class qxSerializeLoad;
class qxSerializeSave;
struct qxScriptServices;

// The mission editor's node rectangle; the game keeps it and saves it back unchanged.
struct qxNodeRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};
static_assert(sizeof(qxNodeRect) == 16);

// The node rectangle as the dump holds it: four int32 in the order left, top, right, bottom.
void TransferNodeRect(qxDumpFields& fields, qxNodeRect& rect);

class qxScriptObject : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_MESSAGE_MAP(qxScriptObject, qxMessageReceiver)

  public:
    virtual void Save(qxSerializeSave& writer);
    virtual void Load(qxSerializeLoad& reader);

    bool IsEnabled() const { return enabled != 0; }

    qxNodeRect nodeRect;
    uint8_t enabled = 1;

  protected:
    // Services: what the object uses of the program; null in tests and tools that need nothing of it.
    explicit qxScriptObject(qxScriptServices* services);

    // The saved fields in file order, written or read.
    virtual void Transfer(qxDumpFields& fields) = 0;
    qxScriptServices* GetServices() const { return m_services; }
    // Hands the message to every object of the list that still exists, in the firing chain as this object: a list
    // that holds this object again, or leads back to it, would pass it on without end.
    void ForwardInChain(const std::vector<int32_t>& list, int32_t messageId, void* payload, int32_t size);
    // Logs a line at the level that this object says whenever it is fired, which a mission can do at every step
    // (a refusal, a missing file): said the first time, then only counted while it comes again the same, with one
    // more line and the count at every qxRepeatCount::kSayEvery-th. A line of the format that says something else
    // is said, and counted afresh.
    template <typename... A> void LogRepeatable(int32_t level, const char* format, const A&... args)
    {
        const qxString line = FormatString(format, args...);
        qxRepeatCount& count = RepeatsOf(format, &line);
        if (count.Count())
            LogAtLevel(level, "%s%s", line, count.Tail());
    }
    // The count of the repeats of the line under that key (its format, or any other key the object names a line
    // by), started afresh when a line is given that differs from the one counted.
    qxRepeatCount& RepeatsOf(const char* key, const qxString* line = nullptr);

  private:
    void OnSave(qxSerializeSave& save, const qxMessageContext&);
    void OnLoad(qxSerializeLoad& load, const qxMessageContext&);

    qxScriptServices* const m_services;
    struct Repeats
    {
        const char* key;
        qxString line;
        qxRepeatCount count;
    };
    // The repeatable lines said so far, by key; a handful at most.
    std::vector<Repeats> m_repeats;
};
