// The graph model: the rules of a link gesture, selecting by point, link and band, dragging, deleting, and the
// selection published for the game world.
#include "editor/tests/qxEditorTestKit.h"

#include "editor/diagram/qxGraphModel.h"
#include "editor/diagram/qxRecordingDiagramPainter.h"
#include "editor/nodes/qxEditCheckpoint.h"
#include "editor/nodes/qxEditCreateCarTrigger.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// Drives a graph model over a document holding the mission root and two rule nodes, then compares
// its return values and selections with the links, flags and rectangles of the nodes themselves. A
// test usually selects a source, makes a gesture, and reads what the ui recorded as beeps and
// messages, or what the shared editor state publishes to the game. The members are initialised
// before the constructor's body runs, so both nodes are in the document by the time the model is
// given it. Both are references to nodes the document owns, so they must not be used once the node
// or the document is gone.
class qxGraphModelTest : public qxEditorTest
{
  public:
    qxGraphModelTest() { model.SetDocument(document.get()); }

    // A point just within the top left corner, such as (305, 105) for a node placed at (300, 100).
    static qxIntPoint Inside(const qxEditNode& node) { return {node.GetRect().left + 5, node.GetRect().top + 5}; }
    // Every non-zero link handle of every node.
    size_t CountLinks() const
    {
        // Counting over the whole document, not just the source, also exposes a link that lands on
        // the wrong node. A zero handle is an empty slot and adds nothing.
        size_t count = 0;
        for (const auto& node : document->GetNodes())
        {
            for (int32_t kind = 0; kind < kLinkKindCount; ++kind)
            {
                for (const int32_t handle : node->GetLinkHandles(kind))
                    count += handle != 0 ? 1 : 0;
            }
        }
        return count;
    }

    qxGraphModel model{ui, editor.GetShared()};
    qxRuleNode& a = AddNode<qxRuleNode>(300, 100);
    qxRuleNode& b = AddNode<qxRuleNode>(600, 100);
};

TEST_F(qxGraphModelTest, ALinkGestureIsMadeRefusedWithABeepOrRefusedSilentlyByTheKindsRules)
{
    struct Case
    {
        const char* name;
        // Runs after the reset in the loop below, so a row states just what differs from two
        // willing nodes with no links.
        std::function<void(qxGraphModelTest&)> arrange;
        // The gesture: from the node selected by arrange, to the node under this point, of this kind.
        std::function<qxIntPoint(qxGraphModelTest&)> to;
        int32_t kind;
        // One beep marks a refusal by the rules of the nodes: the source may not link, the target
        // does not accept, or a mission would lead into a mission. The other refusals are silent.
        int beeps;
        // Stands for both the return value of FinishLink and a rise of exactly one in the link
        // count.
        bool made;
    };
    const auto toB = [](qxGraphModelTest& t) { return Inside(t.b); };
    const auto selectA = [](qxGraphModelTest& t) { t.model.SelectNode(t.a, true); };
    const Case cases[] = {
        {"made", selectA, toB, kNormalLink, 0, true},
        {"to itself", selectA, [](qxGraphModelTest& t) { return Inside(t.a); }, kNormalLink, 0, false},
        {"to nothing", selectA, [](qxGraphModelTest&) { return qxIntPoint(5, 5); }, kNormalLink, 0, false},
        {"two selected",
         [](qxGraphModelTest& t) {
             t.model.SelectNode(t.a, true);
             // Passing false adds to the selection where true replaces it, so two nodes are
             // selected and the gesture has no single source.
             t.model.SelectNode(t.Root(), false);
         },
         toB, kNormalLink, 0, false},
        {"a kind the source cannot start", selectA, toB, kAlternateLink, 0, false},
        {"the source may not link there",
         [](qxGraphModelTest& t) {
             t.a.mayLinkTo = false;
             t.model.SelectNode(t.a, true);
         },
         toB, kNormalLink, 1, false},
        {"the target does not accept it",
         [](qxGraphModelTest& t) {
             t.b.acceptsLinks = false;
             t.model.SelectNode(t.a, true);
         },
         toB, kNormalLink, 1, false},
        {"the source skips the target's consent",
         [](qxGraphModelTest& t) {
             t.b.acceptsLinks = false;
             t.a.skipAcceptCheck = true;
             t.model.SelectNode(t.a, true);
         },
         toB, kNormalLink, 0, true},
        {"the source skips the consent but not its own rule",
         [](qxGraphModelTest& t) {
             // skipAcceptCheck waives the target's acceptsLinks alone; the source's mayLinkTo
             // still refuses, with a beep.
             t.a.mayLinkTo = false;
             t.a.skipAcceptCheck = true;
             t.model.SelectNode(t.a, true);
         },
         toB, kNormalLink, 1, false},
        {"there already",
         [](qxGraphModelTest& t) {
             // The link is put in the list directly, before the count is taken, so the gesture
             // meets a duplicate and the count has to stay as it is.
             t.a.targets.push_back(t.b.GetHandle());
             t.model.SelectNode(t.a, true);
         },
         toB, kNormalLink, 0, false},
        {"from the mission", [](qxGraphModelTest& t) { t.model.SelectNode(t.Root(), true); }, toB, kNormalLink, 0,
         true},
        {"into the mission", selectA, [](qxGraphModelTest& t) { return Inside(t.Root()); }, kNormalLink, 0, true},
        {"a Subject link from the mission", [](qxGraphModelTest& t) { t.model.SelectNode(t.Root(), true); }, toB,
         kSubjectLink, 0, false},
        {"from the mission into another mission node",
         [](qxGraphModelTest& t) {
             // The target has to look like a mission as well: the row that links a into the
             // mission succeeds, so a mission target alone is no ground for refusal.
             t.b.nodeKind = qxEditNode::kMissionRootKind;
             t.model.SelectNode(t.Root(), true);
         },
         toB, kNormalLink, 1, false},
    };
    for (const Case& c : cases)
    {
        // The nodes' rules and links back as they were before each case.
        a.mayLinkTo = b.mayLinkTo = true;
        a.acceptsLinks = b.acceptsLinks = true;
        a.skipAcceptCheck = false;
        b.nodeKind = 0;
        // The first row leaves a link from a to b; kept, it would make later rows between the two
        // fail as duplicates.
        a.targets.clear();
        // The mission gains a link to b in an earlier row. Left there, the last row would be
        // refused silently as a duplicate instead of with its beep.
        Root().targets.clear();
        ui.beeps = 0;
        model.ClearNodeSelection();
        c.arrange(*this);
        // Taken after arrange, because a row may add a link of its own.
        const size_t before = CountLinks();
        const bool made = model.FinishLink(c.to(*this), c.kind);
        EXPECT_EQ(made, c.made) << c.name;
        EXPECT_EQ(ui.beeps, c.beeps) << c.name;
        EXPECT_EQ(CountLinks(), before + (c.made ? 1u : 0u)) << c.name;
    }
}

