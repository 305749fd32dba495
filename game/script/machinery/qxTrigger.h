// qxTrigger: the base of every object of a mission script (triggers, events, actions, the editor's notes).
// It gives each a place in the entity manager, an enabled flag, the ordered list of the objects it fires and
// the mission editor's node rectangle; it saves and loads these after a kind's own fields, and it holds the
// one firing routine every kind uses.
//
// Firing goes in two passes: targets that answer qxTriggerDelay come after all the others. Only the machine
// that owns the game fires (single player or the network host); the host mirrors each trigger to the same
// object on every peer, so the peers run the same objects under the same handles.
#pragma once

#include "script/machinery/qxScriptObject.h"

#include <cstdint>
#include <vector>

class qxDumpFields;
class qxEntityManager;
class qxScriptNetwork;
struct qxTriggerEnabled;
struct qxTriggerMessage;

// Fires the targets of list with sender as the firing object: nothing on a network client unless forced;
// first every registered target that does not handle qxTriggerDelay gets qxTriggerMessage {sender}, then,
// in a second pass, those that do. Handle 0 and unknown handles are skipped. The list is read afresh at every
// step, so targets that the handlers add or remove meanwhile are seen or missed by its length at that moment;
// objects the handlers destroy (the firing object included) stay allocated until the firing ends.
void FireTargets(qxEntityManager* manager, const qxScriptNetwork* network, int32_t sender,
                 const std::vector<int32_t>& list, bool force);
// On the host: qxTriggerMessage {sender} to the same handle on every peer, so that the peers' copy of the
// object runs its trigger too. Elsewhere nothing.
void MirrorTriggerMessage(qxScriptNetwork* network, int32_t handle, int32_t sender);

class qxTrigger : public qxScriptObject
{
    QX_DECLARE_CLASS(qxTrigger)
    QX_DECLARE_MESSAGE_MAP(qxTrigger, qxScriptObject)

  public:
    explicit qxTrigger(qxScriptServices* services = nullptr);

    // The operations of the base table.
    virtual void OnDestroy();
    virtual void Enable() { enabled = 1; }
    virtual void Disable() { enabled = 0; }

    // FireTargets over the own targets with the own handle as sender / with the sender given. The firing takes
    // its place in the services' firing chain, which cuts rings of triggers that would fire without end.
    void Fire(bool force = false);
    void FireFrom(int32_t sender, bool force = false);
    // FireTargets over another list, with the own handle as sender; the alternate one with
    // qxTriggerAlternateMessage.
    void FireList(const std::vector<int32_t>& list, bool force = false);
    void FireListAlternate(const std::vector<int32_t>& list, bool force = false);

    // The objects this trigger fires, in linking order; 0 where a reference was null when saved.
    std::vector<int32_t> targets;

  protected:
    // The saved fields: a kind walks its own first and ends with qxTrigger::Transfer (the node rectangle
    // and the targets).
    void Transfer(qxDumpFields& fields) override;
    // Sends the message to every registered target in order, directly (no delay pass, no host test). Like
    // firing, it reads the list afresh at each step, survives targets that destroy this object and takes its
    // place in the firing chain.
    void SendToTargets(int32_t messageId, void* payload, int32_t size);
    // MirrorTriggerMessage for this object.
    void Mirror(int32_t sender);
    qxScriptNetwork* GetNetwork() const;
    // Where a firing makes what it creates. A network client makes nothing of its own (it would exist on that
    // machine alone): it makes what its host's post names, under the host's handles. The host makes and posts
    // to its peers what it made.
    enum class Creation
    {
        kNone,
        kHere,
        kHereAndPeers
    };
    Creation CreationOnFiring() const;

  private:
    // FireWith of the message over the list, in the firing chain as this object.
    void FireInChain(int32_t messageId, int32_t sender, const std::vector<int32_t>& list, bool force);
    void OnDestroyMessage();
    void OnEnable();
    void OnDisable();
    void OnEnabledQuery(qxTriggerEnabled& query, const qxMessageContext&);
};

// The sender of a firing; 0 for a firing sent without a record.
int32_t TriggerSender(const qxTriggerMessage* message);
