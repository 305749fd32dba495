// qxTrigger: the base of the script objects, its firing routine and its mirroring to network peers.
#include "script/machinery/qxTrigger.h"

#include "core/qxEntityManager.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxFiringChain.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"

#include <bit>
#include <functional>

// Sends trigger messages from a script object to the handles in a list. The four firing methods of
// qxTrigger meet in FireInChain, which takes a link in the firing chain and leaves the two passes
// to FireWith; SendToTargets takes a link as well but makes one plain pass. Both loops run inside
// a dispatch that defers deletes and look each handle up only when its turn comes, because a
// handler may change the list or destroy objects, the firing trigger included.
static_assert(std::endian::native == std::endian::little, "qxTriggerMessage is sent as the host's own bytes");

namespace
{

// Runs a piece of code as one dispatch of the manager. The manager defers deleting what is destroyed while it
// dispatches, so an object that a fired target destroys (the firing trigger and its target list included)
// stays allocated until the code has finished with it.
class qxDeferredDeletes : public qxMessageReceiver
{
  public:
    explicit qxDeferredDeletes(std::function<void()> run) : m_run(std::move(run)) {}

    void GetClassName(qxString& name) const override { name = u"qxDeferredDeletes"; }
    int32_t GetTypeId() const override { return HashName("qxDeferredDeletes"); }
    bool CanHandle(int32_t) const override { return true; }
    int32_t Handle(int32_t, void*, int32_t, int32_t) override
    {
        m_run();
        return 1;
    }

  private:
    std::function<void()> m_run;
};

// Runs the code as one dispatch of the manager (see qxDeferredDeletes).
void RunDeferringDeletes(qxEntityManager& manager, std::function<void()> run)
{
    // The dispatch is a local and the callers' lambdas capture by reference, so this relies on
    // SendToEach calling Handle before it returns.
    qxDeferredDeletes dispatch(std::move(run));
    manager.SendToEach({&dispatch}, 0, nullptr, 0, 0);
}

// link: the firing object's place in the firing chain; null for a firing from outside the script.
void FireWith(int32_t messageId, qxEntityManager* manager, const qxScriptNetwork* network, int32_t sender,
              const std::vector<int32_t>& list, bool force, qxFiringLink* link)
{
    // A network client runs only what the host mirrors to it.
    const bool fires = network == nullptr || network->HasServerRouter() || !network->HasClientRouter() || force;
    // Without a network, or with neither router, the firing goes ahead. A host passes by its
    // server router even if it has a client router too; a machine with only the client router
    // needs force.
    if (!fires || manager == nullptr)
        return;
    RunDeferringDeletes(*manager, [&] {
        qxTriggerDelay delay;
        qxTriggerMessage message;
        // With targets A, B, C of which only A answers the delay query, the order is B, C, A. The
        // query is put to a target again in the second pass.
        for (const bool secondPass : {false, true})
        {
            // An index checked against the current size survives handlers that grow or shrink the
            // list, where an iterator could dangle. If entry 1 removes itself while handled, the
            // old entry 2 moves into its place and this pass steps over it.
            for (size_t i = 0; i < list.size(); ++i)
            {
                qxMessageReceiver* const target = manager->FindObjectByHandle(list[i]);
                if (target == nullptr)
                    continue;
                // Targets get a pointer to the shared record and may write to it, so it is set
                // anew for each one, as is the sender below.
                delay.value = force ? 1 : 0;
                const bool delayed = target->Handle(qxTriggerDelay::kMessageId, &delay, sizeof(delay), 0) != 0;
                if (delayed != secondPass)
                    continue;
                message.sender = sender;
                target->Handle(messageId, &message, sizeof(message), 0);
                // Returning from the lambda ends both passes at once, so delayed targets not yet
                // reached get nothing.
                if (link != nullptr && link->Stops())
                    return;
            }
        }
    });
}

} // namespace

void FireTargets(qxEntityManager* manager, const qxScriptNetwork* network, int32_t sender,
                 const std::vector<int32_t>& list, bool force)
{
    FireWith(qxTriggerMessage::kMessageId, manager, network, sender, list, force, nullptr);
}

void MirrorTriggerMessage(qxScriptNetwork* network, int32_t handle, int32_t sender)
{
    if (network == nullptr || !network->HasServerRouter())
        return;
    const qxTriggerMessage message(sender);
    network->SendToPeers(handle, qxTriggerMessage::kMessageId, &message, qxTriggerMessage::kWireSize);
}

