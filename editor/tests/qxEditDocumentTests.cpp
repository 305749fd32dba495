// The document: a new mission, saving and reopening (what is kept, in which order, byte for byte), files of
// the game's runtime classes and files the editor refuses, saving to disk, and the tool table whose factories
// turn a file's classes into nodes.
#include "editor/tests/qxEditorTestKit.h"

#include "editor/nodes/qxEditCheckpoint.h"
#include "editor/nodes/qxEditCreateCarTrigger.h"
#include "editor/nodes/qxEditCreateDriverTrigger.h"
#include "editor/nodes/qxEditCreateTextMessage.h"
#include "editor/nodes/qxEditDelayTrigger.h"
#include "editor/nodes/qxEditFinish.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxEditResetTrigger.h"
#include "editor/nodes/qxEditRushEndGame.h"
#include "editor/nodes/qxEditTimeTrigger.h"
#include "editor/nodes/qxToolTable.h"
#include "tools/SampleBuilder.h"

#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"

#include "base/qxMemoryWriter.h"
#include "core/qxEntityManager.h"
#include "script/actions/qxCreateCharacterAI.h"
#include "script/actions/qxDummyTrigger.h"
#include "script/actions/qxEndGame.h"
#include "script/actions/qxNearEvent.h"
#include "script/actions/qxPlayerCarTrigger.h"
#include "script/actions/qxStartTrigger.h"
#include "script/actions/qxTimeTrigger.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxSerializeLoad.h"
#include "script/machinery/qxSerializeSave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace
{

using OpenResult = qxEditDocument::OpenResult;

// Asks the runtime object behind the node for its class, which is not the title held in `name`.
// The answer comes back through the out parameter, in the document's own string type, and is
// turned into UTF-8 so gtest can compare and print it.
std::string NodeClassName(const qxEditNode& node)
{
    qxString name;
    node.GetRuntimeReceiver()->GetClassName(name);
    return ToUtf8(name);
}

// How many times the int32 appears in the bytes (class ids are written once per object).
int CountInt(const std::vector<uint8_t>& bytes, int32_t value)
{
    // Tries each byte offset, because an id in a dump need not be aligned: 7 bytes give the four
    // windows that start at 0 to 3. Writing the bound as `i + 4 <= size` keeps inputs shorter than
    // four bytes out of the loop, where `size - 4` would wrap round.
    int count = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
    {
        // Copying the bytes avoids an unaligned read through a cast pointer.
        int32_t read = 0;
        std::memcpy(&read, bytes.data() + i, 4);
        count += read == value ? 1 : 0;
    }
    return count;
}

// Reads a whole file, in binary mode so that no line ending is translated. A file that can't be
// opened gives an empty vector instead of an error, so a caller has to compare with bytes known
// not to be empty.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Adds nothing to the shared fixture, which supplies `editor`, `document` and the helpers such as
// `Root`, `AddNode` and `OpenBytes`; the subclass gives these tests a suite name of their own.
class qxEditDocumentTest : public qxEditorTest
{
};

TEST_F(qxEditDocumentTest, ANewMissionIsTheRootAloneAt100100WithHandle3)
{
    // Fatal on failure, since `front()` on an empty list is undefined.
    ASSERT_EQ(document->GetNodes().size(), 1u);
    const qxEditNode& root = *document->GetNodes().front();
    EXPECT_EQ(&root, document->GetMissionRoot());
    EXPECT_EQ(NodeClassName(root), "qxEditMission");
    EXPECT_EQ(root.GetRuntimeHandle(), 3);
    const qxIntRect rect = root.GetRect();
    EXPECT_EQ(rect.left, 100);
    // The root is 120 wide and 60 high: 100 + 120 = 220 and 100 + 60 = 160.
    EXPECT_EQ(rect.top, 100);
    EXPECT_EQ(rect.right, 220);
    EXPECT_EQ(rect.bottom, 160);
    EXPECT_FALSE(document->IsModified());
    // Compares addresses: the editor's shared state must point at this document's own script
    // manager, not at an equal one.
    EXPECT_EQ(editor.GetShared().GetScriptManager(), &document->GetScriptManager());
}

TEST_F(qxEditDocumentTest, ASaveKeepsWhatTheRootReachesWritesACycleOnceAndReopensInReferenceOrder)
{
    // Made in the order a, note, b, time; linked root -> b -> a -> b (a cycle), b -> time.
    auto& a = AddNode<qxEditDummyTrigger>(300, 100);
    // Nothing links to this node, so it is the one reported as unreachable and the one that the
    // save leaves out.
    auto& note = AddNode<qxEditDummyTrigger>(300, 400);
    auto& b = AddNode<qxEditDummyTrigger>(600, 100);
    auto& time = AddNode<qxEditTimeTrigger>(600, 300);
    time.duration = 3.25f;
    Root().targets.push_back(b.GetHandle());
    // The order of this list decides the order in the file: a is listed before time, so a is
    // written first although both hang on b.
    b.targets = {a.GetHandle(), time.GetHandle()};
    a.targets.push_back(b.GetHandle());
    EXPECT_EQ(document->FindUnreachableNodes(), std::vector<const qxEditNode*>{&note});

    const std::vector<uint8_t> bytes = SaveBytes(*document);
    // Three dummies exist but two ids are expected: `note` is dropped, and b, referenced by both
    // the root and a, is written once. A writer that followed the cycle without remembering b
    // would give more.
    EXPECT_EQ(CountInt(bytes, qxDummyTrigger::kTypeId), 2);
    EXPECT_EQ(CountInt(bytes, qxTimeTrigger::kTypeId), 1);
    const auto reopened = OpenBytes(bytes);
    const auto& nodes = reopened->GetNodes();
    ASSERT_EQ(nodes.size(), 4u);
    // First-reference order: root, b, a, time; the cycle closes on b's handle.
    EXPECT_EQ(NodeClassName(*nodes[0]), "qxEditMission");
    // The nodes are told apart by their place on the diagram, as the reopened document need not
    // use the old handles: b was put at (600, 100) and a at x = 300.
    EXPECT_EQ(nodes[1]->GetRect().left, 600);
    EXPECT_EQ(nodes[1]->GetRect().top, 100);
    EXPECT_EQ(nodes[2]->GetRect().left, 300);
    // The link is compared with the handle b has in the reopened document, which shows that links
    // are resolved to the new nodes.
    EXPECT_EQ(nodes[2]->GetLinkHandles(kNormalLink), std::vector<int32_t>{nodes[1]->GetRuntimeHandle()});
    ASSERT_EQ(NodeClassName(*nodes[3]), "qxEditTimeTrigger");
    EXPECT_EQ(nodes[3]->summaryLines.GetLine(0), qxString(u"Time: 3.25"));
    EXPECT_EQ(nodes[3]->name, qxString(u"Time Trigger"));
    // The unlinked `note` never reached the file, so what was read back hangs on the root without
    // exception.
    EXPECT_TRUE(reopened->FindUnreachableNodes().empty());
    // Saved again unchanged, the file is the same byte for byte.
    EXPECT_EQ(SaveBytes(*reopened), bytes);
}

TEST_F(qxEditDocumentTest, AFileOfTheGamesClassesOpensAsEditorNodesAndTheEditorsFileLoadsInTheGame)
{
    // Written by the runtime classes, as a game tool would.
    qxServerRouter scene;
    qxStartTrigger start;
    qxDummyTrigger dummy;
    qxTimeTrigger time;
    // Links are stored as handles, so the objects join the scene before the lines below ask for
    // any handle.
    for (qxMessageReceiver* object : std::initializer_list<qxMessageReceiver*>{&start, &dummy, &time})
        scene.AddObject(object);
    start.nameKey = 77;
    start.nodeRect = {10, 20, 130, 80};
    start.targets = {dummy.GetHandle()};
    dummy.targets = {time.GetHandle()};
    time.duration = 1.5f;
    qxMemoryWriter runtimeFile;
    // Just the start is given as a root; the dummy and the timer get into the file because the
    // `targets` lists lead to them.
    qxSerializeSave(&scene, 35).WriteDump(runtimeFile, {start.GetHandle()});

    const auto opened = OpenBytes(runtimeFile.Bytes());
    const auto& nodes = opened->GetNodes();
    ASSERT_EQ(nodes.size(), 3u);
    // Both tables follow the order of the chain start, dummy, time, and index i in them is node i
    // of the opened document. The game's start class has to arrive as the editor's mission root.
    const char* const classes[] = {"qxEditMission", "qxEditDummyTrigger", "qxEditTimeTrigger"};
    const char16_t* const titles[] = {u"Mission", u"Dummy Trigger", u"Time Trigger"};
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        EXPECT_EQ(NodeClassName(*nodes[i]), classes[i]);
        EXPECT_EQ(nodes[i]->name, qxString(titles[i]));
    }
    // Fields set on the runtime start must survive the change of class: the key 77, and the right
    // edge 130 of its node rectangle.
    EXPECT_EQ(opened->GetMissionRoot()->nameKey, 77);
    EXPECT_EQ(opened->GetMissionRoot()->GetRect().right, 130);
    EXPECT_EQ(nodes[2]->summaryLines.GetLine(0), qxString(u"Time: 1.50"));

    // The editor's save read back by the game's own class registry: the same mission.
    qxServerRouter game;
    qxScriptServices services;
    qxSerializeLoad reader(&game, &services);
    // The reader has to know the class factories before it meets the first object, so priming
    // comes ahead of `ReadDump`.
    services.registry.PrimeReader(reader);
    qxMemoryStream stream(u"Edited.qxScript", SaveBytes(*opened));
    std::vector<int32_t> roots;
    ASSERT_TRUE(reader.ReadDump(stream, roots, true));
    ASSERT_EQ(roots.size(), 1u);
    // The walk begins at the root handle the reader returned and follows the links from there.
    // Each lookup is checked for null, and each list for its length, before the next step uses it.
    const auto* const loadedStart = game.Find<qxStartTrigger>(roots[0]);
    ASSERT_NE(loadedStart, nullptr);
    EXPECT_EQ(loadedStart->nameKey, 77);
    ASSERT_EQ(loadedStart->targets.size(), 1u);
    const auto* const loadedDummy = game.Find<qxDummyTrigger>(loadedStart->targets[0]);
    ASSERT_NE(loadedDummy, nullptr);
    ASSERT_EQ(loadedDummy->targets.size(), 1u);
    const auto* const loadedTime = game.Find<qxTimeTrigger>(loadedDummy->targets[0]);
    ASSERT_NE(loadedTime, nullptr);
    EXPECT_EQ(loadedTime->duration, 1.5f);
    // The objects read from the file are released here by the test. The braced list copies all
    // three handles before the loop starts, so deleting the start and the dummy does not disturb
    // the later rounds, which would otherwise read `targets` of freed objects.
    for (const int32_t handle : {roots[0], loadedStart->targets[0], loadedDummy->targets[0]})
    {
        qxMessageReceiver* const object = game.FindObjectByHandle(handle);
        // Taken out of the manager before the delete, so that it does not keep a pointer to a
        // freed object.
        game.RemoveObject(object);
        delete object;
    }
}

