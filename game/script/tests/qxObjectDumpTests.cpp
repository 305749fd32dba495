// The object dump: the container, references and strings, and the reader's refusal of damaged files.
#include "script/tests/qxScriptFixture.h"

#include "base/qxMemoryWriter.h"
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "core/qxMessageIds.h"
#include "script/actions/qxCountTrigger.h"
#include "script/actions/qxCreateCar.h"
#include "script/actions/qxDelayTrigger.h"
#include "script/actions/qxDummyTrigger.h"
#include "script/actions/qxHurtEntity.h"
#include "script/actions/qxStartTrigger.h"
#include "script/actions/qxTextNote.h"
#include "script/actions/qxTimeTrigger.h"
#include "script/machinery/qxScriptClassFactory.h"
#include "script/tests/qxHeapInUse.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Collects the hex digits first and pairs them afterwards, so the spaces that group an expected
// dump into fields do not matter: "01 00" and "0100" give the same two bytes. An odd digit left at
// the end is dropped.
std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    std::string digits;
    for (const char c : hex)
    {
        // The cast is needed because isxdigit takes only unsigned char values or EOF; a plain char
        // can be negative.
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A dummy trigger that notes when it joins the scene, read through a factory of the test's own (as the
// mission editor registers its node classes).
class qxNotingDummy : public qxDummyTrigger
{
    QX_DECLARE_CLASS(qxNotingDummy)
    QX_DECLARE_MESSAGE_MAP(qxNotingDummy, qxDummyTrigger)

  public:
    explicit qxNotingDummy(qxScriptServices* services) : qxDummyTrigger(services)
    {
        // Without this registration OnSceneAdd would not be tied to qxSceneAdd, and the list of
        // joins would stay empty.
        QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    }

    // Must be set before the object joins the scene, since OnSceneAdd uses it unchecked.
    // qxNotingFactory sets it as soon as the object is made. The list belongs to the test.
    std::vector<int32_t>* sceneAdds = nullptr;

  private:
    void OnSceneAdd() { sceneAdds->push_back(GetHandle()); }
};

// Stands in for the stock factory of whatever class id it is given, so a dump that names an
// ordinary dummy trigger yields a qxNotingDummy. It keeps a reference to the caller's list, which
// must outlive the reads made through it.
class qxNotingFactory : public qxScriptClassFactory
{
  public:
    qxNotingFactory(int32_t classId, std::vector<int32_t>& sceneAdds) : qxScriptClassFactory(classId), m_adds(sceneAdds)
    {
    }
    std::unique_ptr<qxMessageReceiver> Create(qxScriptServices* services) const override
    {
        auto object = std::make_unique<qxNotingDummy>(services);
        object->sceneAdds = &m_adds;
        return object;
    }

  private:
    std::vector<int32_t>& m_adds;
};

// Load gives a test the roots alone; ReadWhole also gives the reader's own verdict, which the
// tests of refused input need.
class qxObjectDumpTest : public qxScriptTest
{
  protected:
    // Reads the bytes as the test script into the scene: whether the read went through to the end.
    bool ReadWhole(const std::vector<uint8_t>& bytes, std::vector<int32_t>& roots)
    {
        // The name given to the stream is the one the reader puts in its log lines, so the tests
        // can match "Scripts\Test.qxScript" there.
        qxMemoryStream stream(kScriptName, bytes);
        qxSerializeLoad reader(&scene, &services);
        services.registry.PrimeReader(reader);
        return reader.ReadDump(stream, roots, true);
    }
};

TEST_F(qxObjectDumpTest, WorkedExampleIsWrittenAndReadByteForByte)
{
    // A dummy root A fires a delay trigger B, which fires A and a null.
    auto& a = Add<qxDummyTrigger>();
    auto& b = Add<qxDelayTrigger>();
    a.targets = {b.GetHandle()};
    b.targets = {a.GetHandle(), 0};
    // The header takes 19 bytes: three of magic and four little-endian integers, among them
    // version 35 (23 hex) and a root count of 1. A takes 28: index 0, class id, 16 zero bytes and
    // a target count of 1. B follows inside A with 40: the same layout with a count of 2, then a
    // bare 0 that refers back to A, then the null as index 2 with class id 0. 19 + 28 + 40 = 87.
    const std::vector<uint8_t> expected =
        FromHex("515832 00000000 05000000 23000000 01000000"
                "00000000 c777f026 00000000000000000000000000000000 01000000"
                "01000000 8998e44f 00000000000000000000000000000000 02000000 00000000 02000000 00000000");
    ASSERT_EQ(expected.size(), 87u);
    // Only A is named as a root; B gets into the dump because A's target list leads to it.
    EXPECT_EQ(Save({a.GetHandle()}), expected);

    const std::vector<int32_t> roots = Load(expected);
    ASSERT_EQ(roots.size(), 1u);
    const auto* readA = Get<qxDummyTrigger>(roots[0]);
    ASSERT_NE(readA, nullptr);
    ASSERT_EQ(readA->targets.size(), 1u);
    const auto* readB = Get<qxDelayTrigger>(readA->targets[0]);
    ASSERT_NE(readB, nullptr);
    // The back reference must come back as the handle A received in this load, not as the index 0
    // from the file; the null stays 0.
    EXPECT_EQ(readB->targets, (std::vector<int32_t>{roots[0], 0}));
    // Saving the loaded copy gives the same bytes although its handles differ from the first
    // pair's, because the dump numbers objects by appearance.
    EXPECT_EQ(Save(roots), expected);
}

TEST_F(qxObjectDumpTest, ContainerCases)
{
    const int32_t dummy = qxDummyTrigger::kTypeId;
    const std::vector<uint8_t> rootless = qxDumpBytes(35, 0).bytes;
    std::vector<uint8_t> wrongMagic = rootless;
    wrongMagic[2] = '3';
    // The first root is a whole object under index 0, the second just that index again, so one
    // object must fill both places.
    qxDumpBytes sameTwice(35, 2);
    sameTwice.Object(dummy);
    sameTwice.Base(0).Ref(0);
    // The reader cannot know how long the fields of an unknown class are, so the sound dummy
    // behind it is out of reach as well and both roots are expected to be 0.
    qxDumpBytes unknown(35, 2);
    unknown.Object(0x10466B04); // qxNearEvent: the editor's alone
    unknown.Int(0).Base(0);
    unknown.Object(dummy);
    unknown.Base(0);
    // A null root does not end the read: the object after it is still read, which gives the
    // pattern "0o".
    qxDumpBytes nullRoot(35, 2);
    nullRoot.Null();
    nullRoot.Object(dummy);
    nullRoot.Base(0);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        // -1: the roots are left as the caller passed them.
        int32_t rootCount;
        // The roots read: "o" an object, "0" none, "=" the same object as the one before.
        const char* roots;
        const char* log;
        int32_t level;
    };
    const Case cases[] = {
        {"empty", {}, -1, "", "Scripts\\Test.qxScript is not a serialisation dump", 0},
        {"nine bytes", std::vector<uint8_t>(rootless.begin(), rootless.begin() + 9), -1, "",
         "Scripts\\Test.qxScript is not a serialisation dump", 0},
        {"wrong magic", wrongMagic, -1, "", "Scripts\\Test.qxScript is not a serialisation dump", 0},
        {"kind 4", qxDumpBytes(35, 0, 4).bytes, -1, "", "Scripts\\Test.qxScript is not a serialisation dump", 0},
        {"header cut short", std::vector<uint8_t>(rootless.begin(), rootless.begin() + 14), -1, "", "is damaged", 0},
        {"no roots", rootless, 0, "", "", 0},
        {"one object as two roots", sameTwice.bytes, 2, "o=", "", 0},
        {"a null root", nullRoot.bytes, 2, "0o", "", 0},
        {"unknown class", unknown.bytes, 2, "00", "Unknown ClassID while reading Scripts\\Test.qxScript", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qxLogCapture log;
        qxMemoryStream stream(kScriptName, c.bytes);
        qxSerializeLoad reader(&scene, &services);
        services.registry.PrimeReader(reader);
        // A marker that no case produces. The refusals at the header must leave it alone, while a
        // read that gets past the header replaces the list, even with an empty one.
        std::vector<int32_t> roots = {77};
        reader.ReadDump(stream, roots, true);
        if (c.rootCount < 0)
        {
            EXPECT_EQ(roots, std::vector<int32_t>{77});
        }
        else
        {
            ASSERT_EQ(roots.size(), static_cast<size_t>(c.rootCount));
            for (size_t i = 0; i < roots.size(); ++i)
            {
                // The scene is not emptied between cases, so handles differ from case to case; the
                // checks compare roots with each other or look them up instead of expecting fixed
                // numbers.
                if (c.roots[i] == '0')
                    EXPECT_EQ(roots[i], 0) << i;
                else if (c.roots[i] == '=')
                    EXPECT_EQ(roots[i], roots[i - 1]) << i;
                else
                    EXPECT_NE(scene.FindObjectByHandle(roots[i]), nullptr) << i;
            }
        }
        ASSERT_EQ(log.Lines().size(), c.log[0] == 0 ? 0u : 1u);
        if (c.log[0] != 0)
        {
            EXPECT_NE(log.Lines()[0].text.find(c.log), std::string::npos) << log.Lines()[0].text;
            // Level 0 goes with a file that is refused, level 1 with a warning.
            EXPECT_EQ(log.Lines()[0].level, c.level);
        }
    }
}

// An object the scene kept under a handle the load gives out stops the read; the file is sound and is not called
// damaged: the line names the handle and what holds it.
TEST_F(qxObjectDumpTest, AHandleTheSceneKeptStopsTheReadWithoutCallingTheFileDamaged)
{
    // The second object's handle is taken.
    const int32_t taken = scene.GetNextHandle() + 1;
    auto& kept = Add<qxCountTrigger>();
    ASSERT_TRUE(scene.ChangeHandle(&kept, taken));
    qxDumpBytes bytes;
    bytes.Object(qxDummyTrigger::kTypeId);
    bytes.Base(1);
    bytes.Object(qxDelayTrigger::kTypeId);
    bytes.Base(0);
    qxLogCapture log;
    std::vector<int32_t> roots;
    EXPECT_FALSE(ReadWhole(bytes.bytes, roots));
    EXPECT_EQ(log.Count("is damaged"), 0);
    EXPECT_EQ(log.Count("Scripts\\Test.qxScript cannot be read whole: handle " + std::to_string(taken) +
                        " is held by a qxCountTrigger the scene kept"),
              1);
    // The refused load must neither displace nor replace the holder: the handle still finds the
    // very object added above.
    EXPECT_EQ(scene.FindObjectByHandle(taken), &kept);
}

TEST_F(qxObjectDumpTest, ObjectsJoinTheSceneAfterWhatTheyBroughtIn)
{
    // A cycle A -> B -> A, read through factories that note qxSceneAdd.
    std::vector<int32_t> sceneAdds;
    qxNotingFactory factory(qxDummyTrigger::kTypeId, sceneAdds);
    qxDumpBytes bytes;
    bytes.Object(qxDummyTrigger::kTypeId);
    bytes.Base(1);
    bytes.Object(qxDummyTrigger::kTypeId);
    // B's one target is index 0, that is A, whose own fields are still being read at that point.
    // This works only if A's index is mapped to a handle before its targets are read.
    bytes.Base(1).Ref(0);

    qxMemoryStream stream(kScriptName, bytes.bytes);
    qxSerializeLoad reader(&scene, &services);
    // Must come before PrimeReader: as the first factory of an id is kept, the stock dummy factory
    // would otherwise win and nothing would be noted.
    reader.RegisterFactory(&factory);
    services.registry.PrimeReader(reader); // the first factory of an id stays
    std::vector<int32_t> roots;
    ASSERT_TRUE(reader.ReadDump(stream, roots, true));
    const auto* a = Get<qxNotingDummy>(roots.at(0));
    ASSERT_NE(a, nullptr);
    const auto* b = Get<qxNotingDummy>(a->targets.at(0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->targets, std::vector<int32_t>{a->GetHandle()});
    // B is finished while A is still reading its target list, so B joins first. The handles run
    // the other way, since A took its handle before B was met.
    EXPECT_EQ(sceneAdds, (std::vector<int32_t>{b->GetHandle(), a->GetHandle()}));
    EXPECT_LT(a->GetHandle(), b->GetHandle()) << "handles are taken before the fields are read";
}

TEST_F(qxObjectDumpTest, NullsTakeAnIndexOfTheirOwn)
{
    // A root whose targets are a new object, a null and another new object (indices 1, 2, 3).
    qxDumpBytes bytes;
    bytes.Object(qxDummyTrigger::kTypeId);
    bytes.Base(3);
    bytes.Object(qxDelayTrigger::kTypeId);
    bytes.Base(0);
    bytes.Null();
    bytes.Object(qxCountTrigger::kTypeId);
    // The reference is to index 3, the count trigger itself: root 0, delay 1, null 2, count 3. If
    // nulls took no index, the count trigger would be 2 and this reference would point at nothing.
    bytes.Int(1).Int(2).Int(3).Base(1).Ref(2 + 1);
    const std::vector<int32_t> roots = Load(bytes.bytes);
    const auto* root = Get<qxDummyTrigger>(roots.at(0));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->targets.size(), 3u);
    EXPECT_NE(Get<qxDelayTrigger>(root->targets[0]), nullptr);
    EXPECT_EQ(root->targets[1], 0);
    const auto* count = Get<qxCountTrigger>(root->targets[2]);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->targets, std::vector<int32_t>{count->GetHandle()}) << "index 3 maps to it";
    // The writer has to number nulls in the same way, or the dump would not come back byte for
    // byte.
    EXPECT_EQ(Save(roots), bytes.bytes);
}