int32_t TriggerSender(const qxTriggerMessage* message)
{
    return message != nullptr ? message->sender : 0;
}

qxTrigger::qxTrigger(qxScriptServices* services) : qxScriptObject(services)
{
    // These three handlers only forward to the virtual OnDestroy, Enable and Disable, so a kind
    // that overrides one of those changes what the message does without registering it again.
    QX_REGISTER_MESSAGE(qxTriggerDestroy::kMessageId, OnDestroyMessage);
    QX_REGISTER_MESSAGE(qxTriggerEnable::kMessageId, OnEnable);
    QX_REGISTER_MESSAGE(qxTriggerDisable::kMessageId, OnDisable);
    QX_ON_MESSAGE(OnEnabledQuery);
}

void qxTrigger::OnDestroy()
{
    Destroy();
}

void qxTrigger::Transfer(qxDumpFields& fields)
{
    TransferNodeRect(fields, nodeRect);
    fields.RefList(targets);
}

void qxTrigger::Fire(bool force)
{
    FireInChain(qxTriggerMessage::kMessageId, GetHandle(), targets, force);
}

// Keeps the first sender visible down a relay. A team that fires a qxTriggerTarget still arrives
// as the sender at a qxMPCreateCar behind it, which needs the team's handle.
void qxTrigger::FireFrom(int32_t sender, bool force)
{
    FireInChain(qxTriggerMessage::kMessageId, sender, targets, force);
}

void qxTrigger::FireList(const std::vector<int32_t>& list, bool force)
{
    FireInChain(qxTriggerMessage::kMessageId, GetHandle(), list, force);
}

void qxTrigger::FireListAlternate(const std::vector<int32_t>& list, bool force)
{
    FireInChain(qxTriggerAlternateMessage::kMessageId, GetHandle(), list, force);
}

void qxTrigger::FireInChain(int32_t messageId, int32_t sender, const std::vector<int32_t>& list, bool force)
{
    qxEntityManager* const manager = GetManager();
    // The link carries this object's handle even if the sender is another, and has to live until
    // FireWith returns, which asks it after each target.
    qxFiringLink link(GetServices(), manager, GetHandle());
    if (link.Passes())
        FireWith(messageId, manager, GetNetwork(), sender, list, force, &link);
    else if (link.MayWait())
    {
        // Carried on once the stack has unwound, by this trigger if it is still there then.
        link.Wait([manager, handle = GetHandle(), messageId, sender, list, force] {
            if (qxTrigger* const trigger = manager->Find<qxTrigger>(handle))
                trigger->FireInChain(messageId, sender, list, force);
        });
    }
}

void qxTrigger::SendToTargets(int32_t messageId, void* payload, int32_t size)
{
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr)
        return;
    qxFiringLink link(GetServices(), manager, GetHandle());
    // A refused send is dropped, not put off as in FireInChain: the payload is the caller's
    // pointer and need not outlive this call.
    if (!link.Passes())
        return;
    RunDeferringDeletes(*manager, [&] {
        for (size_t i = 0; i < targets.size(); ++i)
        {
            qxMessageReceiver* const target = manager->FindObjectByHandle(targets[i]);
            if (target == nullptr)
                continue;
            // All targets share one payload, so what one handler writes into it the next one sees.
            target->Handle(messageId, payload, size, 0);
            if (link.Stops())
                return;
        }
    });
}

void qxTrigger::Mirror(int32_t sender)
{
    MirrorTriggerMessage(GetNetwork(), GetHandle(), sender);
}

qxScriptNetwork* qxTrigger::GetNetwork() const
{
    return GetScriptNetwork(GetServices());
}

qxTrigger::Creation qxTrigger::CreationOnFiring() const
{
    const qxScriptNetwork* const network = GetNetwork();
    // The server router is tested first because a host can have a client router as well and would
    // otherwise create nothing.
    if (network != nullptr && network->HasServerRouter())
        return Creation::kHereAndPeers;
    if (network != nullptr && network->HasClientRouter())
        return Creation::kNone;
    return Creation::kHere;
}

void qxTrigger::OnDestroyMessage()
{
    OnDestroy();
}

void qxTrigger::OnEnable()
{
    Enable();
}

void qxTrigger::OnDisable()
{
    Disable();
}

void qxTrigger::OnEnabledQuery(qxTriggerEnabled& query, const qxMessageContext&)
{
    query.enabled = enabled;
}
