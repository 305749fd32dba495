// Payload records of the trigger graph: each names its message on construction, for diagnostics.
#include "script/machinery/qxScriptMessages.h"

#include "script/machinery/qxFiringChain.h"

#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessageReceiver.h"
#include "core/qxMessages.h"
#include "net/qxNetAllowList.h"
#include "script/actions/qxSpawnBoss.h"
#include "script/actions/qxSpawnTraffic.h"
#include "script/multiplayer/qxMPMessages.h"
#include "script/race/qxRaceMessages.h"
#include "script/rush/qxRushMessages.h"

#include <cstring>

// Constructs the payloads of script messages, unpacks two of them from raw bytes, lists what peers
// may send, and delivers messages to lists of objects. Building a payload registers its name as a
// side effect, and RegisterScriptMessageNames relies on that: it builds the records only to drop
// them again. Delivery looks up each target by handle and can be broken off by a link of the
// firing chain.
#define QX_SCRIPT_SIGNAL_NAME(Name)                                                                                    \
    Name::Name()                                                                                                       \
    {                                                                                                                  \
        RegisterMessageName(kMessageId, #Name);                                                                        \
    }

// The macro takes the name from the type itself, so renaming a type renames its message too; the
// constructors below spell theirs out and must be changed by hand.
QX_SCRIPT_SIGNAL_NAME(qxTriggerDestroy)
QX_SCRIPT_SIGNAL_NAME(qxTriggerReset)
QX_SCRIPT_SIGNAL_NAME(qxTriggerEnable)
QX_SCRIPT_SIGNAL_NAME(qxTriggerDisable)
QX_SCRIPT_SIGNAL_NAME(qxTriggerDelay)
QX_SCRIPT_SIGNAL_NAME(qxTriggerPreCache)
QX_SCRIPT_SIGNAL_NAME(qxTriggerEnabled)
QX_SCRIPT_SIGNAL_NAME(qxTriggerOrientation)
QX_SCRIPT_SIGNAL_NAME(qxTriggerSendOrientation)

qxTriggerMessage::qxTriggerMessage(int32_t sender_) : sender(sender_)
{
    RegisterMessageName(kMessageId, u"qxTriggerMessage");
}

qxTriggerAlternateMessage::qxTriggerAlternateMessage(int32_t sender_) : sender(sender_)
{
    RegisterMessageName(kMessageId, u"qxTriggerAlternateMessage");
}

qxTriggerText::qxTriggerText(int32_t mode_) : mode(mode_)
{
    RegisterMessageName(kMessageId, u"qxTriggerText");
}

qxGetTriggerSound::qxGetTriggerSound()
{
    RegisterMessageName(kMessageId, u"qxGetTriggerSound");
}

// The mask is a single bit chosen by the low five bits of the pass: 3 gives 8, and 33 wraps round
// to 1 and gives 2. The shift is done unsigned because pass 31 reaches the sign bit.
qxTriggerRender::qxTriggerRender(qxCamera* camera_, int32_t pass_)
    : camera(camera_), pass(pass_), passMask(static_cast<int32_t>(1u << (static_cast<uint32_t>(pass_) & 31u)))
{
    RegisterMessageName(kMessageId, u"qxTriggerRender");
}

// One record serves three messages that differ only in their id, so all three names are registered
// here.
qxVolumeReport::qxVolumeReport(int32_t anchor_, int32_t entity_) : anchor(anchor_), entity(entity_)
{
    RegisterMessageName(kEnterId, u"qxVolumeEnter");
    RegisterMessageName(kLeaveId, u"qxVolumeLeave");
    RegisterMessageName(kNearId, u"qxVolumeNear");
}

qxScriptLinkMessage::qxScriptLinkMessage(int32_t nextHandle_, int32_t sender_)
    : nextHandle(nextHandle_), sender(sender_)
{
    RegisterMessageName(kMessageId, u"qxScriptLinkMessage");
}

qxCreatePedMessage::qxCreatePedMessage(int32_t sender_, int32_t handle_) : sender(sender_), handle(handle_)
{
    RegisterMessageName(kMessageId, u"qxCreatePedMessage");
}

bool qxCreatePedMessage::Decode(const void* data, int32_t size, qxCreatePedMessage& out)
{
    // The size must match exactly, and a refused payload leaves out untouched.
    if (data == nullptr || size != kWireSize)
        return false;
    // Two little-endian int32, as this machine holds them (the trigger base asserts the byte order).
    std::memcpy(&out.sender, static_cast<const uint8_t*>(data), 4);
    std::memcpy(&out.handle, static_cast<const uint8_t*>(data) + 4, 4);
    return true;
}

qxCreateCarMessage::qxCreateCarMessage(int32_t sender_, int32_t carHandle_, int32_t driverHandle_, int32_t typeHash_)
    : sender(sender_), carHandle(carHandle_), driverHandle(driverHandle_), typeHash(typeHash_)
{
    RegisterMessageName(kMessageId, u"qxCreateCarMessage");
}

bool qxCreateCarMessage::Decode(const void* data, int32_t size, qxCreateCarMessage& out)
{
    if (data == nullptr || size != kWireSize)
        return false;
    // Four int32 in a row, at bytes 0, 4, 8 and 12. They are copied instead of read through a cast
    // pointer, since the data need not be aligned.
    const auto* const bytes = static_cast<const uint8_t*>(data);
    std::memcpy(&out.sender, bytes, 4);
    std::memcpy(&out.carHandle, bytes + 4, 4);
    std::memcpy(&out.driverHandle, bytes + 8, 4);
    std::memcpy(&out.typeHash, bytes + 12, 4);
    return true;
}

void RegisterScriptMessageNames()
{
    qxTriggerDestroy destroy;
    qxTriggerReset reset;
    qxTriggerEnable enable;
    qxTriggerDisable disable;
    qxTriggerDelay delay;
    qxTriggerPreCache preCache;
    qxTriggerEnabled enabled;
    qxTriggerOrientation orientation;
    qxTriggerSendOrientation sendOrientation;
    qxTriggerMessage message;
    qxTriggerAlternateMessage alternate;
    qxTriggerText text;
    qxGetTriggerSound sound;
    // The constructor only stores the camera, so null will do for a record that is never sent.
    qxTriggerRender render(nullptr, 0);
    qxGetTriggerTarget targets;
    qxVolumeReport volume;
    qxScriptLinkMessage link;
    qxCreatePedMessage ped;
    qxCreateCarMessage car;
}

// For the ped and car messages, the size given here is the same constant their Decode compares
// with, so a changed layout needs kWireSize and the copying changed together.
void AllowScriptMessages(qxNetAllowList& peerList)
{
    peerList.Allow(qxTriggerMessage::kMessageId, qxTriggerMessage::kWireSize);
    peerList.Allow(qxScriptLinkMessage::kMessageId, qxScriptLinkMessage::kWireSize);
    peerList.Allow(qxCreatePedMessage::kMessageId, qxCreatePedMessage::kWireSize);
    AllowMPMessages(peerList);
    peerList.Allow(qxCreateCarMessage::kMessageId, qxCreateCarMessage::kWireSize);
    AllowTrafficMessages(peerList);
    AllowRaceMessages(peerList);
    AllowRushMessages(peerList);
    peerList.Allow(qxSpawnBossMessage::kMessageId, qxSpawnBossMessage::kWireSize);
}

std::vector<int32_t> CollectReportedTargets(qxEntityManager& manager, const std::vector<int32_t>& triggers)
{
    qxGetTriggerTarget reported;
    for (const int32_t handle : triggers)
        manager.SendGetTriggerTarget(handle, &reported, 0);
    // A plain return would copy the list, because a member of a local object is not moved from by
    // itself.
    return std::move(reported.handles);
}

void ForwardToEach(qxEntityManager& manager, const std::vector<int32_t>& list, int32_t messageId, void* payload,
                   int32_t size, qxFiringLink* link)
{
    // Going by index and asking for the size each turn keeps the loop valid if a handler changes
    // the list, where an iterator could be left dangling.
    for (size_t i = 0; i < list.size(); ++i)
    {
        // Looked up just before use, since an earlier target's handler may have ended this one.
        qxMessageReceiver* const target = manager.FindObjectByHandle(list[i]);
        if (target == nullptr)
            continue;
        target->Handle(messageId, payload, size, 0);
        // Asked only once the target has returned, as a cut is made somewhere inside its Handle.
        // With a ring cut back to depth 0, the links at depth 1 and deeper answer true and leave
        // their loops, while the one at depth 0 clears the cut and goes on to its next target.
        if (link != nullptr && link->Stops())
            return;
    }
}