TEST_F(qxEditDocumentTest, FilesWithoutAMissionAreRefusedAndADamagedOneOpensAsFarAsItReads)
{
    qxLogCapture log;
    qxMemoryWriter emptyDump;
    document->SaveWithRoots(emptyDump, {});
    // A selection run with nothing selected: the header and no root at all.
    EXPECT_EQ(emptyDump.Bytes().size(), 19u);
    // Index 15 is the start of the last four bytes of the 19.
    EXPECT_EQ(emptyDump.Bytes()[15], 0);
    auto& dummy = AddNode<qxEditDummyTrigger>(300, 100);
    qxMemoryWriter dummyRooted;
    document->SaveWithRoots(dummyRooted, {dummy.GetHandle()});

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        OpenResult result;
    };
    // Taken while the dummy is still unlinked, so this file holds the root alone. The order of the
    // saves matters: `linked`, made after the link is added, holds both nodes.
    std::vector<uint8_t> saved = SaveBytes(*document);
    // The game starts every root; one whose start comes last runs as a mission there, and opens here.
    qxMemoryWriter startLast;
    document->SaveWithRoots(startLast, {dummy.GetHandle(), Root().GetHandle()});
    Root().targets.push_back(dummy.GetHandle());
    const std::vector<uint8_t> linked = SaveBytes(*document);
    // Dropping the last three bytes leaves the final object incomplete. The root comes earlier in
    // the file and is read by then, which is why the result is Damaged and not Refused.
    const std::vector<uint8_t> cut(linked.begin(), linked.end() - 3);
    // A class the editor has no kind for stops the read at that object: an end-game action whose class id, in
    // the file, is made one that no class has.
    qxServerRouter scene;
    qxStartTrigger start;
    qxEndGame endGame;
    scene.AddObject(&start);
    scene.AddObject(&endGame);
    start.targets = {endGame.GetHandle()};
    qxMemoryWriter withEndGame;
    qxSerializeSave(&scene, 35).WriteDump(withEndGame, {start.GetHandle()});
    std::vector<uint8_t> unknownClass = withEndGame.Bytes();
    const int32_t knownId = qxEndGame::kTypeId;
    const int32_t unknownId = HashName("qxNoSuchTrigger");
    // `std::search` works on bytes, so the id is laid out in memory the same way it is looked for
    // in the dump.
    uint8_t knownBytes[4];
    std::memcpy(knownBytes, &knownId, 4);
    const auto at = std::search(unknownClass.begin(), unknownClass.end(), knownBytes, knownBytes + 4);
    // Must hold before the next line writes through `at`.
    ASSERT_NE(at, unknownClass.end());
    // The new id takes the same four bytes as the old one, so the length and the place of
    // everything after it stay unchanged and the class is the sole difference.
    std::memcpy(&*at, &unknownId, 4);
    const Case cases[] = {
        {"not a dump", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, OpenResult::Refused},
        {"no root", emptyDump.Bytes(), OpenResult::Refused},
        {"a root that is no mission", dummyRooted.Bytes(), OpenResult::Refused},
        {"whole", saved, OpenResult::Opened},
        {"a start after another root", startLast.Bytes(), OpenResult::Opened},
        {"cut short", cut, OpenResult::Damaged},
        {"an unknown class", unknownClass, OpenResult::Damaged},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so that the count of one message below belongs to this file
        // alone.
        log.Clear();
        auto target = editor.CreateDocument();
        // The target starts with a mission in it. Finding no nodes and no root after a refusal
        // therefore proves that `Open` cleared the old content, which an initially empty document
        // could not show.
        target->NewMission();
        qxMemoryStream stream(u"Bad.qxScript", c.bytes);
        EXPECT_EQ(target->Open(stream), c.result) << c.name;
        if (c.result == OpenResult::Refused)
        {
            EXPECT_TRUE(target->GetNodes().empty()) << c.name;
            EXPECT_EQ(target->GetMissionRoot(), nullptr) << c.name;
            // A refusal is logged once and names the stream.
            EXPECT_EQ(log.Count("Bad.qxScript"), 1) << c.name;
            qxMemoryWriter out;
            // With no mission root there is nothing to save from, so `Save` reports failure
            // instead of writing an empty dump.
            EXPECT_FALSE(target->Save(out)) << c.name;
        }
        else
        {
            EXPECT_NE(target->GetMissionRoot(), nullptr) << c.name;
        }
    }
}

