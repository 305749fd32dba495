// Typed objects and message maps: class names and ids, base-class fallback, the last-hit cache, registration
// from several threads and from static initialisers, message ids and names, payload records.
#include "core/qxMessageIds.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxMessages.h"
#include "core/qxTypedObject.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

// The retry path of HashName: qxSceneAdd is not positive from start values 0 and 1.
static_assert(static_cast<uint32_t>(qxSceneAdd) == 0x2832DB77u);
// The casts only expose the bits. Both values are below 0x80000000, so the ids are positive as
// int32_t.
static_assert(static_cast<uint32_t>(qxSceneDel) == 0x443739AAu);

namespace
{

// Root of the three-class chain used by the lookup tests. Each handler appends a line to calls, so
// a test sees which class answered and in what order.
class qxTestBase : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxTestBase)
    QX_DECLARE_MESSAGE_MAP(qxTestBase, qxMessageReceiver)

  public:
    qxTestBase()
    {
        // The order of registration fixes the index of each entry: qxUpdate gets 0 and qxRender
        // gets 1. The last-hit test relies on this.
        QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
        QX_REGISTER_MESSAGE(qxRender, OnRender);
    }

    std::vector<std::string> calls;

  private:
    // A result of its own, which must not reach the caller.
    int32_t OnUpdate(const qxStepPayload& step, const qxMessageContext& context)
    {
        calls.push_back("base update " + std::to_string(step.seconds) + " " + std::to_string(context.extra));
        return 7;
    }
    void OnRender(const qxRenderPayload&, const qxMessageContext&) { calls.push_back("base render"); }
};

class qxTestDerived : public qxTestBase
{
    QX_DECLARE_CLASS(qxTestDerived)
    QX_DECLARE_MESSAGE_MAP(qxTestDerived, qxTestBase)

  public:
    // The base constructor has already filled the base map when this body runs. These two go into
    // the map of this class, with qxRender at index 0 and qxFinalUpdate at 1.
    qxTestDerived()
    {
        QX_REGISTER_MESSAGE(qxRender, OnRender);
        QX_REGISTER_MESSAGE(qxFinalUpdate, OnFinalUpdate);
    }

  private:
    // Not a virtual override: this handler replaces the base one only because the lookup searches
    // the derived map first.
    void OnRender(const qxRenderPayload& render, const qxMessageContext&)
    {
        calls.push_back("derived render pass " + std::to_string(render.pass));
    }
    void OnFinalUpdate(const qxStepPayload&, const qxMessageContext&) { calls.push_back("derived final"); }
};

// Declares neither a class nor a map: it is a qxTestDerived to the message system.
class qxTestPlain : public qxTestDerived
{
};

TEST(qxTypedObject, ReportsItsClassOrItsNearestDeclaringBase)
{
    qxTestDerived derived;
    qxTestPlain plain;
    const qxTypedObject& typed = plain;
    qxString name;
    derived.GetClassName(name);
    EXPECT_EQ(name, qxString("qxTestDerived"));
    EXPECT_EQ(derived.GetTypeId(), HashName("qxTestDerived"));
    // The call goes through a base reference to show that the answer comes from the object.
    // qxTestPlain declares no class, so the one above it is reported.
    typed.GetClassName(name);
    EXPECT_EQ(name, qxString("qxTestDerived"));
    EXPECT_EQ(typed.GetTypeId(), qxTestDerived::kTypeId);
    EXPECT_EQ(static_cast<const qxTypedObject&>(qxTestBase()).GetTypeId(), HashName("qxTestBase"));
}

