// The messages of the trigger graph: what triggers send each other when they fire, reset, switch on and off,
// report texts and poses, and what the game world sends them.
//
// Only qxTriggerMessage crosses the network (the host mirrors a firing to the same object on every peer): it
// is a wire record of one little-endian int32. The others are in-process records; some hold pointers or
// strings and must never be filled from a socket (AllowScriptMessages lists what a peer may accept).
#pragma once

#include "base/qxHash.h"
#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"

#include <cstdint>
#include <vector>

class qxCamera;
class qxEntityManager;
class qxFiringLink;
class qxSoundInstance;
class qxNetAllowList;

// A record of one byte whose content the receivers do not read (the force flag of qxTriggerDelay aside).
#define QX_SCRIPT_SIGNAL(Name)                                                                                         \
    struct Name                                                                                                        \
    {                                                                                                                  \
        static constexpr int32_t kMessageId = HashName(#Name);                                                         \
        Name();                                                                                                        \
        uint8_t value = 0;                                                                                             \
    };                                                                                                                 \
    static_assert(sizeof(Name) == 1)

// Destroys a script object; broadcast when a scene is reset and when a mission is (re)loaded.
QX_SCRIPT_SIGNAL(qxTriggerDestroy);
// Brings a trigger's running state back to its start (count, countdown, made entities...).
QX_SCRIPT_SIGNAL(qxTriggerReset);
// Switch a trigger's enabled flag on / off.
QX_SCRIPT_SIGNAL(qxTriggerEnable);
QX_SCRIPT_SIGNAL(qxTriggerDisable);
// Asked of every target before it is fired; a target that handles it is fired in the second pass. The byte
// is the firing's force flag.
QX_SCRIPT_SIGNAL(qxTriggerDelay);
// Asked before play so that actions load what they will need.
QX_SCRIPT_SIGNAL(qxTriggerPreCache);

// Fires a trigger. sender is the handle of the object that fired it; 0 and 1 are phase numbers for the kinds
// that run in two mirrored phases, which is why a mission's first objects get a handle of their own as sender.
struct qxTriggerMessage
{
    static constexpr int32_t kMessageId = HashName("qxTriggerMessage");
    static constexpr int32_t kWireSize = 4;

    explicit qxTriggerMessage(int32_t sender = 0);

    int32_t sender = 0;
};
static_assert(sizeof(qxTriggerMessage) == qxTriggerMessage::kWireSize);

// The alternate firing (a race gate's other branches); the same record.
struct qxTriggerAlternateMessage
{
    static constexpr int32_t kMessageId = HashName("qxTriggerAlternateMessage");

    explicit qxTriggerAlternateMessage(int32_t sender = 0);

    int32_t sender = 0;
};
static_assert(sizeof(qxTriggerAlternateMessage) == 4);

// The answer to "are you enabled": the receiver writes its flag.
struct qxTriggerEnabled
{
    static constexpr int32_t kMessageId = HashName("qxTriggerEnabled");

    qxTriggerEnabled();

    uint8_t enabled = 0;
};
static_assert(sizeof(qxTriggerEnabled) == 1);

// A text for the HUD: mode 0 the elapsed time or the count, 1 what remains, 2 "value/maximum". A trigger that
// has no text for the mode leaves the text as it is. In-process (string).
struct qxTriggerText
{
    static constexpr int32_t kMessageId = HashName("qxTriggerText");

    explicit qxTriggerText(int32_t mode = 0);

    qxString text;
    int32_t mode = 0;
};
static_assert(sizeof(qxTriggerText) == sizeof(qxString) + 8);

// A sound action hands the looping sound it started to the asker, which then owns it (and releases it through
// the audio device); none when it has none. In-process only (a pointer): never relayed to peers.
struct qxGetTriggerSound
{
    static constexpr int32_t kMessageId = HashName("qxGetTriggerSound");

    qxGetTriggerSound();

    qxSoundInstance* instance = nullptr;
};
static_assert(sizeof(qxGetTriggerSound) == 8);

// The mission editor's drawing of script objects in the game view, once per render pass. In-process (camera).
struct qxTriggerRender
{
    static constexpr int32_t kMessageId = HashName("qxTriggerRender");

    qxTriggerRender(qxCamera* camera, int32_t pass);

    qxCamera* camera = nullptr;
    int32_t pass = 0;
    int32_t passMask = 0; // 1 << pass
};
static_assert(sizeof(qxTriggerRender) == 16);

// The pose a placed script object stands for; the asker presets the origin and the identity rotation.
struct qxTriggerOrientation
{
    static constexpr int32_t kMessageId = HashName("qxTriggerOrientation");

    qxTriggerOrientation();

    qxVector3 position{0.0f, 0.0f, 0.0f};
    qxQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
};
static_assert(sizeof(qxTriggerOrientation) == 28);

// A pose the mission editor's designer picked in the game view for the selected objects; second is set while
// the key for an action's second pose is held.
struct qxTriggerSendOrientation
{
    static constexpr int32_t kMessageId = HashName("qxTriggerSendOrientation");

    qxTriggerSendOrientation();

    qxVector3 position{0.0f, 0.0f, 0.0f};
    qxQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t second = 0;
    uint8_t unused[3] = {};
};
static_assert(sizeof(qxTriggerSendOrientation) == 32);

// What an entity detector reports to its volume, and what the volume passes on to its enter and leave targets
// (qxVolumeEnter, qxVolumeLeave; qxVolumeNear has the same record). In-process.
struct qxVolumeReport
{
    static constexpr int32_t kEnterId = HashName("qxVolumeEnter");
    static constexpr int32_t kLeaveId = HashName("qxVolumeLeave");
    static constexpr int32_t kNearId = HashName("qxVolumeNear");

    qxVolumeReport(int32_t anchor = 0, int32_t entity = 0);

    // The entity the detector rides on; 0 for a volume that stands alone.
    int32_t anchor = 0;
    // The watched entity that entered or left.
    int32_t entity = 0;
};
static_assert(sizeof(qxVolumeReport) == 8);

// The host's script link to the same object on every peer: the next handle the host's scene gave out before it
// loaded the linked script, so that the peer's copies of its objects take the same handles. A wire record of two
// little-endian int32.
struct qxScriptLinkMessage
{
    static constexpr int32_t kMessageId = HashName("qxScriptLinkMessage");
    static constexpr int32_t kWireSize = 8;

    qxScriptLinkMessage(int32_t nextHandle = 0, int32_t sender = 0);

    int32_t nextHandle = 0;
    int32_t sender = 0;
};
static_assert(sizeof(qxScriptLinkMessage) == qxScriptLinkMessage::kWireSize);

// A pedestrian action's "make one pedestrian under this handle", which the host sends to the same action on every
// peer so that each machine has the pedestrian under the host's handle. A wire record of two little-endian int32.
struct qxCreatePedMessage
{
    static constexpr int32_t kMessageId = HashName("qxCreatePedMessage");
    static constexpr int32_t kWireSize = 8;

    qxCreatePedMessage(int32_t sender = 0, int32_t handle = 0);

    // The record from exactly kWireSize bytes; false (and out unchanged) for any other size or no bytes.
    static bool Decode(const void* data, int32_t size, qxCreatePedMessage& out);

    // The trigger that fired the action.
    int32_t sender = 0;
    int32_t handle = 0;
};
static_assert(sizeof(qxCreatePedMessage) == qxCreatePedMessage::kWireSize);

// A car action's "build this car under these handles", which the host sends to the same action on every peer
// before it builds its own car. The host also names the car type it resolved (its name hash), so that an unknown
// or empty type name, which picks a type at random, gives the same type on every machine. A wire record of four
// little-endian int32.
struct qxCreateCarMessage
{
    static constexpr int32_t kMessageId = HashName("qxCreateCarMessage");
    static constexpr int32_t kWireSize = 16;

    qxCreateCarMessage(int32_t sender = 0, int32_t carHandle = 0, int32_t driverHandle = 0, int32_t typeHash = 0);

    // The record from exactly kWireSize bytes; false (and out unchanged) for any other size or no bytes.
    static bool Decode(const void* data, int32_t size, qxCreateCarMessage& out);

    // The trigger that fired the action; the receiver does not use it.
    int32_t sender = 0;
    int32_t carHandle = 0;
    // The handle of the driver body, taken even when the car has none.
    int32_t driverHandle = 0;
    // HashCarTypeName of the type the host built.
    int32_t typeHash = 0;
};
static_assert(sizeof(qxCreateCarMessage) == qxCreateCarMessage::kWireSize);

// Enters the names of the script messages for diagnostics (the payload constructors do it too).
void RegisterScriptMessageNames();

// Adds the script messages a peer may take from the host, with their wire sizes, to a client router's list.
// The host itself never accepts them from a client: a client must not make the host's triggers fire.
void AllowScriptMessages(qxNetAllowList& peerList);

// Every entity the triggers of the list report through qxGetTriggerTarget, in list order.
std::vector<int32_t> CollectReportedTargets(qxEntityManager& manager, const std::vector<int32_t>& triggers);
// Hands one message to every object of the list that still exists. The list is read by index afresh each time,
// since a receiver may change it. A script object passing on what it got gives its place in the firing chain,
// which may stop the passing on.
void ForwardToEach(qxEntityManager& manager, const std::vector<int32_t>& list, int32_t messageId, void* payload,
                   int32_t size, qxFiringLink* link = nullptr);