TEST_F(qxEditDocumentTest, SavingToDiskReplacesTheFileWholeOrReportsWhyAndLeavesItAlone)
{
    qxTestFolder folder;
    document->SetModified(true);
    qxString error;
    // A relative path in a folder named in another letter case, and an absolute one.
    std::filesystem::create_directory(folder.Path() / "Scripts");
    // The folder exists as `Scripts`, while the path spells it in capitals and with a backslash;
    // the read below looks in the original folder, so a second folder made under the other name
    // would fail the test.
    ASSERT_TRUE(document->Save(u"SCRIPTS\\Mission.qxScript", error)) << ToUtf8(error);
    EXPECT_FALSE(document->IsModified());
    const std::vector<uint8_t> first = ReadFile(folder.Path() / "Scripts" / "Mission.qxScript");
    // The file on disk has to equal the save into memory, which serves as the reference throughout
    // this test.
    EXPECT_EQ(first, SaveBytes(*document));
    const std::string absolute = (folder.Path() / "Scripts" / "Mission.qxScript").string();
    auto& dummy = AddNode<qxEditDummyTrigger>(300, 100);
    Root().targets.push_back(dummy.GetHandle());
    document->SetModified(true);
    ASSERT_TRUE(document->Save(FromUtf8(absolute.c_str()), error)) << ToUtf8(error);
    EXPECT_EQ(ReadFile(absolute), SaveBytes(*document));

    // Through a link, the file it names is replaced and the link stays.
    const std::filesystem::path link = folder.Path() / "Link.qxScript";
    std::filesystem::create_symlink(absolute, link);
    // Changes the content before the save through the link. Without it the target would already
    // hold the expected bytes and the comparison would pass even if nothing had been written.
    Root().nameKey = 5;
    ASSERT_TRUE(document->Save(FromUtf8(link.string().c_str()), error)) << ToUtf8(error);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(absolute), SaveBytes(*document));

    // A missing folder, and a folder where the file should be: false, the reason, the document still
    // modified, and nothing left behind.
    document->SetModified(true);
    for (const char* const path : {"Missing/Mission.qxScript", "Scripts"})
    {
        // Emptied in each round, so that a reason left by the first path cannot stand in for the
        // second.
        error = qxString();
        EXPECT_FALSE(document->Save(path, error)) << path;
        EXPECT_FALSE(error.IsEmpty()) << path;
        EXPECT_TRUE(document->IsModified()) << path;
    }
    // Mission.qxScript is the one entry expected here; a temporary file left by a failed save
    // would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path() / "Scripts"), {}), 1);
    // The two entries are the `Scripts` folder and the link, so the failed save did not create
    // `Missing` either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);

    // And the file reopens from its path.
    auto reopened = editor.CreateDocument();
    EXPECT_EQ(reopened->Open(FromUtf8(absolute.c_str())), OpenResult::Opened);
    // The key 5 was written through the link, so reading it back by the absolute path shows again
    // that both names lead to one file.
    EXPECT_EQ(reopened->GetMissionRoot()->nameKey, 5);
    EXPECT_EQ(reopened->Open(u"Missing.qxScript"), OpenResult::Refused);
}