TEST(qxMessageMap, OwnHandlerWinsAndTheBaseAnswersTheRest)
{
    qxTestPlain object;
    qxMessageReceiver& receiver = object;
    qxRenderPayload render;
    render.pass = 3;
    qxStepPayload step{0.25f};

    // Both classes handle qxRender, yet only the derived handler runs; the base one is not called
    // in addition.
    EXPECT_EQ(receiver.Handle(qxRender, &render, sizeof(render), 0), 1);
    EXPECT_EQ(receiver.Handle(qxUpdate, &step, sizeof(step), 9), 1); // the handler's 7 stays inside
    EXPECT_EQ(receiver.Handle(qxFinalUpdate, &step, sizeof(step), 0), 1);
    // No class in the chain has a handler for this id, so the result is 0 and calls gets no line.
    EXPECT_EQ(receiver.Handle(qxSceneAdd, nullptr, 1, 0), 0);
    EXPECT_EQ(object.calls,
              (std::vector<std::string>{"derived render pass 3", "base update 0.250000 9", "derived final"}));

    EXPECT_TRUE(receiver.CanHandle(qxUpdate));
    EXPECT_TRUE(receiver.CanHandle(qxRender));
    EXPECT_FALSE(receiver.CanHandle(qxSceneDel));
    // The search goes from a class to its base and not the other way, so a plain base object does
    // not know a handler registered by the derived class.
    EXPECT_FALSE(qxTestBase().CanHandle(qxFinalUpdate));
}

TEST(qxMessageMap, BaseOnlyIdLeavesTheDerivedLastHitAlone)
{
    // Constructing the object registers the handlers, so it must exist before the maps are
    // examined. The maps are reached through the class, not the object.
    const qxTestDerived object;
    const qxMessageMap& derivedMap = qxTestDerived::GetMessageMap();
    const qxMessageMap& baseMap = qxTestBase::GetMessageMap();
    ASSERT_EQ(derivedMap.GetBase(), &baseMap);
    ASSERT_EQ(derivedMap.GetEntryCount(), 2);

    ASSERT_TRUE(object.CanHandle(qxFinalUpdate));
    EXPECT_EQ(derivedMap.GetLastHit(), 1);
    // The derived map has no entry for qxUpdate, so the hit is recorded in the base map at index
    // 0. The derived map keeps index 1 from the lookup before.
    ASSERT_TRUE(object.CanHandle(qxUpdate));
    EXPECT_EQ(derivedMap.GetLastHit(), 1);
    EXPECT_EQ(baseMap.GetLastHit(), 0);
}

// Constructors that register different handlers append after lookups have run; the cache and the entries
// must stay valid across the growth of the table (past one storage block).
class qxTestSubsets : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxTestSubsets)
    QX_DECLARE_MESSAGE_MAP(qxTestSubsets, qxMessageReceiver)

  public:
    static constexpr int32_t kExtraIds = 40;

    qxTestSubsets() { QX_REGISTER_MESSAGE(qxUpdate, OnMessage); }
    // The unnamed number only selects this constructor. It does not register qxUpdate, which a
    // default construction must have done before.
    explicit qxTestSubsets(int32_t)
    {
        // One flag for each id, shared by all constructions, so the first object registers all 40
        // handlers and later ones add nothing. Constant initialisation makes the flags ready
        // before any constructor can run.
        static constinit std::atomic<uint8_t> flags[kExtraIds]{};
        for (int32_t i = 0; i < kExtraIds; ++i)
            GetMessageMap().Register(flags[i], 1000 + i, &qxMessageThunk<qxTestSubsets, &qxTestSubsets::OnMessage>);
    }

    int32_t count = 0;

  private:
    void OnMessage() { ++count; }
};

TEST(qxMessageMap, LookupsStayValidWhileTheTableGrows)
{
    qxTestSubsets first;
    ASSERT_TRUE(first.CanHandle(qxUpdate));
    EXPECT_EQ(qxTestSubsets::GetMessageMap().GetLastHit(), 0);

    // Adds the ids 1000 to 1039 after a lookup has already stored a last hit, which is the
    // situation under test.
    qxTestSubsets second(1);
    qxTestSubsets third(1); // registers nothing more
    EXPECT_EQ(qxTestSubsets::GetMessageMap().GetEntryCount(), 1 + qxTestSubsets::kExtraIds);
    EXPECT_EQ(second.Handle(qxUpdate, nullptr, 0, 0), 1);
    for (int32_t i = 0; i < qxTestSubsets::kExtraIds; ++i)
    {
        ASSERT_EQ(second.Handle(1000 + i, nullptr, 0, 0), 1) << i;
        // Index 0 belongs to qxUpdate, so id 1000 + i sits at 1 + i; id 1039, for example, is at
        // index 40.
        ASSERT_EQ(qxTestSubsets::GetMessageMap().GetLastHit(), 1 + i);
    }
    // Id 1040 is the first one past the registered range.
    EXPECT_EQ(third.Handle(1000 + qxTestSubsets::kExtraIds, nullptr, 0, 0), 0);
    // One qxUpdate and 40 extra messages reached this object. The CanHandle call on the first
    // object only looked up a handler and ran none.
    EXPECT_EQ(second.count, 1 + qxTestSubsets::kExtraIds);
}