TEST_F(qxObjectDumpTest, StringsAreEightBitWindows1252)
{
    struct Case
    {
        std::u16string text;
        std::string bytes;
        std::u16string readBack;
    };
    // U+00E9 is byte E9 in the code page and the euro sign U+20AC is byte 80. U+0141 has no byte
    // there, so its low byte 41 is written, which reads back as "A"; that text does not survive a
    // round trip. The euro literal is split in two because "\x805" would be taken as one hex
    // escape.
    const Case cases[] = {
        {u"Caf\u00E9", "Caf\xE9", u"Caf\u00E9"},
        {u"\u20AC5",
         "\x80"
         "5",
         u"\u20AC5"},
        // Characters the code page has no byte for keep their low byte, as the format always did.
        {u"\u0141odz", "\x41odz", u"Aodz"},
        {u"", "", u""},
    };
    for (const Case& c : cases)
    {
        auto& note = Add<qxTextNote>();
        note.text = qxString(c.text.c_str(), static_cast<int32_t>(c.text.size()));
        qxDumpBytes expected;
        expected.Object(qxTextNote::kTypeId);
        // A class's own fields come before those of its base, so the text precedes the target
        // list.
        expected.Str(c.bytes).Base(0);
        EXPECT_EQ(Save({note.GetHandle()}), expected.bytes);
        const auto* read = Get<qxTextNote>(Load(expected.bytes).at(0));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->text, qxString(c.readBack.c_str(), static_cast<int32_t>(c.readBack.size())));
    }
}