TEST_F(qxEditDocumentTest, AChainAsDeepAsTheGameReadsSavesWholeAndADeeperOneFailsAndLeavesTheFile)
{
    qxTestFolder folder;
    std::filesystem::create_directory(folder.Path() / "Scripts");
    qxString error;
    ASSERT_TRUE(document->Save(u"Scripts\\Deep.qxScript", error)) << ToUtf8(error);
    // Kept for the end of the test, where the failed save must leave exactly these bytes. The
    // check that they are not empty matters because `ReadFile` gives an empty vector on failure,
    // and two empty results would compare equal.
    const std::vector<uint8_t> old = ReadFile(folder.Path() / "Scripts" / "Deep.qxScript");
    ASSERT_FALSE(old.empty());

    // Each node links the next: the root and 999 nodes are as deep as a mission is read.
    std::vector<int32_t>* links = &Root().targets;
    // The root counts as the first level, so the loop adds one node fewer than the limit: 1 + 999
    // = 1000.
    for (int32_t i = 0; i < qxSerializeLoad::kMaxDepth - 1; ++i)
    {
        auto& next = AddNode<qxEditDummyTrigger>(300, 100);
        links->push_back(next.GetHandle());
        // Moves on to the list inside the new node, so the next round extends the chain by one
        // level. The pointer stays good while the document grows, since its node list holds
        // pointers and the nodes themselves do not move.
        links = &next.targets;
    }
    const std::vector<uint8_t> whole = SaveBytes(*document);
    EXPECT_EQ(CountInt(whole, qxDummyTrigger::kTypeId), qxSerializeLoad::kMaxDepth - 1);
    EXPECT_EQ(OpenBytes(whole)->GetNodes().size(), static_cast<size_t>(qxSerializeLoad::kMaxDepth));

    // One more: the save fails with its reason, the document stays modified and the old file stays as it was.
    auto& last = AddNode<qxEditDummyTrigger>(300, 100);
    // `links` still points at the list of the deepest node, so this makes level 1001, one past the
    // limit.
    links->push_back(last.GetHandle());
    document->SetModified(true);
    qxLogCapture log;
    EXPECT_FALSE(document->Save(u"Scripts\\Deep.qxScript", error));
    EXPECT_NE(ToUtf8(error).find("deeper than the game reads"), std::string::npos) << ToUtf8(error);
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(ReadFile(folder.Path() / "Scripts" / "Deep.qxScript"), old);
    // Counted before the save into memory below, which fails for the same reason and could log
    // again.
    EXPECT_EQ(log.Count("deeper than a mission is read; not written"), 1);
    qxMemoryWriter out(u"Deep.qxScript");
    EXPECT_FALSE(document->Save(out));
}

