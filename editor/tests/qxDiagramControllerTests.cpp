// The diagram view without its window: zoom, coordinates, scroll size, the mouse gestures of each tool, the
// palette's commands, and the order of drawing.
#include "editor/tests/qxEditorTestKit.h"

#include "editor/diagram/qxDiagramController.h"
#include "editor/diagram/qxRecordingDiagramPainter.h"
#include "editor/nodes/qxEditTimeTrigger.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

class qxDiagramControllerTest : public qxEditorTest
{
  public:
    qxDiagramControllerTest() { view.Activate(); }

    // At zoom 100 and no scroll, client points are logical points.
    void Click(qxIntPoint at, bool control = false)
    {
        view.LeftDown(at, {}, control);
        view.LeftUp(at, {}, control);
    }
    void Drag(qxIntPoint from, qxIntPoint to, bool control = false)
    {
        view.LeftDown(from, {}, control);
        view.Move(to, {}, true);
        view.LeftUp(to, {}, control);
    }
    qxGraphModel& Model() { return view.GetModel(); }

    qxRecordingWindow window;
    qxDiagramController view{editor, *document, window};
    qxEditDummyTrigger& a = AddNode<qxEditDummyTrigger>(300, 100);
    qxEditDummyTrigger& b = AddNode<qxEditDummyTrigger>(600, 100);
};

TEST_F(qxDiagramControllerTest, ZoomStaysInItsRangesByEveryCommand)
{
    struct Case
    {
        const char* name;
        int32_t start;
        std::function<void(qxDiagramControllerTest&)> command;
        int32_t zoom;
    };
    const auto wheel = [](int32_t rotation) {
        return [rotation](qxDiagramControllerTest& t) { t.view.Wheel(rotation); };
    };
    const auto text = [](const char16_t* typed) {
        return [typed](qxDiagramControllerTest& t) { t.editor.GetPalette().ZoomText(typed); };
    };
    const Case cases[] = {
        {"set 6", 80, [](qxDiagramControllerTest& t) { t.view.SetZoom(6); }, 6},
        {"set 5", 80, [](qxDiagramControllerTest& t) { t.view.SetZoom(5); }, 80},
        {"set 199", 80, [](qxDiagramControllerTest& t) { t.view.SetZoom(199); }, 199},
        {"set 200", 80, [](qxDiagramControllerTest& t) { t.view.SetZoom(200); }, 80},
        {"less from 26", 26, [](qxDiagramControllerTest& t) { t.editor.GetPalette().ZoomLess(); }, 1},
        {"less from 25", 25, [](qxDiagramControllerTest& t) { t.editor.GetPalette().ZoomLess(); }, 25},
        {"more from 199", 199, [](qxDiagramControllerTest& t) { t.editor.GetPalette().ZoomMore(); }, 224},
        {"a notch up", 80, wheel(120), 92},
        {"a notch down", 80, wheel(-120), 68},
        {"up to 199", 187, wheel(120), 199},
        {"not to 200", 188, wheel(120), 188},
        {"down to 6", 18, wheel(-120), 6},
        {"not to 5", 17, wheel(-120), 17},
        {"a 16-bit rotation", 80, wheel(65536 + 120), 92},
        {"text with letters after", 80, text(u"150abc"), 150},
        {"text without digits", 80, text(u"abc"), 80},
        {"text beyond the range", 80, text(u"300"), 80},
    };
    for (const Case& c : cases)
    {
        view.SetZoom(c.start);
        ASSERT_EQ(view.GetZoom(), c.start) << c.name;
        c.command(*this);
        EXPECT_EQ(view.GetZoom(), c.zoom) << c.name;
    }
    EXPECT_EQ(qxDiagramController::kDefaultZoom, 80);
}

TEST_F(qxDiagramControllerTest, ClientPointAndScrollPositionAreMappedApartThenAddedAndSizeTheScrollRange)
{
    // At 80: 33 -> 41.25 and 103 -> 128.75 truncate to 41 + 128; their sum 136 -> 170 would truncate to 170.
    const qxIntPoint point = view.ToLogical({33, 4}, {103, 0});
    EXPECT_EQ(point.x, 169);
    EXPECT_EQ(point.y, 5);
    EXPECT_EQ(view.ToLogical({-33, 0}).x, -41);
    // The nodes' right and bottom edges (750, 160), 100 more, at the zoom.
    EXPECT_EQ(view.GetScrollSize().x, 680);
    EXPECT_EQ(view.GetScrollSize().y, 208);
    view.SetZoom(150);
    EXPECT_EQ(window.scrollSize.x, 1275);
    EXPECT_EQ(window.scrollSize.y, 390);
}

