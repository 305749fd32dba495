// Editor nodes: link storage by kind, the runtime part behind a node (its messages, its id and its node),
// how a node and its links are drawn, and the first kinds' summaries and settings.
#include "editor/tests/qxEditorTestKit.h"

#include "editor/diagram/qxRecordingDiagramPainter.h"
#include "editor/nodes/qxEditTimeTrigger.h"
#include "editor/nodes/qxGetNodeMessage.h"

#include "script/machinery/qxScriptMessages.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Shape = qxRecordingDiagramPainter::Shape;

class qxEditNodeTest : public qxEditorTest
{
  public:
    qxRuleNode& a = AddNode<qxRuleNode>(300, 100);
    qxRuleNode& b = AddNode<qxRuleNode>(300, 300);
    qxRuleNode& c = AddNode<qxRuleNode>(600, 100);
};

TEST_F(qxEditNodeTest, AFieldKindReplacesItsLinkAListKindAppendsAndRefusesNothingButDuplicatesAreSeen)
{
    // Subject: one field. Target: two lists, links go into the first. Alternate: nothing registered.
    EXPECT_TRUE(a.CanStartLink(kNormalLink));
    EXPECT_TRUE(a.CanStartLink(kSubjectLink));
    EXPECT_TRUE(a.CanStartLink(kTargetLink));
    EXPECT_FALSE(a.CanStartLink(kAlternateLink));
    EXPECT_FALSE(a.CanStartLink(7));

    a.AddLink(b, kSubjectLink);
    a.AddLink(c, kSubjectLink);
    EXPECT_EQ(a.subject, c.GetHandle());
    EXPECT_FALSE(a.IsNotLinked(c, kSubjectLink));
    EXPECT_TRUE(a.IsNotLinked(b, kSubjectLink));

    a.AddLink(b, kTargetLink);
    a.AddLink(c, kTargetLink);
    a.AddLink(b, kTargetLink);
    a.secondTargets.push_back(c.GetHandle());
    EXPECT_EQ(a.firstTargets, (std::vector<int32_t>{b.GetHandle(), c.GetHandle(), b.GetHandle()}));
    EXPECT_EQ(a.GetLinkHandles(kTargetLink),
              (std::vector<int32_t>{b.GetHandle(), c.GetHandle(), b.GetHandle(), c.GetHandle()}));
    EXPECT_FALSE(a.IsNotLinked(b, kTargetLink));
    // Removing takes the first occurrence from the first list only.
    a.RemoveLink(b, kTargetLink);
    EXPECT_EQ(a.firstTargets, (std::vector<int32_t>{c.GetHandle(), b.GetHandle()}));
    a.RemoveLink(c, kTargetLink);
    a.RemoveLink(c, kTargetLink);
    EXPECT_EQ(a.firstTargets, (std::vector<int32_t>{b.GetHandle()}));
    EXPECT_EQ(a.secondTargets, (std::vector<int32_t>{c.GetHandle()}));

    // A field is cleared whatever it holds; a kind with no storage takes nothing.
    a.RemoveLink(b, kSubjectLink);
    EXPECT_EQ(a.subject, 0);
    a.AddLink(b, kAlternateLink);
    EXPECT_TRUE(a.GetLinkHandles(kAlternateLink).empty());
}

TEST_F(qxEditNodeTest, ANodeIsItsRuntimeObjectAnsweringTheRuntimeMessagesUnderTheRuntimeId)
{
    qxEditTimeTrigger& time = AddNode<qxEditTimeTrigger>(0, 400);
    qxMessageReceiver* const receiver = time.GetRuntimeReceiver();
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(receiver->GetTypeId(), qxTimeTrigger::kTypeId);
    qxString name;
    receiver->GetClassName(name);
    EXPECT_EQ(name, qxString(u"qxEditTimeTrigger"));
    EXPECT_EQ(FindEditNode(document->GetScriptManager(), receiver->GetHandle()), &time);

    // The runtime class's table behind the node's: switching off and asking.
    qxTriggerDisable disable;
    EXPECT_EQ(receiver->Handle(qxTriggerDisable::kMessageId, &disable, sizeof(disable), 0), 1);
    uint8_t enabled = 1;
    receiver->Handle(qxTriggerEnabled::kMessageId, &enabled, sizeof(enabled), 0);
    EXPECT_EQ(enabled, 0);

    // A payload of the wrong size gets no pointer written into it.
    qxEditNode* tooSmall[2] = {nullptr, nullptr};
    receiver->Handle(qxGetNodeMessage::kMessageId, tooSmall, 4, 0);
    EXPECT_EQ(tooSmall[0], nullptr);

    // The document owns the node: a script's destroy message leaves it registered and whole.
    qxTriggerDestroy destroy;
    document->GetScriptManager().Broadcast(qxTriggerDestroy::kMessageId, &destroy, sizeof(destroy), 0);
    EXPECT_EQ(document->FindNode(time.GetHandle()), &time);
    EXPECT_EQ(document->GetNodes().size(), 5u);
}