TEST(qxToolTable, EntriesNameTheGamesClassesAndTheirFactoriesMakeThoseNodesBothWays)
{
    const qxToolTable tools;
    // The runtime classes a node tool may stand for: the game's script classes and the editor's own three.
    qxScriptClassRegistry registry;
    registry.RegisterScriptClasses();
    // The set starts with the three ids that are added by hand and then takes in the id of each
    // factory in the registry; a tool may name a class from either source.
    std::set<int32_t> known{qxNearEvent::kTypeId, qxPlayerCarTrigger::kTypeId, qxCreateCharacterAI::kTypeId};
    for (const auto& factory : registry.GetFactories())
        known.insert(factory->classId);
    std::set<int32_t> seen;
    for (int32_t i = 0; i < qxToolTable::kEntryCount; ++i)
    {
        const qxToolEntry& entry = tools.GetEntry(i);
        EXPECT_EQ(entry.toolIndex, i);
        // The entries below the first node tool place no node, so they have neither a factory nor
        // a class name, and the checks on classes are skipped for them.
        if (i < qxToolTable::kFirstNodeTool)
        {
            EXPECT_EQ(entry.factory, nullptr) << i;
            EXPECT_EQ(entry.runtimeClass, nullptr) << i;
            continue;
        }
        // Fatal, because the name is hashed on the next line.
        ASSERT_NE(entry.runtimeClass, nullptr) << i;
        const int32_t id = HashName(entry.runtimeClass);
        EXPECT_TRUE(known.count(id) == 1) << entry.runtimeClass;
        // `insert` reports false for an id already present, so two tools that stand for the same
        // class fail here.
        EXPECT_TRUE(seen.insert(id).second) << entry.runtimeClass;
        EXPECT_NE(id, qxStartTrigger::kTypeId) << "only the document makes the mission root";
        // An entry may name its class and still have no factory. Where there is one, its id must
        // be the hash of that name, or a file's objects would be turned into the wrong kind of
        // node.
        if (entry.factory != nullptr)
        {
            EXPECT_EQ(entry.factory->classId, id) << entry.runtimeClass;
        }
    }
    EXPECT_EQ(ToUtf8(tools.GetEntry(0).label), "None");
    EXPECT_EQ(ToUtf8(tools.GetEntry(1).label), "Edit/Select arrow");
    EXPECT_EQ(tools.GetEntry(63).controlId, 1098);
    // Index 64 gives the very same object as entry 0, compared by address, so a caller gets the
    // "None" tool for it.
    EXPECT_EQ(&tools.GetEntry(64), &tools.GetEntry(0));

    // The kinds built so far: the factory of the placing view and the reader's make the same node, titled.
    qxScriptServices services;
    for (const int32_t tool : {7, 8})
    {
        const qxEditNodeFactory& factory = *tools.GetFactory(tool);
        // `CreateDetached` hands back an editor node, while `Create` below hands back the base
        // type the reader works with; both results are owned by the test.
        const std::unique_ptr<qxEditNode> placed = factory.CreateDetached(&services);
        const std::unique_ptr<qxMessageReceiver> read = factory.Create(&services);
        qxString readName;
        read->GetClassName(readName);
        EXPECT_EQ(NodeClassName(*placed), tools.GetEntry(tool).editorClass);
        EXPECT_EQ(ToUtf8(readName), tools.GetEntry(tool).editorClass);
        EXPECT_EQ(placed->name, tools.GetEntry(tool).label);
        // The node carries the editor's class name but the type id of the runtime class. That
        // pairing lets the game read what the editor saves.
        EXPECT_EQ(read->GetTypeId(), factory.classId);
    }

    // Indexed by tool: 2 to 5 each draw one kind of link, and -1 marks a tool that draws none,
    // such as 0, 1 and 6.
    const int32_t kinds[] = {-1, -1, kNormalLink, kTargetLink, kSubjectLink, kAlternateLink, -1};
    for (int32_t tool = 0; tool < static_cast<int32_t>(std::size(kinds)); ++tool)
        EXPECT_EQ(LinkKindOfTool(tool), kinds[tool]) << tool;
}

