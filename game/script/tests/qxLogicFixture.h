// What the mission-logic tests add to the script kit: stand-in entities that note the triggers they get, that
// report handles when asked for their targets, and mortal ones that take death listeners and die on demand.
#pragma once

#include "script/tests/qxScriptFixture.h"

#include "script/machinery/qxTrigger.h"
#include "vehicles/qxEntityKilled.h"

#include <cstdint>
#include <vector>

// Notes the triggers it gets, with their sender.
class qxTriggerNote : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxTriggerNote)
    QX_DECLARE_MESSAGE_MAP(qxTriggerNote, qxMessageReceiver)

  public:
    qxTriggerNote() { QX_ON_MESSAGE(OnTrigger); }

    std::vector<int32_t> senders;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
    {
        senders.push_back(TriggerSender(message));
    }
};

// Answers qxGetTriggerTarget by appending its list; a silent one (answers false) does not take the message.
class qxReporter : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxReporter)
    QX_DECLARE_MESSAGE_MAP(qxReporter, qxMessageReceiver)

  public:
    explicit qxReporter(std::vector<int32_t> reports = {}) : reports(std::move(reports)) { QX_ON_MESSAGE(OnGetTarget); }

    std::vector<int32_t> reports;

  private:
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
    {
        auto& handles = query.handles;
        handles.insert(handles.end(), reports.begin(), reports.end());
    }
};

// Takes listeners (once each, as cars do) and tells them of its death.
class qxMortal : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxMortal)
    QX_DECLARE_MESSAGE_MAP(qxMortal, qxMessageReceiver)

  public:
    qxMortal() { QX_ON_MESSAGE(OnAddListener); }

    void Die(int32_t killer)
    {
        qxEntityKilled killed{killer, GetHandle()};
        for (const int32_t listener : listeners)
        {
            if (qxMessageReceiver* const object = GetManager()->FindObjectByHandle(listener))
                object->Handle(qxEntityKilled::kMessageId, &killed, sizeof(killed), 0);
        }
    }

    std::vector<int32_t> listeners;

  private:
    void OnAddListener(const qxAddEntityListener& listener, const qxMessageContext&)
    {
        const int32_t handle = listener.handle;
        if (std::find(listeners.begin(), listeners.end(), handle) == listeners.end())
            listeners.push_back(handle);
    }
};

class qxLogicTest : public qxScriptTest
{
  protected:
    ~qxLogicTest() override
    {
        // The stand-ins leave the scene before the script goes.
        for (auto& entity : entities)
            scene.RemoveObject(entity.get());
    }

    template <typename T, typename... Args> T& AddEntity(Args&&... args)
    {
        auto entity = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *entity;
        entities.push_back(std::move(entity));
        scene.AddObject(&added);
        return added;
    }
    qxReporter& AddReporter(std::vector<int32_t> reports = {}) { return AddEntity<qxReporter>(std::move(reports)); }

    // What the object reports to an asker whose list held the given handles.
    std::vector<int32_t> Report(int32_t handle, std::vector<int32_t> before = {})
    {
        qxGetTriggerTarget asker;
        asker.handles = std::move(before);
        scene.SendGetTriggerTarget(handle, &asker, 0);
        return asker.handles;
    }

    // The handles of the probes.
    template <typename... P> static std::vector<int32_t> Handles(const P&... objects)
    {
        return {objects.GetHandle()...};
    }

    std::vector<std::unique_ptr<qxMessageReceiver>> entities;
};