TEST_F(qxEditNodeTest, ANodeDrawsItsTitleBarBodyTitleHandlesAndLinesInThatOrderAndThoseClips)
{
    qxEditTimeTrigger& time = AddNode<qxEditTimeTrigger>(100, 100);
    time.name = u"Time Trigger";
    for (const bool selected : {false, true})
    {
        time.SetSelected(selected);
        qxRecordingDiagramPainter painter;
        time.Draw(painter);
        EXPECT_EQ(painter.GetSaveDepth(), 0u);
        const auto& drawn = painter.GetDrawn();
        ASSERT_EQ(drawn.size(), selected ? 8u : 4u);
        const qxIntRect box{100, 100, 250, 137};
        // The title bar 16 + 2 high, then the body, both outlined black, clipped to the box.
        EXPECT_EQ(drawn[0].shape, Shape::Rectangle);
        EXPECT_EQ(drawn[0].rect, qxIntRect(100, 100, 250, 118));
        EXPECT_EQ(drawn[0].state.brush, selected ? DiagramRgb(0, 0, 196) : DiagramRgb(0, 0, 100));
        EXPECT_EQ(drawn[1].rect, qxIntRect(100, 118, 250, 137));
        EXPECT_EQ(drawn[1].state.brush, selected ? DiagramRgb(255, 155, 0) : DiagramRgb(255, 155, 155));
        EXPECT_EQ(drawn[1].state.pen, DiagramRgb(0, 0, 0));
        ASSERT_TRUE(drawn[1].state.clip.has_value());
        EXPECT_EQ(*drawn[1].state.clip, box);
        // The title in white, transparent, the bold 16-unit Arial.
        EXPECT_EQ(drawn[2].shape, Shape::Text);
        EXPECT_EQ(drawn[2].text, qxString(u"Time Trigger"));
        EXPECT_EQ(drawn[2].from.x, 101);
        EXPECT_EQ(drawn[2].from.y, 101);
        EXPECT_EQ(drawn[2].state.textColour, DiagramRgb(255, 255, 255));
        EXPECT_TRUE(drawn[2].state.transparentText);
        EXPECT_EQ(drawn[2].state.font, qxDiagramFont());
        size_t next = 3;
        if (selected)
        {
            // The four handles, black, outside the box's clip.
            const qxIntRect handles[] = {
                {94, 94, 100, 100}, {250, 94, 256, 100}, {94, 137, 100, 143}, {250, 137, 256, 143}};
            for (const qxIntRect& handle : handles)
            {
                EXPECT_EQ(drawn[next].shape, Shape::Fill);
                EXPECT_EQ(drawn[next].rect, handle);
                EXPECT_EQ(drawn[next].fill, DiagramRgb(0, 0, 0));
                EXPECT_FALSE(drawn[next].state.clip.has_value());
                ++next;
            }
        }
        // The summary line inside the text area (16 + 2 below the top, 1 in from the sides).
        EXPECT_EQ(drawn[next].text, qxString(u"Time: 0.00"));
        EXPECT_EQ(drawn[next].from.x, 102);
        EXPECT_EQ(drawn[next].from.y, 119);
        EXPECT_EQ(drawn[next].state.textColour, DiagramRgb(0, 0, 0));
        ASSERT_TRUE(drawn[next].state.clip.has_value());
        EXPECT_EQ(*drawn[next].state.clip, qxIntRect(101, 118, 249, 136));
    }
}

TEST_F(qxEditNodeTest, LinksAreDrawnPerKindInTheirColoursSelectedOnesThickAndRedDeadOnesNot)
{
    // a (300, 100) and c (600, 100) side by side; b below a.
    a.targets.push_back(c.GetHandle());
    a.AddLink(b, kSubjectLink);
    a.AddLink(c, kTargetLink);
    a.targets.push_back(0);
    a.targets.push_back(9999);
    const std::vector<qxLinkRecord> selected{{a.GetHandle(), c.GetHandle(), kTargetLink}};
    qxRecordingDiagramPainter painter;
    a.DrawLinks(document->GetScriptManager(), selected, painter);
    EXPECT_EQ(painter.GetSaveDepth(), 0u);
    const auto& drawn = painter.GetDrawn();
    // Three strokes per link (the line and the two barbs); the zero and the dead handle draw nothing.
    ASSERT_EQ(drawn.size(), 9u);
    // Normal to c: black, one unit, from a's right edge to c's left edge at the centres' height.
    EXPECT_EQ(drawn[0].state.pen, DiagramRgb(0, 0, 0));
    EXPECT_EQ(drawn[0].state.penWidth, 1);
    EXPECT_EQ(drawn[0].from.x, 450);
    EXPECT_EQ(drawn[0].from.y, 118);
    EXPECT_EQ(drawn[0].to.x, 600);
    EXPECT_EQ(drawn[0].to.y, 118);
    EXPECT_EQ(drawn[1].from.x, 580);
    EXPECT_EQ(drawn[1].from.y, 114);
    EXPECT_EQ(drawn[2].to.x, 580);
    EXPECT_EQ(drawn[2].to.y, 122);
    // Subject to b, straight down: green.
    EXPECT_EQ(drawn[3].state.pen, DiagramRgb(0, 192, 0));
    EXPECT_EQ(drawn[3].from.y, 137);
    EXPECT_EQ(drawn[3].to.y, 300);
    // Target to c, selected: red and two units wide.
    EXPECT_EQ(drawn[6].state.pen, DiagramRgb(255, 0, 0));
    EXPECT_EQ(drawn[6].state.penWidth, 2);
    EXPECT_EQ(qxDiagramObject::LinkColour(kTargetLink), DiagramRgb(0, 0, 255));
    EXPECT_EQ(qxDiagramObject::LinkColour(kAlternateLink), DiagramRgb(255, 128, 0));

    // A link between boxes with the same centre has no direction: neither drawn nor hit.
    c.SetRect(a.GetRect());
    a.RemoveLink(b, kSubjectLink);
    painter.Clear();
    a.DrawLinks(document->GetScriptManager(), {}, painter);
    EXPECT_TRUE(painter.GetDrawn().empty());
    int32_t target = 0;
    int32_t kind = 0;
    EXPECT_FALSE(a.HitTestLinks(document->GetScriptManager(), a.GetCentre(), target, kind));
}