// The links FindCarlessGateLinks names, one "Source -> Gate" each, in list order.
std::vector<std::string> CarlessGateLines(const qxEditDocument& document)
{
    // Turns the pairs of node pointers into text, so that a case can list what it expects as plain
    // strings and a failure prints readable names.
    std::vector<std::string> lines;
    for (const qxCarlessGateLink& link : document.FindCarlessGateLinks())
        lines.push_back(ToUtf8(document.DescribeLink(*link.source, *link.gate)));
    return lines;
}

TEST_F(qxEditDocumentTest, LinksIntoRaceGatesFromWhereNoCarComesAreNamed)
{
    // Each mission: root -> ... -> a gate; the links into a gate that can never hand it a car.
    struct Case
    {
        const char* name;
        // Receives a fresh mission and its gate, and adds whatever should lead to that gate. The
        // fixture is passed in because the callbacks are not members of it.
        std::function<void(qxEditDocumentTest&, qxEditNode& gate)> build;
        bool finish;
        std::vector<std::string> carless;
    };
    // Puts a car under the root and returns it, so a case can link onward from it.
    const auto car = [](qxEditDocumentTest& t) -> qxEditNode& {
        auto& made = t.AddNode<qxEditCreateCarTrigger>(300, 300);
        made.name = u"Car";
        t.Root().AddLink(made, kNormalLink);
        return made;
    };
    // root -> a node of the kind -> the gate.
    const auto through = [](auto kind, const char16_t* name) {
        // The returned function runs after `through` has ended, so it captures the name by value.
        // `kind` is an empty tag whose type tells which node class to add.
        return [name](qxEditDocumentTest& t, qxEditNode& gate) {
            auto& node = t.AddNode<typename decltype(kind)::type>(300, 300);
            node.name = name;
            t.Root().AddLink(node, kNormalLink);
            node.AddLink(gate, kNormalLink);
        };
    };
    // Hangs a delay on the given node and returns the delay, so calls can be nested: `relay(t,
    // car(t))` builds root -> car -> delay.
    const auto relay = [](qxEditDocumentTest& t, qxEditNode& from) -> qxEditNode& {
        auto& delay = t.AddNode<qxEditDelayTrigger>(500, 300);
        delay.name = u"Delay";
        from.AddLink(delay, kNormalLink);
        return delay;
    };
    const Case cases[] = {
        {"the root",
         [](qxEditDocumentTest& t, qxEditNode& gate) { t.Root().AddLink(gate, kNormalLink); },
         false,
         {"Mission -> Gate"}},
        {"the root into a finish",
         [](qxEditDocumentTest& t, qxEditNode& gate) { t.Root().AddLink(gate, kNormalLink); },
         true,
         {"Mission -> Gate"}},
        {"the root through a delay",
         [&](qxEditDocumentTest& t, qxEditNode& gate) { relay(t, t.Root()).AddLink(gate, kNormalLink); },
         false,
         {"Delay -> Gate"}},
        {"a time trigger", through(std::type_identity<qxEditTimeTrigger>{}, u"Time"), false, {"Time -> Gate"}},
        {"the human driver, whose report is the player",
         [&](qxEditDocumentTest& t, qxEditNode& gate) {
             qxEditNode& made = car(t);
             auto& driver = t.AddNode<qxEditCreateDriverTrigger>(500, 100);
             driver.name = u"Driver";
             made.AddLink(driver, kNormalLink);
             // The driver has the car as its subject and is also fired by it, yet its link into
             // the gate is still expected in the list: what counts is what a node reports, not
             // what it is connected to.
             driver.AddLink(made, kSubjectLink);
             driver.AddLink(gate, kNormalLink);
         },
         false,
         {"Driver -> Gate"}},
        {"a message fired by the root",
         through(std::type_identity<qxEditCreateTextMessage>{}, u"Message"),
         false,
         {"Message -> Gate"}},
        {"a reset trigger, whose links reset the gate",
         through(std::type_identity<qxEditResetTrigger>{}, u"Reset"),
         false,
         {}},
        {"the car", [&](qxEditDocumentTest& t, qxEditNode& gate) { car(t).AddLink(gate, kNormalLink); }, false, {}},
        {"the car into a finish",
         [&](qxEditDocumentTest& t, qxEditNode& gate) { car(t).AddLink(gate, kNormalLink); },
         true,
         {}},
        {"the car through a delay",
         [&](qxEditDocumentTest& t, qxEditNode& gate) { relay(t, car(t)).AddLink(gate, kNormalLink); },
         false,
         {}},
        {"a delay fired by the root and by the car",
         [&](qxEditDocumentTest& t, qxEditNode& gate) {
             // The delay has two sources. One that brings a car is enough, so the link from the
             // root does not get the gate link named.
             qxEditNode& delay = relay(t, t.Root());
             car(t).AddLink(delay, kNormalLink);
             delay.AddLink(gate, kNormalLink);
         },
         false,
         {}},
        {"a ring of delays that nothing with a car fires",
         [&](qxEditDocumentTest& t, qxEditNode& gate) {
             qxEditNode& first = relay(t, t.Root());
             qxEditNode& second = relay(t, first);
             // Closes the ring, so the search has to stop at nodes it has already visited and must
             // not take the ring itself as a source of cars. Both delays bear the same name, which
             // is why the expected line says "2 of 2".
             second.AddLink(first, kNormalLink);
             second.AddLink(gate, kNormalLink);
         },
         false,
         {"Delay 2 of 2 -> Gate"}},
        {"a gate fired by the gate before it",
         [&](qxEditDocumentTest& t, qxEditNode& gate) {
             auto& first = t.AddNode<qxEditCheckpoint>(500, 300);
             first.name = u"First";
             // The car reaches the first gate, and that gate passes it on, so the second needs no
             // direct link from a car.
             car(t).AddLink(first, kNormalLink);
             first.AddLink(gate, kNormalLink);
         },
         false,
         {}},
    };
    for (const Case& c : cases)
    {
        // Throws away the nodes of the previous case, so `Root()` in the callbacks is the new root
        // and old gates add no lines.
        document->NewMission();
        // Both branches are cast to the common base, since the conditional operator cannot pick
        // one from two unrelated references.
        qxEditNode& gate = c.finish ? static_cast<qxEditNode&>(AddNode<qxEditFinish>(700, 100))
                                    : static_cast<qxEditNode&>(AddNode<qxEditCheckpoint>(700, 100));
        gate.name = u"Gate";
        c.build(*this, gate);
        EXPECT_EQ(CarlessGateLines(*document), c.carless) << c.name;
    }

    // The sample's missions arm every gate they have from where cars come.
    std::vector<std::vector<uint8_t>> samples = SampleContactMissionScripts();
    // Elements of a braced list are const, so the loop takes each by value; the move then empties
    // that copy and spares a second one.
    for (auto bytes : {SamplePrologueScript(), SampleRaceScript(), SampleRushScript(), SampleMissionScript()})
        samples.push_back(std::move(bytes));
    for (const auto& bytes : samples)
    {
        const auto opened = OpenBytes(bytes);
        EXPECT_EQ(CarlessGateLines(*opened), std::vector<std::string>{});
    }
}