// Used by the threaded test alone, so its very first construction happens inside the racing
// threads.
class qxTestRaced : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxTestRaced)
    QX_DECLARE_MESSAGE_MAP(qxTestRaced, qxMessageReceiver)

  public:
    qxTestRaced()
    {
        QX_REGISTER_MESSAGE(qxUpdate, OnMessage);
        QX_REGISTER_MESSAGE(qxRender, OnMessage);
    }

  private:
    void OnMessage() {}
};

TEST(qxMessageMap, FirstConstructionsOnManyThreadsRegisterEachHandlerOnce)
{
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        threads.emplace_back([&start] {
            // Holds every thread until the eighth arrives, so the constructors run as close
            // together as possible.
            start.arrive_and_wait();
            const qxTestRaced object;
            // Asks for the handler registered last: no thread may leave the constructor before
            // both entries can be found, even if another thread is adding them.
            EXPECT_TRUE(object.CanHandle(qxRender));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // All threads have been joined, so the count is final. Eight constructions leave 2 entries,
    // not 16.
    EXPECT_EQ(qxTestRaced::GetMessageMap().GetEntryCount(), 2);
}

// Constructed during static initialisation, before any test runs and in no guaranteed order with the rest
// of the program's statics.
class qxTestEarly : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxTestEarly)
    QX_DECLARE_MESSAGE_MAP(qxTestEarly, qxMessageReceiver)

  public:
    qxTestEarly() { QX_REGISTER_MESSAGE(qxSceneAdd, OnMessage); }

  private:
    void OnMessage() {}
};
// Its constructor registers a handler before main runs, so the map and its flag must already be
// usable at that point.
qxTestEarly g_early;

TEST(qxMessageMap, StaticObjectsRegisterTheirHandlers)
{
    EXPECT_TRUE(g_early.CanHandle(qxSceneAdd));
    EXPECT_EQ(qxTestEarly::GetMessageMap().GetEntryCount(), 1);
}

TEST(qxMessageIds, RegisterMessageNameKeepsTheFirstName)
{
    constexpr int32_t id = HashName("qxTestNamed");
    // An id that has no name yet gives an empty string, not an error.
    EXPECT_EQ(GetMessageName(id), qxString());
    RegisterMessageName(id, u"qxTestNamed");
    RegisterMessageName(id, u"other");
    EXPECT_EQ(GetMessageName(id), qxString("qxTestNamed"));
}

TEST(qxMessages, PayloadsStartAsDocumentedAndNameTheirMessages)
{
    const qxOrientation orientation;
    EXPECT_EQ(orientation.position.x, 0.0f);
    EXPECT_EQ(orientation.position.z, 0.0f);
    EXPECT_EQ(orientation.rotation.x, 0.0f);
    // The default rotation has w = 1 and x = 0, so it starts as a usable rotation and not as all
    // zeros.
    EXPECT_EQ(orientation.rotation.w, 1.0f);
    EXPECT_EQ(qxGetGeometry().object, nullptr);
    EXPECT_TRUE(qxGetTriggerTarget().handles.empty());
    // The test registers none of these names itself; they are already known for the record types.
    EXPECT_EQ(GetMessageName(qxOrientation::kMessageId), qxString("qxOrientation"));
    EXPECT_EQ(GetMessageName(qxGetGeometry::kMessageId), qxString("qxGetGeometry"));
    EXPECT_EQ(GetMessageName(qxGetTriggerTarget::kMessageId), qxString("qxGetTriggerTarget"));
}