TEST_F(qxEditNodeTest, TheTimeNodeShowsItsDurationAndEditsItOnlyWhenTheDialogIsConfirmed)
{
    qxEditTimeTrigger& time = AddNode<qxEditTimeTrigger>(0, 400);
    for (const auto& [duration, line] :
         std::vector<std::pair<float, const char16_t*>>{{-1.5f, u"Time: -1.50"}, {2.0f, u"Time: 2.00"}})
    {
        time.duration = duration;
        time.RefreshSummary();
        EXPECT_EQ(time.summaryLines.GetLine(0), qxString(line));
    }

    ui.answer = [](qxSettingsForm& form) {
        form.Find(qxEditTimeTrigger::kDurationControl)->floatValue = 7.25f;
        return false;
    };
    EXPECT_FALSE(time.EditSettings(ui));
    EXPECT_EQ(time.duration, 2.0f);
    ASSERT_EQ(ui.shownForms.size(), 1u);
    const qxSettingsForm& shown = ui.shownForms.front();
    EXPECT_EQ(shown.dialog, 166);
    EXPECT_EQ(shown.caption, qxString(u"Time Trigger"));
    ASSERT_EQ(shown.fields.size(), 1u);
    EXPECT_EQ(shown.fields[0].control, 1011);
    EXPECT_EQ(shown.fields[0].label, qxString(u"Time in seconds:"));
    EXPECT_EQ(shown.fields[0].kind, qxSettingsField::Kind::Float);
    EXPECT_EQ(shown.fields[0].floatValue, 2.0f);

    ui.answer = [](qxSettingsForm& form) {
        form.Find(qxEditTimeTrigger::kDurationControl)->floatValue = 7.25f;
        return true;
    };
    EXPECT_TRUE(time.EditSettings(ui));
    EXPECT_EQ(time.duration, 7.25f);
    EXPECT_EQ(time.summaryLines.GetLine(0), qxString(u"Time: 7.25"));
}

TEST_F(qxEditNodeTest, TheDummyHasNoSettingsAndTheDummyAndTheMissionShowTheirGroupsColours)
{
    qxEditDummyTrigger& dummy = AddNode<qxEditDummyTrigger>(0, 400);
    EXPECT_EQ(dummy.summaryLines.GetLineCount(), 1);
    EXPECT_EQ(dummy.GetBodyColour(), DiagramRgb(255, 155, 155));
    EXPECT_FALSE(dummy.EditSettings(ui));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "No settings available for this object.");
    EXPECT_EQ(ui.messages[0].caption, "Settings");
    EXPECT_EQ(ui.messages[0].icon, qxMessageIcon::Information);

    EXPECT_EQ(Root().name, qxString(u"Mission"));
    EXPECT_EQ(Root().nodeKind, qxEditNode::kMissionRootKind);
    EXPECT_EQ(Root().summaryLines.GetLineCount(), 0);
    EXPECT_EQ(Root().GetSelectedBodyColour(), DiagramRgb(255, 0, 0));
    EXPECT_EQ(Root().GetBodyColour(), DiagramRgb(128, 0, 0));
    EXPECT_EQ(Root().GetTitleTextColour(), DiagramRgb(255, 255, 255));
    EXPECT_EQ(Root().GetTextColour(), DiagramRgb(255, 255, 255));
    // The header a new mission starts with.
    EXPECT_EQ(Root().aiMode, 2);
    EXPECT_EQ(Root().playOnce, 1);
    EXPECT_EQ(Root().allowStart + Root().pauseOnStart + Root().multiplay, 0);
    EXPECT_EQ(Root().forcedCars[3].colour, 0);
}

} // namespace
