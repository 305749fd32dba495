// Damage and target payloads: defaults, the send helpers and the ext-to-plain fallback.
#include "effects/tests/qxEffectsTestSupport.h"

#include "core/qxMessageIds.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxTargetMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Checks the damage and target messages from their default values up to delivery. Test entities
// register a callback per message id, the send helpers pass it a payload pointer and a size, and
// the returned 1 or 0 is compared with what the callbacks recorded. Sending works either straight
// to an entity pointer or through a manager that looks up a handle. Callbacks capture locals by
// reference, so those locals have to outlive each send.
TEST(qxDamageMessage, PayloadsStartZeroedAndRegisterTheirNames)
{
    qxDamageMessage plain;
    EXPECT_EQ(plain.attacker, 0);
    EXPECT_EQ(plain.direction.LengthSq(), 0.0f);
    EXPECT_EQ(plain.hitGeometry, nullptr);
    EXPECT_EQ(plain.amount, 0.0f);
    EXPECT_EQ(plain.kind, 0);
    EXPECT_EQ(plain.hitZone, 0);
    EXPECT_EQ(plain.forced, 0);
    qxExtDamageMessage ext;
    EXPECT_EQ(ext.damage.amount, 0.0f);
    EXPECT_EQ(ext.hitPoint.LengthSq(), 0.0f);
    EXPECT_EQ(ext.hitDirection.LengthSq(), 0.0f);
    EXPECT_EQ(ext.reserved, 0);
    EXPECT_EQ(NarrowString(GetMessageName(qxDamageMessage::kMessageId)), "qxDamageMessage");
    EXPECT_EQ(NarrowString(GetMessageName(qxExtDamageMessage::kMessageId)), "qxExtDamageMessage");
    // The id is the hash of the name string, so changing the spelling changes the id too.
    EXPECT_EQ(qxDamageMessage::kMessageId, HashName("qxDamageMessage"));

    qxTargetMessage target;
    EXPECT_EQ(target.geometry, nullptr);
    // The orientation is the exception to the zeroed fields: w starts at 1, the identity rotation.
    EXPECT_EQ(target.orientation.w, 1.0f);
    EXPECT_EQ(target.priority, 0.0f);
    EXPECT_EQ(NarrowString(GetMessageName(qxTargetMessage::kMessageId)), "qxTargetMessage");
}

// Each case builds a new victim and a new log, so handlers from one case cannot answer in the
// next. The order of the log shows which message arrived.
TEST(qxDamageMessage, ExtIsTriedFirstAndFallsBackToThePlainMessageWithItsFirstPart)
{
    struct Case
    {
        const char* receiver;
        bool handlesExt;
        bool handlesPlain;
        int32_t result;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"ext and plain: ext only", true, true, 1, {"ext"}},
        {"plain only: plain follows", false, true, 1, {"plain"}},
        {"neither: nothing applied", false, false, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.receiver);
        qxTestEntity victim;
        std::vector<std::string> heard;
        qxDamageMessage plainSeen;
        int32_t plainSize = 0;
        if (c.handlesExt)
            victim.On(qxExtDamageMessage::kMessageId, [&](void*, int32_t) { heard.push_back("ext"); });
        if (c.handlesPlain)
        {
            victim.On(qxDamageMessage::kMessageId, [&](void* payload, int32_t size) {
                heard.push_back("plain");
                // Copied out so that the bytes can be compared once the send has returned.
                std::memcpy(&plainSeen, payload, sizeof plainSeen);
                plainSize = size;
            });
        }
        qxExtDamageMessage hit;
        // Non-zero values differ from the defaults in plainSeen, so a payload that never arrived
        // would fail the comparison.
        hit.damage.attacker = 1234;
        hit.damage.amount = 10.0f;
        hit.damage.kind = qxDamageBullet;
        hit.damage.hitZone = 2;
        hit.hitPoint = {1, 2, 3};
        EXPECT_EQ(SendExtDamageMessage(&victim, hit, 0), c.result);
        EXPECT_EQ(heard, c.heard);
        // Only the fallback case reaches this: the size must be that of the plain struct, not the
        // ext one, and the bytes must equal the ext message's damage member.
        if (!c.handlesExt && c.handlesPlain)
        {
            EXPECT_EQ(plainSize, static_cast<int32_t>(sizeof(qxDamageMessage)));
            EXPECT_EQ(std::memcmp(&plainSeen, &hit.damage, sizeof plainSeen), 0);
        }
    }
    qxExtDamageMessage hit;
    EXPECT_EQ(SendExtDamageMessage(nullptr, hit, 0), 0);
}

TEST(qxDamageMessage, SendsByHandleOnlyToARegisteredReceiver)
{
    qxTestScene scene;
    qxTestEntity victim;
    float taken = 0.0f;
    victim.On(qxDamageMessage::kMessageId,
              [&](void* payload, int32_t) { taken += static_cast<qxDamageMessage*>(payload)->amount; });
    qxTestEntity deaf;
    scene.AddObject(&victim);
    scene.AddObject(&deaf);
    qxTestEntity gone;
    scene.AddObject(&gone);
    // Read while the entity is still registered, to give the table a handle that was once valid.
    const int32_t goneHandle = gone.GetHandle();
    scene.RemoveObject(&gone);

    qxDamageMessage damage;
    damage.amount = 5.0f;
    struct Case
    {
        const char* what;
        qxEntityManager* manager;
        int32_t handle;
        int32_t result;
    };
    const Case cases[] = {
        {"the victim", &scene, victim.GetHandle(), 1},  {"handle 0", &scene, 0, 0},
        {"no manager", nullptr, victim.GetHandle(), 0}, {"a freed handle", &scene, goneHandle, 0},
        {"no handler", &scene, deaf.GetHandle(), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SendDamageMessage(c.manager, c.handle, damage, 0), c.result);
    }
    // Five sends with one delivery leave 5; a second delivery would make it 10.
    EXPECT_EQ(taken, 5.0f);

    // A target that is gone leaves the query's defaults as they were.
    qxTargetMessage query;
    EXPECT_EQ(SendTargetMessage(&scene, goneHandle, query, 0), 0);
    EXPECT_EQ(query.orientation.x, 0.0f);
    EXPECT_EQ(query.orientation.w, 1.0f);
    EXPECT_EQ(query.position.LengthSq(), 0.0f);
    // The handler writes through the payload pointer, and the caller's query shows the 0.5
    // afterwards, so this message also carries an answer back.
    victim.On(qxTargetMessage::kMessageId,
              [](void* payload, int32_t) { static_cast<qxTargetMessage*>(payload)->priority = 0.5f; });
    EXPECT_EQ(SendTargetMessage(&scene, victim.GetHandle(), query, 0), 1);
    EXPECT_EQ(query.priority, 0.5f);
}