TEST_F(qxEditDocumentTest, ACarWhoseGatesAllStandOnItsStartIsNamedAndOneGateElsewhereIsEnough)
{
    // root -> car -> first gate -> second gate; the car at the origin, the gates where each case puts them.
    struct Case
    {
        const char* name;
        qxVector3 first;
        qxVector3 second;
        bool linked;
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {"both at the default place", {}, {}, true, {"Car"}},
        {"both within a gate's reach", {3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -3.0f}, true, {"Car"}},
        {"the second down the street", {}, {0.0f, 0.0f, 400.0f}, true, {}},
        {"the first down the street", {0.0f, 0.0f, 400.0f}, {}, true, {}},
        {"no gate hangs on the car", {}, {}, false, {}},
    };
    for (const Case& c : cases)
    {
        // Each case gets a new mission, and the car below keeps its default position, so the gate
        // positions are offsets from its start.
        document->NewMission();
        auto& car = AddNode<qxEditCreateCarTrigger>(300, 300);
        car.name = u"Car";
        auto& first = AddNode<qxEditCheckpoint>(500, 300);
        auto& second = AddNode<qxEditCheckpoint>(700, 300);
        first.position = c.first;
        second.position = c.second;
        Root().AddLink(car, kNormalLink);
        // In the unlinked case the root fires the first gate instead. The gates still stand on the
        // car's start, but they do not follow from the car, so it is not named.
        if (c.linked)
            car.AddLink(first, kNormalLink);
        else
            Root().AddLink(first, kNormalLink);
        first.AddLink(second, kNormalLink);
        std::vector<std::string> named;
        for (const qxGatesOnStart& start : document->FindGatesOnCarStart())
            named.push_back(ToUtf8(document->DescribeNode(*start.car)));
        // A car is named when both gates lie close to its start, as with offsets of 3 along x and
        // -3 along z; a single gate at 400 clears it, whether it is first or second.
        EXPECT_EQ(named, c.named) << c.name;
    }
}