TEST_F(qxObjectDumpTest, DamagedCountsAndLengthsStopTheReadWithoutAHugeAllocation)
{
    // Four bytes for each of 2147483647 targets do not fit in 32 bits: the product wraps to -4,
    // which would pass a plain comparison with the bytes left. The case therefore also covers how
    // the size is worked out.
    const int32_t huge = 0x7FFFFFFF;
    struct Case
    {
        const char* name;
        std::function<void(qxDumpBytes&)> write;
    };
    // Each writes the root's second target, which holds the damage.
    const Case cases[] = {
        {"negative target count",
         [](qxDumpBytes& d) {
             d.Object(qxDummyTrigger::kTypeId);
             d.Base(-1);
         }},
        {"huge target count",
         [&](qxDumpBytes& d) {
             d.Object(qxDummyTrigger::kTypeId);
             d.Base(huge);
         }},
        {"target count past the end",
         [](qxDumpBytes& d) {
             d.Object(qxDummyTrigger::kTypeId);
             d.Base(3).Ref(0);
         }},
        {"negative string length",
         [](qxDumpBytes& d) {
             d.Object(qxTextNote::kTypeId);
             d.Int(-1);
         }},
        {"huge string length",
         [&](qxDumpBytes& d) {
             d.Object(qxTextNote::kTypeId);
             d.Int(huge).Str("x");
         }},
        {"cut inside a float",
         [](qxDumpBytes& d) {
             d.Object(qxTimeTrigger::kTypeId);
             d.Byte(0).Byte(0);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qxDumpBytes bytes(35, 2);
        bytes.Object(qxDummyTrigger::kTypeId);
        // The root claims two targets: the sound delay trigger written next, then the damaged
        // object of the case. The header promises a second root that is never written.
        bytes.Base(2);
        bytes.Object(qxDelayTrigger::kTypeId);
        bytes.Base(0);
        c.write(bytes);
        qxLogCapture log;
        std::vector<int32_t> roots;
        EXPECT_FALSE(ReadWhole(bytes.bytes, roots));
        EXPECT_EQ(log.Count("Scripts\\Test.qxScript is damaged"), 1);
        // The failure passes up through the damaged object, the root's list and the list of roots,
        // yet it must be reported once and not at each level.
        EXPECT_EQ(log.Lines().size(), 1u);
        ASSERT_EQ(roots.size(), 2u);
        EXPECT_EQ(roots[1], 0) << "nothing is read after the damage";
        const auto* root = Get<qxDummyTrigger>(roots[0]);
        ASSERT_NE(root, nullptr) << "what was read before stays";
        EXPECT_NE(Get<qxDelayTrigger>(root->targets.at(0)), nullptr);
        // Each case starts with an empty scene, so what an earlier damaged read left behind does
        // not pile up.
        DestroyScript(scene);
    }
}

TEST_F(qxObjectDumpTest, NumbersThatAreNotFiniteKeepTheDefaultsWithOneLineAndTheReadGoesOn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    qxDumpBytes bytes(35, 2);
    // A hurt of NaN (no victims, no attacker, damage type 3), firing one count trigger.
    bytes.Object(qxHurtEntity::kTypeId);
    // The NaN stands between the damage type and the target list. The reader must still consume
    // its four bytes, or the count trigger that follows would be read out of line.
    bytes.Int(0).Null().Int(3).Float(nan);
    bytes.Base(1);
    bytes.Object(qxCountTrigger::kTypeId);
    bytes.Int(2).Int(5).Int(0).Base(0);
    // A car at an infinite place with a NaN turn, a finite velocity and an infinite health.
    bytes.Object(qxCreateCar::kTypeId);
    // One bad component costs the whole vector: the position goes back to its default, and the
    // finite 1 and 3 are not kept beside a default y.
    bytes.Str("Sample").Float(1.0f).Float(-inf).Float(3.0f);
    bytes.Float(nan).Float(0.0f).Float(0.0f).Float(1.0f);
    bytes.Float(4.0f).Float(5.0f).Float(6.0f);
    bytes.Float(-inf).Float(200.0f).Byte(1).Byte(0).Str("").Float(0.5f).Int(2).Byte(1).Float(nan);
    bytes.Base(0);

    qxLogCapture log;
    std::vector<int32_t> roots;
    // A number that is not finite is no damage, so the read still counts as whole. The file holds
    // five of them, one in the hurt and four in the car, but only one line is logged.
    EXPECT_TRUE(ReadWhole(bytes.bytes, roots));
    EXPECT_EQ(log.Count("Scripts\\Test.qxScript holds a number that is not finite"), 1);
    EXPECT_EQ(log.Lines().size(), 1u);
    ASSERT_EQ(roots.size(), 2u);

    // The expected values are taken from default-constructed actions, so the test follows if a
    // default changes.
    const qxCreateCar defaults;
    const auto* hurt = Get<qxHurtEntity>(roots[0]);
    ASSERT_NE(hurt, nullptr);
    EXPECT_EQ(hurt->damage, qxHurtEntity().damage);
    EXPECT_EQ(hurt->damageType, 3);
    ASSERT_EQ(hurt->targets.size(), 1u);
    EXPECT_NE(Get<qxCountTrigger>(hurt->targets[0]), nullptr) << "the fields after the refused one line up";
    const auto* car = Get<qxCreateCar>(roots[1]);
    ASSERT_NE(car, nullptr);
    // Compares the bytes, so a value has to be exactly the default or the number written, with no
    // tolerance.
    const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    EXPECT_TRUE(same(car->position, defaults.position));
    EXPECT_TRUE(same(car->rotation, defaults.rotation));
    EXPECT_TRUE(same(car->velocity, qxVector3(4.0f, 5.0f, 6.0f)));
    EXPECT_EQ(car->health, defaults.health);
    EXPECT_EQ(car->maxHealth, 200.0f);
    EXPECT_EQ(car->priority, 0.5f);
    EXPECT_EQ(car->colour, 2);
    EXPECT_EQ(car->boost, defaults.boost);
}

TEST_F(qxObjectDumpTest, AReaderKeepsASmallMultipleOfItsInputWhateverItsCountsClaim)
{
    if (HeapInUse() < 0)
        GTEST_SKIP() << "the heap is counted only under AddressSanitizer";
    // Dummies nested as deep as the reader goes, each claiming as many targets as the rest of the file could
    // hold; the rest is back references to the first. A list sized up front takes the rest of the file at each
    // level.
    constexpr size_t kSize = 256 << 10;
    qxDumpBytes bytes;
    // One level below the cap, so that the read ends for want of data and not for its depth.
    for (int32_t i = 0; i < qxSerializeLoad::kMaxDepth - 1; ++i)
    {
        bytes.Object(qxDummyTrigger::kTypeId);
        // The 20 bytes are what Base itself writes, 16 and the count. At the first level 27 bytes
        // are written, so the claim is (262144 - 27 - 20) / 4 = 65524 targets, which the rest of
        // the file could just hold. No single count can be refused, yet reserving every claim at
        // once would take nearly 250 MB over the 999 levels.
        bytes.Base(static_cast<int32_t>((kSize - bytes.bytes.size() - 20) / 4));
    }
    // The zeros are references to index 0. The innermost dummy uses up nearly all of them, so the
    // level above finds no data for its next target and the read fails.
    bytes.bytes.resize(kSize, 0);
    qxLogCapture log;
    std::vector<int32_t> roots;
    // Measured after the input and the log capture are set up, so the difference covers what the
    // read leaves allocated, the objects in the scene included.
    const int64_t before = HeapInUse();
    EXPECT_FALSE(ReadWhole(bytes.bytes, roots));
    const int64_t kept = HeapInUse() - before;
    EXPECT_LE(kept, ReaderMemoryBound(static_cast<int64_t>(kSize))) << kept << " bytes kept of " << kSize;
    // Shows that the claims got past the check of counts; otherwise the memory bound would hold
    // without having been tested.
    EXPECT_EQ(log.Count("a count larger than the data"), 0);
    EXPECT_EQ(scene.GetObjectCount(), qxSerializeLoad::kMaxDepth - 1);
}

TEST_F(qxObjectDumpTest, NestingIsCappedOnReadAndWrite)
{
    // A chain of dummies, each the first appearance inside the one before.
    const auto chain = [](int32_t length) {
        qxDumpBytes bytes;
        for (int32_t i = 0; i < length; ++i)
        {
            bytes.Object(qxDummyTrigger::kTypeId);
            // Each object but the last claims one target, which is the next object written inside
            // it; the last claims none and closes the chain.
            bytes.Base(i + 1 < length ? 1 : 0);
        }
        return bytes.bytes;
    };
    {
        qxLogCapture log;
        const std::vector<uint8_t> deepest = chain(qxSerializeLoad::kMaxDepth);
        const std::vector<int32_t> roots = Load(deepest);
        EXPECT_EQ(log.Lines().size(), 0u);
        EXPECT_EQ(scene.GetObjectCount(), qxSerializeLoad::kMaxDepth);
        EXPECT_EQ(Save(roots), deepest);

        // One link more: the dump fails rather than drop the object or write what the reader would refuse.
        auto& last = Add<qxDummyTrigger>();
        const int32_t lastHandle = last.GetHandle();
        int32_t tail = roots.at(0);
        // Follows the first target of each dummy to the end of the chain, where the extra object
        // is hung on as one level too many.
        while (!Get<qxDummyTrigger>(tail)->targets.empty())
            tail = Get<qxDummyTrigger>(tail)->targets[0];
        Get<qxDummyTrigger>(tail)->targets = {lastHandle};
        qxMemoryWriter out(kScriptName);
        EXPECT_FALSE(qxSerializeSave(&scene).WriteDump(out, roots));
        EXPECT_EQ(log.Count("linked more than 1000 deep"), 1);
        qxTestFolder folder;
        // The three old bytes show whether the save touched the file: a writer that opened or cut
        // it short before knowing that the dump succeeds would leave another size.
        folder.Write("Deep.qxScript", std::vector<uint8_t>{'o', 'l', 'd'});
        EXPECT_FALSE(qxSerializeSave(&scene).WriteDump(u"Deep.qxScript", roots));
        EXPECT_EQ(std::filesystem::file_size(folder.Path() / "Deep.qxScript"), 3u) << "the old file stays";
        // The scene must be empty here, because the last check counts all objects in it.
        DestroyScript(scene);
    }
    qxLogCapture log;
    Load(chain(qxSerializeLoad::kMaxDepth + 1));
    EXPECT_EQ(log.Count("objects nested too deeply"), 1);
    // The object past the cap is not made, but the 1000 read before it stay in the scene.
    EXPECT_EQ(scene.GetObjectCount(), qxSerializeLoad::kMaxDepth);
}

TEST_F(qxObjectDumpTest, ANewerVersionIsReadAsTheNewestWithAWarning)
{
    qxDumpBytes bytes(36);
    bytes.Object(qxCountTrigger::kTypeId);
    // Three different values, so a read that slipped by a field would show: maxCount is the
    // second, 5.
    bytes.Int(4).Int(5).Int(6).Base(0);
    qxLogCapture log;
    const auto* count = Get<qxCountTrigger>(Load(bytes.bytes).at(0));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->maxCount, 5);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, 1);
    EXPECT_NE(log.Lines()[0].text.find("data version 36"), std::string::npos);
}