TEST_F(qxGraphModelTest, ALinkIntoAGateFromWhereNoCarComesIsMadeAndSaysWhyItWillNeverArmTheGate)
{
    auto& car = AddNode<qxEditCreateCarTrigger>(300, 300);
    auto& gate = AddNode<qxEditCheckpoint>(600, 300);
    auto& second = AddNode<qxEditCheckpoint>(900, 300);
    // The message quotes the names of both ends, so the gate needs a known one.
    gate.name = u"Checkpoint";
    const struct
    {
        qxEditNode* source;
        qxEditNode* target;
        // True just for the mission into a gate. The same source into the car trigger is silent,
        // and so is a gate reached from the car trigger or from another gate.
        bool said;
    } links[] = {{&Root(), &gate, true}, {&Root(), &car, false}, {&car, &gate, false}, {&gate, &second, false}};
    for (const auto& link : links)
    {
        ui.messages.clear();
        model.SelectNode(*link.source, true);
        EXPECT_TRUE(model.FinishLink(Inside(*link.target), kNormalLink)) << ToUtf8(link.target->name);
        // An assertion rather than an expectation, so that messages[0] is not read from an empty
        // list.
        ASSERT_EQ(ui.messages.size(), link.said ? 1u : 0u) << ToUtf8(link.source->name);
        if (link.said)
        {
            EXPECT_NE(ui.messages[0].text.find("reports a car"), std::string::npos) << ui.messages[0].text;
            EXPECT_NE(ui.messages[0].text.find("Mission -> Checkpoint"), std::string::npos) << ui.messages[0].text;
        }
    }
}