TEST_F(qxDiagramControllerTest, TheArrowSelectsDragsAndBandsAndLetsTheMouseGoWhenTheGestureEnds)
{
    view.SetZoom(100);
    view.LeftDown({310, 110}, {}, false);
    EXPECT_TRUE(window.captured);
    EXPECT_EQ(Model().GetSelectedNodes(), std::vector<qxEditNode*>{&a});
    view.Move({320, 130}, {}, true);
    view.LeftUp({320, 130}, {}, false);
    EXPECT_FALSE(window.captured);
    EXPECT_EQ(a.GetRect().left, 310);
    EXPECT_EQ(a.GetRect().top, 120);
    EXPECT_TRUE(document->IsModified());

    // A band from empty space selects only the nodes it holds whole, and is drawn first, white and black.
    view.LeftDown({50, 50}, {}, false);
    EXPECT_TRUE(Model().GetSelectedNodes().empty());
    view.Move({500, 200}, {}, true);
    ASSERT_TRUE(view.IsBandActive());
    qxRecordingDiagramPainter painter;
    view.Draw(painter);
    const auto& first = painter.GetDrawn().front();
    EXPECT_EQ(first.shape, qxRecordingDiagramPainter::Shape::Rectangle);
    EXPECT_EQ(first.rect.right, 500);
    EXPECT_EQ(first.state.brush, DiagramRgb(255, 255, 255));
    view.LeftUp({500, 200}, {}, false);
    EXPECT_FALSE(view.IsBandActive());
    EXPECT_EQ(Model().GetSelectedNodes(), (std::vector<qxEditNode*>{&Root(), &a}));

    // A band that loses the mouse ends without selecting.
    view.LeftDown({50, 50}, {}, false);
    view.Move({800, 800}, {}, true);
    view.CaptureLost();
    EXPECT_FALSE(view.IsBandActive());
    view.LeftUp({800, 800}, {}, false);
    EXPECT_TRUE(Model().GetSelectedNodes().empty());
}

TEST_F(qxDiagramControllerTest, LinkToolsLinkTheirKindFromOneNodeOnlyAndARightClickReturnsToTheArrow)
{
    view.SetZoom(100);
    int toolChanges = 0;
    editor.GetPalette().onToolChanged = [&toolChanges] { ++toolChanges; };
    editor.GetPalette().SetCurrentTool(2);
    Drag({310, 110}, {610, 110});
    EXPECT_EQ(a.targets, std::vector<int32_t>{b.GetHandle()});
    EXPECT_EQ(Model().GetSelectedNodes(), std::vector<qxEditNode*>{&b});
    // The status line says which link was made, the namesakes numbered from the top left; and why a second is not.
    const std::string from = ToUtf8(document->DescribeNode(a));
    const std::string to = ToUtf8(document->DescribeNode(b));
    EXPECT_EQ(from, ToUtf8(a.name) + " 1 of 2");
    EXPECT_EQ(to, ToUtf8(b.name) + " 2 of 2");
    ASSERT_FALSE(ui.statuses.empty());
    EXPECT_EQ(ui.statuses.back(), "Normal link from " + from + " to " + to);
    Model().ClearNodeSelection();
    Drag({310, 110}, {610, 110});
    EXPECT_EQ(a.targets.size(), 1u);
    EXPECT_EQ(ui.statuses.back(), "No link made: " + from + " has that Normal link to " + to + " already");
    // Released over nothing: no link, nothing selected.
    Drag({310, 110}, {50, 500});
    EXPECT_EQ(a.targets.size(), 1u);
    EXPECT_TRUE(Model().GetSelectedNodes().empty());
    // Started on a node of a selection of several: no link, the selection stays.
    Model().SelectNode(Root(), true);
    Model().SelectNode(b, false);
    Drag({610, 110}, {110, 110});
    EXPECT_TRUE(b.targets.empty());
    // The Target tool: a dummy keeps no Target links, so nothing is made and nothing beeps.
    editor.GetPalette().SetCurrentTool(3);
    Model().ClearNodeSelection();
    Drag({610, 110}, {310, 110});
    EXPECT_TRUE(b.targets.empty());
    EXPECT_EQ(ui.beeps, 0);
    EXPECT_EQ(ui.statuses.back(), "No link made: " + to + " starts no Target link");

    view.RightDown();
    EXPECT_EQ(editor.GetPalette().GetCurrentTool(), 1);
    EXPECT_EQ(toolChanges, 3);
    editor.GetPalette().SetCurrentTool(64);
    EXPECT_EQ(editor.GetPalette().GetCurrentTool(), 1);
}