// Handlers that say what they take: the thunk hands each its record only when the size is the record's.
class qxTestTyped : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxTestTyped)
    QX_DECLARE_MESSAGE_MAP(qxTestTyped, qxMessageReceiver)

  public:
    static constexpr int32_t kOptional = HashName("qxTestOptional");
    static constexpr int32_t kBytes = HashName("qxTestBytes");
    static constexpr int32_t kBare = HashName("qxTestBare");

    qxTestTyped()
    {
        QX_REGISTER_MESSAGE(qxUpdate, OnStep);
        // No id is passed here, yet the message with qxOrientation::kMessageId reaches this
        // handler.
        QX_ON_MESSAGE(OnOrientation);
        QX_REGISTER_MESSAGE(kOptional, OnOptional);
        QX_REGISTER_MESSAGE(kBytes, OnBytes);
        QX_REGISTER_MESSAGE(kBare, OnBare);
    }

    std::vector<std::string> calls;

  private:
    void OnStep(const qxStepPayload& step, const qxMessageContext& context)
    {
        // The text holds the extra value and whether the id in the context is the one sent, so one
        // comparison checks the payload and the context together.
        calls.push_back("step " + std::to_string(step.seconds) + " " + std::to_string(context.extra) +
                        (context.id == qxUpdate ? " update" : " ?"));
    }
    // A query the handler answers in the caller's record.
    void OnOrientation(qxOrientation& where, const qxMessageContext&)
    {
        where.position.x = 5.0f;
        calls.push_back("orientation");
    }
    // A pointer parameter makes the record optional: the handler is also called with null when
    // nothing is sent. A record of the wrong size is still dropped.
    void OnOptional(const qxStepPayload* step, const qxMessageContext&)
    {
        calls.push_back(step != nullptr ? "optional " + std::to_string(step->seconds) : "optional none");
    }
    // Takes raw bytes, so there is no size to match and even an empty null message arrives.
    void OnBytes(qxMessageBytes bytes, const qxMessageContext&)
    {
        calls.push_back("bytes " + std::to_string(bytes.size) + (bytes.data != nullptr ? " data" : " null"));
    }
    void OnBare() { calls.push_back("bare"); }
};

TEST(qxMessageMap, ATypedHandlerHearsOnlyARecordOfItsOwnSize)
{
    qxTestTyped object;
    qxStepPayload step;
    step.seconds = 0.5f;
    qxOrientation where;
    uint8_t bytes[12] = {};
    struct Case
    {
        int32_t id;
        void* payload;
        int32_t size;
        const char* heard; // nullptr: dropped before the handler
    };
    // A qxStepPayload has 4 bytes, so sizes 3 and 8 are dropped, and so is a null pointer that
    // claims 4. The extra value 3 passed to Handle appears as the 3 in the first text.
    const Case cases[] = {
        {qxUpdate, &step, 4, "step 0.500000 3 update"},
        {qxUpdate, &step, 3, nullptr},
        {qxUpdate, bytes, 8, nullptr},
        {qxUpdate, nullptr, 4, nullptr},
        {qxUpdate, nullptr, 0, nullptr},
        {qxOrientation::kMessageId, &where, static_cast<int32_t>(sizeof(where)), "orientation"},
        {qxOrientation::kMessageId, &where, 4, nullptr},
        {qxTestTyped::kOptional, nullptr, 0, "optional none"},
        {qxTestTyped::kOptional, &step, 4, "optional 0.500000"},
        {qxTestTyped::kOptional, bytes, 12, nullptr},
        {qxTestTyped::kBytes, bytes, 12, "bytes 12 data"},
        {qxTestTyped::kBytes, nullptr, 0, "bytes 0 null"},
        {qxTestTyped::kBare, bytes, 7, "bare"},
    };
    for (const Case& c : cases)
    {
        // Emptied for each case, so that a dropped message cannot pass on the line left by the one
        // before.
        object.calls.clear();
        // A dropped record still counts as handled: the class has a handler for the id.
        EXPECT_EQ(object.Handle(c.id, c.payload, c.size, 3), 1);
        if (c.heard == nullptr)
            EXPECT_TRUE(object.calls.empty())
                << ToUtf8(GetMessageName(c.id)) << " of " << c.size << " bytes reached it";
        else
            EXPECT_EQ(object.calls, std::vector<std::string>{c.heard}) << ToUtf8(GetMessageName(c.id)) << " " << c.size;
    }
    // The handler wrote into the caller's own record, not into a copy. The later message of the
    // wrong size left the value alone.
    EXPECT_EQ(where.position.x, 5.0f);
}

} // namespace