TEST_F(qxGraphModelTest, AClickInAnOverlapSelectsTheEarlierNodeAndAClickOnASelectedNodeKeepsTheSelection)
{
    // Added after a and shifted by (10, 10), so the point (320, 120) lies in both nodes.
    qxRuleNode& over = AddNode<qxRuleNode>(310, 110);
    EXPECT_EQ(model.HitTestNode({320, 120}, true), &a);
    EXPECT_TRUE(a.IsSelected());
    EXPECT_FALSE(over.IsSelected());

    model.SelectNode(b, false);
    EXPECT_EQ(model.GetSelectedNodes().size(), 2u);
    // A plain click on a selected node keeps both, so the drag that follows moves both.
    EXPECT_TRUE(model.Press(Inside(b), true));
    EXPECT_EQ(model.GetSelectedNodes().size(), 2u);
    // The drag moves by the difference of its points, (10, 20): a goes from left 300 to 310, and b
    // from top 100 to 120.
    EXPECT_TRUE(model.DragSelection({0, 0}, {10, 20}));
    EXPECT_EQ(a.GetRect().left, 310);
    EXPECT_EQ(b.GetRect().top, 120);
    EXPECT_TRUE(document->IsModified());
    // A click on an unselected node replaces the selection; on nothing empties it.
    model.Press(Inside(Root()), true);
    EXPECT_EQ(model.GetSelectedNodes(), std::vector<qxEditNode*>{&Root()});
    EXPECT_FALSE(model.Press({5, 5}, true));
    EXPECT_TRUE(model.GetSelectedNodes().empty());
    EXPECT_FALSE(Root().IsSelected());
}

TEST_F(qxGraphModelTest, NoNodeIsDraggedPastTheOriginWhereScrollingCouldNotReachIt)
{
    model.SelectNode(a, true);
    // The move is cut short, not the rectangle: left would be 300 - 1000 and stops at 0, while
    // right becomes 150, keeping the width. Top moves freely from 100 to 50.
    model.DragSelection({0, 0}, {-1000, -50});
    EXPECT_EQ(a.GetRect().left, 0);
    EXPECT_EQ(a.GetRect().top, 50);
    EXPECT_EQ(a.GetRect().right, 150);
    // A corner dragged past it stops there.
    model.DragSelection({-3, 47}, {-500, 40});
    EXPECT_EQ(a.GetRect().left, 0);
    // The axes are limited separately: left is held at 0 while top still takes 40 - 47 = -7, from
    // 50 to 43.
    EXPECT_EQ(a.GetRect().top, 43);
    EXPECT_EQ(a.GetRect().right, 150);
}

TEST_F(qxGraphModelTest, ALinkClickSelectsThatLinkAloneAndABandSelectsTheNodesItHoldsWhole)
{
    // Directly below a, which makes the link between them vertical and clear of the one to b.
    qxRuleNode& c = AddNode<qxRuleNode>(300, 400);
    a.targets.push_back(b.GetHandle());
    a.targets.push_back(c.GetHandle());
    model.SelectNode(a, true);
    // On the link a -> b (centres at y 118), then with Ctrl on the link a -> c (straight down at x 375).
    EXPECT_TRUE(model.Press({520, 118}, true));
    EXPECT_TRUE(model.GetSelectedNodes().empty());
    EXPECT_EQ(model.GetSelectedLinks(), (std::vector<qxLinkRecord>{{a.GetHandle(), b.GetHandle(), kNormalLink}}));
    EXPECT_TRUE(model.Press({375, 250}, false));
    // Even without replacing, the earlier link is dropped: links are selected one at a time.
    EXPECT_EQ(model.GetSelectedLinks(), (std::vector<qxLinkRecord>{{a.GetHandle(), c.GetHandle(), kNormalLink}}));

    // The corners are given from bottom right to top left, so the band has to be put in order
    // first. It then spans x 290 to 760 and y 90 to 500, which holds the three rule nodes but not
    // the mission.
    model.SelectInRect({760, 500}, {290, 90}, true);
    EXPECT_TRUE(model.GetSelectedLinks().empty());
    EXPECT_EQ(model.GetSelectedNodes(), (std::vector<qxEditNode*>{&a, &b, &c}));
    // With Ctrl the band adds to the selection.
    model.SelectInRect({0, 0}, {50, 50}, true);
    EXPECT_TRUE(model.GetSelectedNodes().empty());
    model.SelectInRect({90, 90}, {230, 170}, false);
    model.SelectInRect({290, 90}, {460, 140}, false);
    EXPECT_EQ(model.GetSelectedNodes(), (std::vector<qxEditNode*>{&Root(), &a}));
}