TEST_F(qxEditDocumentTest, RushEndsSayWhetherTheyPayEveryWinAsTheMissionsPlayOnceAsks)
{
    auto& end = AddNode<qxEditRushEndGame>(300, 300);
    end.money = 500;
    // Setting `money` does not touch the text, so the summary is rebuilt before its third line is
    // read.
    end.RefreshSummary();
    EXPECT_EQ(ToUtf8(end.summaryLines.GetLine(2)), "Pays the first win only");
    Root().playOnce = 0;
    // This call alone brings the end's line up to date after the root has changed; the node's own
    // `RefreshSummary` is not called again.
    document->RefreshRewardLines();
    EXPECT_EQ(ToUtf8(end.summaryLines.GetLine(2)), "Pays every win");
    // A node placed, and a mission read, take the root's word.
    auto& placed = AddNode<qxEditRushEndGame>(500, 300);
    placed.respect = 1;
    placed.RefreshSummary();
    EXPECT_EQ(ToUtf8(placed.summaryLines.GetLine(2)), "Pays every win");
    // Only `end` is linked. `placed` stays out of reach of the root and is therefore left out of
    // the save, so the count below is 1, not 2.
    Root().AddLink(end, kNormalLink);
    const auto opened = OpenBytes(SaveBytes(*document));
    int32_t ends = 0;
    for (const auto& node : opened->GetNodes())
    {
        if (const auto* const read = dynamic_cast<const qxEditRushEndGame*>(node.get()))
        {
            EXPECT_EQ(ToUtf8(read->summaryLines.GetLine(2)), "Pays every win");
            ++ends;
        }
    }
    // Without this count the loop would pass on a reopened mission that holds no rush end at all.
    EXPECT_EQ(ends, 1);
}

TEST_F(qxEditDocumentTest, TheCommittedFuzzSeedIsWhatTheEditorWritesToday)
{
    // root -> time (2 s) -> dummy -> time, a dummy left over, as the seed was made.
    auto& time = AddNode<qxEditTimeTrigger>(300, 100);
    auto& dummy = AddNode<qxEditDummyTrigger>(300, 300);
    time.duration = 2.0f;
    Root().targets.push_back(time.GetHandle());
    time.targets.push_back(dummy.GetHandle());
    dummy.targets.push_back(time.GetHandle());
    // A missing seed reads as an empty vector and so fails the comparison too.
    const std::vector<uint8_t> seed = ReadFile(std::filesystem::path(MORVANE_EDITOR_SEEDS) / "Edited.qxScript");
    EXPECT_EQ(seed, SaveBytes(*document)) << "write this document's bytes over the seed";
}

} // namespace