TEST_F(qxObjectDumpTest, WithoutFullLoadReadingEndsAfterAStartTriggersSettings)
{
    // Roots: a start trigger with a target, then a dummy the cut-short start trigger leaves out of line.
    qxDumpBytes bytes(35, 2);
    bytes.Object(qxStartTrigger::kTypeId);
    // The start trigger's own settings run from here to the four pairs of string and number. Its
    // base, which holds the target list, comes after them and is not read without a full load.
    bytes.Byte(1).Byte(1).Int(11).Int(12).Str("Internal").Str("Image").Byte(0).Int(0);
    bytes.Int(100).Int(200).Int(3).Int(4).Byte(0);
    for (int i = 0; i < 4; ++i)
        bytes.Str("").Int(0);
    bytes.Base(1);
    bytes.Object(qxDummyTrigger::kTypeId);
    bytes.Base(0);
    bytes.Object(qxDummyTrigger::kTypeId);
    bytes.Base(0);

    qxLogCapture log;
    const std::vector<int32_t> roots = Load(bytes.bytes, false);
    ASSERT_EQ(roots.size(), 2u);
    const auto* start = Get<qxStartTrigger>(roots[0]);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->requiredMoney, 200);
    EXPECT_TRUE(start->targets.empty());
    // The stream stops in front of the first root's base, so the bytes there are not the start of
    // the second root. The reader leaves that root at 0 and does not try to read it.
    EXPECT_EQ(roots[1], 0);
    EXPECT_EQ(scene.GetObjectCount(), 1);
    // Stopping early on request is not damage, so nothing is logged.
    EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(qxObjectDumpTest, FilesAreReadAndWrittenThroughTheFileSources)
{
    qxTestFolder folder;
    MountGameFolder();
    auto& count = Add<qxCountTrigger>();
    count.maxCount = 9;
    // Puts the scripts folder in place before the save, which needs an existing folder: the save
    // into Missing\Folder below fails.
    folder.Write("scripts/Old.qxScript", "");
    qxSerializeSave writer(&scene);
    ASSERT_TRUE(writer.WriteDumpOfObject(u"Scripts\\Saved.qxScript", count.GetHandle()));
    qxSerializeLoad reader(&scene, &services);
    services.registry.PrimeReader(reader);
    std::vector<int32_t> roots;
    // The file was saved as Scripts\Saved.qxScript; reading it under another mix of capitals
    // checks that names are matched without regard to case.
    ASSERT_TRUE(reader.ReadDump(u"SCRIPTS\\saved.QXSCRIPT", roots, true));
    // The original count trigger is still in the scene, so the copy is reached through the roots
    // the reader returned.
    EXPECT_EQ(Get<qxCountTrigger>(roots.at(0))->maxCount, 9);

    // A file that cannot be created writes nothing and says so once; a missing one reads nothing.
    qxLogCapture log;
    EXPECT_FALSE(writer.WriteDump(u"Missing\\Folder\\X.qxScript", {count.GetHandle()}));
    EXPECT_EQ(log.Lines().size(), 1u);
    roots = {5};
    EXPECT_FALSE(reader.ReadDump(u"Scripts\\Missing.qxScript", roots, true));
    // The caller's list is left as it was when there is no file to read, the same as for a refused
    // header.
    EXPECT_EQ(roots, std::vector<int32_t>{5});
}

} // namespace