TEST_F(qxGraphModelTest, DeletingKeepsTheMissionWithOneMessageAndLeavesNothingSelectedOrPublished)
{
    Root().targets.push_back(a.GetHandle());
    b.AddLink(a, kSubjectLink);
    // Copied now, because a no longer exists when the handle is looked up after the deletion.
    const int32_t aHandle = a.GetHandle();
    model.SelectNode(Root(), true);
    model.SelectNode(a, false);
    model.SelectNode(b, false);
    // Handles are published in the order of selection, and the mission's is 3.
    EXPECT_EQ(editor.GetShared().GetSelection(), (std::vector<int32_t>{3, aHandle, b.GetHandle()}));
    model.DeleteSelection();
    ASSERT_EQ(document->GetNodes().size(), 1u);
    EXPECT_EQ(document->GetNodes().front().get(), &Root());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Root mission node cannot be deleted");
    EXPECT_EQ(ui.messages[0].caption, "Error: There must always be a mission node");
    EXPECT_EQ(ui.messages[0].icon, qxMessageIcon::Error);
    EXPECT_TRUE(model.GetSelectedNodes().empty());
    EXPECT_FALSE(Root().IsSelected());
    EXPECT_TRUE(editor.GetShared().GetSelection().empty());
    // An empty selection still goes out with its document's manager.
    EXPECT_EQ(editor.GetShared().GetScriptManager(), &document->GetScriptManager());
    EXPECT_EQ(document->GetScriptManager().FindObjectByHandle(aHandle), nullptr);

    // The root's link to the deleted node stays in its list, is neither drawn nor hit, and saves as null.
    EXPECT_EQ(Root().targets, std::vector<int32_t>{aHandle});
    qxRecordingDiagramPainter painter;
    Root().DrawLinks(document->GetScriptManager(), {}, painter);
    EXPECT_TRUE(painter.GetDrawn().empty());
    EXPECT_FALSE(model.SelectLinkAt({250, 130}, true));
    const auto reopened = OpenBytes(SaveBytes(*document));
    // The stale entry keeps its place in the saved list as a zero instead of being dropped.
    EXPECT_EQ(reopened->GetMissionRoot()->targets, std::vector<int32_t>{0});
}

TEST_F(qxGraphModelTest, DeletingANodeClearsTheSingleLinksToItSoTheKindCanLinkAgain)
{
    qxRuleNode& c = AddNode<qxRuleNode>(300, 400);
    a.AddLink(b, kSubjectLink);
    model.SelectNode(b, true);
    model.DeleteSelection();
    // Unlike a list of targets, which keeps the stale handle, the single Subject slot goes back to
    // 0, and the next gesture can fill it.
    EXPECT_EQ(a.subject, 0);
    model.SelectNode(a, true);
    EXPECT_TRUE(model.FinishLink(Inside(c), kSubjectLink));
    EXPECT_EQ(a.subject, c.GetHandle());
}

TEST_F(qxGraphModelTest, ASelectedLinkIsDeletedFromItsSourceAndTheOtherSelectionsFollowTheDocument)
{
    // The same target twice: deleting the selected link must take out one entry and leave the
    // other.
    a.targets = {b.GetHandle(), b.GetHandle()};
    EXPECT_TRUE(model.SelectLinkAt({520, 118}, true));
    model.DeleteSelection();
    EXPECT_EQ(a.targets, std::vector<int32_t>{b.GetHandle()});
    EXPECT_TRUE(model.GetSelectedLinks().empty());

    // A second view of the same document loses a node that the first one deletes.
    qxGraphModel other(ui, editor.GetShared());
    other.SetDocument(document.get());
    other.SelectNode(b, true);
    // Deletes by reference, with b selected in the other model alone, so that model has to learn
    // of it through the document.
    model.DeleteNode(b);
    EXPECT_TRUE(other.GetSelectedNodes().empty());
    // And a model outliving its document lets go of it.
    document.reset();
    EXPECT_EQ(other.GetDocument(), nullptr);
    EXPECT_EQ(editor.GetShared().GetScriptManager(), nullptr);
}

TEST_F(qxGraphModelTest, TheSelectionIsPublishedTogetherWithTheManagerItsHandlesBelongTo)
{
    auto second = editor.CreateDocument();
    second->NewMission();
    qxGraphModel secondModel(ui, editor.GetShared());
    secondModel.SetDocument(second.get());
    model.SelectNode(a, true);
    EXPECT_EQ(editor.GetShared().GetScriptManager(), &document->GetScriptManager());
    EXPECT_EQ(editor.GetShared().GetSelection(), std::vector<int32_t>{a.GetHandle()});
    // The other document's handles also start at 3: they never go out with this document's manager.
    secondModel.SelectNode(*second->GetMissionRoot(), true);
    EXPECT_EQ(editor.GetShared().GetScriptManager(), &second->GetScriptManager());
    EXPECT_EQ(editor.GetShared().GetSelection(), std::vector<int32_t>{3});
    // Publishes this model's selection again without changing it, taking the shared state back
    // from the second model.
    model.PublishSelection();
    EXPECT_EQ(editor.GetShared().GetScriptManager(), &document->GetScriptManager());
    EXPECT_EQ(editor.GetShared().GetSelection(), std::vector<int32_t>{a.GetHandle()});
}

} // namespace