TEST_F(qxDiagramControllerTest, ANodeToolPlacesOnEmptySpaceOnlyAndADoubleClickOnANodeOpensItsSettings)
{
    view.SetZoom(100);
    editor.GetPalette().SetCurrentTool(8);
    std::vector<qxString> opened;
    ui.answer = [&opened](qxSettingsForm& form) {
        opened.push_back(form.caption);
        return false;
    };
    // On empty space: the new node, its corner at the click, selected, titled by its tool.
    Click({100, 400});
    ASSERT_EQ(document->GetNodes().size(), 4u);
    qxEditNode& placed = *document->GetNodes().back();
    EXPECT_EQ(placed.name, qxString(u"Time Trigger"));
    EXPECT_EQ(placed.GetRect().left, 100);
    EXPECT_EQ(placed.GetRect().top, 400);
    EXPECT_EQ(placed.GetRuntimeHandle(), 6);
    EXPECT_EQ(Model().GetSelectedNodes(), std::vector<qxEditNode*>{&placed});
    EXPECT_EQ(window.repaintedRects.size(), 1u);
    // On an existing node, the one placed or another: nothing placed, the node clicked selected.
    for (const qxIntPoint at : {qxIntPoint{310, 110}, qxIntPoint{110, 410}, qxIntPoint{249, 436}})
    {
        Click(at);
        EXPECT_EQ(document->GetNodes().size(), 4u) << at.x << "," << at.y;
        ASSERT_EQ(Model().GetSelectedNodes().size(), 1u);
        EXPECT_TRUE(Model().GetSelectedNodes().front()->HitTest(at));
    }
    // The guide's steps with the tool still picked: a click, then a double click on the node (down, up, double
    // click, up; the second down may come too) opens that node's settings and places nothing more.
    for (const bool secondDown : {false, true})
    {
        opened.clear();
        Click({700, 400});
        const size_t count = document->GetNodes().size();
        view.LeftDown({720, 410}, {}, false);
        view.LeftUp({720, 410}, {}, false);
        if (secondDown)
            view.LeftDown({720, 410}, {}, false);
        view.DoubleClick({720, 410}, {});
        view.LeftUp({720, 410}, {}, false);
        EXPECT_EQ(document->GetNodes().size(), count) << secondDown;
        EXPECT_EQ(opened, std::vector<qxString>{u"Time Trigger"}) << secondDown;
        view.DeleteKey();
    }
    // A double click on empty space places the node, whose settings open at once.
    opened.clear();
    const size_t count = document->GetNodes().size();
    view.LeftDown({100, 600}, {}, false);
    view.LeftUp({100, 600}, {}, false);
    view.DoubleClick({100, 600}, {});
    view.LeftUp({100, 600}, {}, false);
    EXPECT_EQ(document->GetNodes().size(), count + 1);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(document->IsModified());
}

TEST_F(qxDiagramControllerTest, ADoubleClickOpensTheSettingsAndTheDeleteKeyDeletesTheSelection)
{
    view.SetZoom(100);
    auto& time = AddNode<qxEditTimeTrigger>(300, 300);
    ui.answer = [](qxSettingsForm& form) {
        form.fields[0].floatValue = 4.0f;
        return true;
    };
    const int repaints = window.repaints;
    view.DoubleClick({310, 310}, {});
    EXPECT_EQ(time.duration, 4.0f);
    EXPECT_TRUE(document->IsModified());
    EXPECT_GT(window.repaints, repaints);
    view.DoubleClick({310, 110}, {});
    EXPECT_EQ(ui.messages.size(), 1u);

    const int32_t aHandle = a.GetRuntimeHandle();
    Click({310, 110});
    Click({610, 110}, true);
    view.DeleteKey();
    EXPECT_EQ(document->GetNodes().size(), 2u);
    EXPECT_EQ(document->FindNode(aHandle), nullptr);
}

TEST_F(qxDiagramControllerTest, LinksAreDrawnUnderEveryBoxInTheDocumentsOrder)
{
    a.targets.push_back(b.GetHandle());
    Root().targets.push_back(a.GetHandle());
    qxRecordingDiagramPainter painter;
    view.Draw(painter);
    const auto& drawn = painter.GetDrawn();
    // Two links of three strokes, then three boxes of two rectangles and a title (and a line for the dummies).
    ASSERT_EQ(drawn.size(), 6u + 3u + 4u + 4u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(drawn[i].shape, qxRecordingDiagramPainter::Shape::Line) << i;
    EXPECT_EQ(drawn[8].text, qxString(u"Mission"));
    EXPECT_EQ(drawn[9].rect.left, 300);
    EXPECT_EQ(drawn[13].rect.left, 600);
}

TEST_F(qxDiagramControllerTest, ActivatingOrCrossingAViewPublishesItsDocumentAndItsSelection)
{
    auto second = editor.CreateDocument();
    second->NewMission();
    qxRecordingWindow secondWindow;
    auto secondView = std::make_unique<qxDiagramController>(editor, *second, secondWindow);
    secondView->Activate();
    EXPECT_EQ(editor.GetPalette().GetView(), secondView.get());
    EXPECT_EQ(editor.GetShared().GetScriptManager(), &second->GetScriptManager());
    Model().SelectNode(a, true);
    secondView->Move({5, 5}, {}, false);
    EXPECT_EQ(editor.GetShared().GetScriptManager(), &second->GetScriptManager());
    EXPECT_TRUE(editor.GetShared().GetSelection().empty());
    view.Move({5, 5}, {}, false);
    EXPECT_EQ(editor.GetShared().GetScriptManager(), &document->GetScriptManager());
    EXPECT_EQ(editor.GetShared().GetSelection(), std::vector<int32_t>{a.GetHandle()});
    // The palette forgets a view that goes; its zoom commands then do nothing.
    secondView.reset();
    EXPECT_EQ(editor.GetPalette().GetView(), nullptr);
    editor.GetPalette().ZoomMore();
    EXPECT_EQ(view.GetZoom(), 80);
}

} // namespace
