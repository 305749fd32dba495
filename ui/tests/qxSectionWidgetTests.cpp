// Section-menu widgets: buttons and the focus stack, watched keys, group labels, word wrap, the mouse-state
// repeat, scroll views and panels (scrolling, dragging, clipping, focus hand-over), and widgets deleted
// while stacks and panels still know them.
#include "core/qxFixedFont.h"
#include "ui/qxNewButton.h"
#include "ui/qxNewGroupLabel.h"
#include "ui/qxNewScrollView.h"
#include "ui/qxWrapText.h"
#include "ui/tests/qxSectionFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using Strings = std::vector<std::string>;

TEST_F(qxSectionTest, ButtonTakesTheStackOnHoverAndReportsClicks)
{
    qxNewButton button(u"Start");
    Add(button, {100, 100}, {200, 30});
    // Pretends that the last hover sound was long ago, so this hover may play one. The sound sets
    // the timer back to zero, and the host's Update then adds the 20 ms step.
    root.HoverTimer() = 10.0f;
    input.SetCursorPosition(150, 110);
    Frame();
    EXPECT_TRUE(host.stack.IsTop(&button));
    EXPECT_EQ(Sounds(), Strings{"MouseOver.wav"});
    EXPECT_FLOAT_EQ(root.HoverTimer(), 0.02f) << "reset by the sound, then the host's step";

    input.QueueTap(qxMouseButtonFirst);
    Frame();
    EXPECT_EQ(Sounds(), Strings{"click.wav"});
    EXPECT_EQ(TakeMessages(), Strings{"clicked " + Id(button)});

    // A refusing button still sends its click message to the owner; only the sound changes. The
    // owner has to handle the refusal itself.
    button.SetRefuse(true);
    input.QueueTap(qxMouseButtonFirst);
    Frame();
    EXPECT_EQ(Sounds(), Strings{"false.wav"});
    EXPECT_EQ(TakeMessages(), Strings{"clicked " + Id(button)});

    input.QueueTap(qxKeyEnter); // keys do not click a button
    Frame();
    EXPECT_TRUE(TakeMessages().empty());

    input.SetCursorPosition(150, 300);
    Frame();
    // Leaving the button removes its entry, so the root is alone on the stack again.
    EXPECT_EQ(host.stack.Size(), 1);

    // Hovering again soon after plays no hover sound.
    root.HoverTimer() = 0.05f;
    input.SetCursorPosition(150, 110);
    Frame();
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(qxSectionTest, WatchedKeysRunOnlyWhileTheStackHoldsTheRootAlone)
{
    qxNewButton button(u"Start");
    Add(button, {100, 100}, {200, 30});
    // The three watch kinds map to three messages: release sends "up", press sends "down" and held
    // sends "pressed".
    button.WatchKey({qxWatchRelease, 30, u"Click.WAV"});
    button.WatchKey({qxWatchPress, 31, u"Menu.WAV"});
    button.WatchKey({qxWatchHeld, 32, u""});
    // The pointer must stay off the button, since hovering would put it on the stack and stop the
    // key watching.
    input.SetCursorPosition(700, 500);
    input.QueuePress(31);
    input.QueuePress(32);
    Frame();
    EXPECT_EQ(TakeMessages(), (Strings{"down " + Id(button) + " 31", "pressed " + Id(button) + " 32"}));
    EXPECT_EQ(Sounds(), Strings{"Menu.WAV"});
    // Letting go of 32 sends nothing, because its watch is for a held key. Key 31 is still down
    // from the first frame and is not reported again, as a press watch fires on the change alone.
    input.QueueRelease(32);
    input.QueueTap(30);
    Frame();
    EXPECT_EQ(TakeMessages(), Strings{"up " + Id(button) + " 30"});
    EXPECT_EQ(Sounds(), Strings{"Click.WAV"});

    host.stack.Push(&button); // another entry: no key watching
    input.QueuePress(31);
    input.SetCursorPosition(150, 110);
    Frame();
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(qxSectionTest, GroupLabelPulsesWhileAWatchedWidgetIsOnTop)
{
    qxNewButton button(u"Start");
    qxNewGroupLabel label(u"Game");
    Add(button, {100, 100}, {200, 30});
    Add(label, {100, 60}, {200, 30});
    // The label looks at whether a widget it watches is on top of the stack. Hovering puts the
    // button there and leaving removes it, which is how the pointer switches the pulse.
    label.Watch(&button);
    input.SetCursorPosition(150, 110);
    Frame();
    EXPECT_TRUE(label.Text().pulseOn);
    input.SetCursorPosition(150, 300);
    Frame();
    EXPECT_FALSE(label.Text().pulseOn);
}

TEST_F(qxSectionTest, DeletedWidgetsLeaveStacksPanelsAndOwners)
{
    auto* const button = new qxNewButton(u"Start");
    Add(*button, {100, 100}, {200, 30});
    input.SetCursorPosition(150, 110);
    Frame();
    ASSERT_TRUE(host.stack.IsTop(button));
    delete button;
    EXPECT_EQ(host.stack.Size(), 1);
    EXPECT_TRUE(root.GetChildren().empty());
    // Runs input and drawing once more, which would touch freed memory if the stack or the root
    // still held the deleted button.
    Frame();

    qxNewButton orphan(u"Orphan");
    {
        // The opposite order of destruction: the panel dies at the end of this scope while its
        // child lives on, so the panel has to clear the child's parent and owner pointers.
        qxRecordingPanel panel;
        panel.AddChild(&orphan);
        orphan.SetOwner(&panel);
    }
    EXPECT_EQ(orphan.GetOwner(), nullptr);
    EXPECT_EQ(orphan.GetParent(), nullptr);
    orphan.SetSize({800, 600});
    input.QueueTap(qxMouseButtonFirst);
    Frame();
    // The orphan is in no panel and Frame does not reach it, so its Input is called by hand after
    // the frame has taken in the tap.
    orphan.Input(host.stack); // a click with no owner sends nothing
}

TEST_F(qxSectionTest, ButtonInsideADraggedViewTakesNoInput)
{
    qxRecordingPanel panel;
    Add(panel, {0, 0}, {400, 200});
    panel.SetContentHeight(1000);
    qxNewButton button(u"Inside");
    panel.AddChild(&button);
    // The parent is the panel but the owner is the root: the parent decides position and clipping,
    // the owner receives the messages.
    button.SetOwner(&root);
    button.SetPosition({10, 10});
    button.SetSize({300, 30});
    // The bar takes the right 20 pixels, x 380 to 400. A press on its track starts a drag at once,
    // without having to hit the thumb.
    input.SetCursorPosition(390, 100); // on the track
    input.QueuePress(qxMouseButtonFirst);
    Frame();
    ASSERT_TRUE(panel.IsDragging());
    // At y 20 the thumb is clamped to the top of its track, which brings the content back to
    // offset 0 and the button to y 10 to 40, under the pointer. Only the running drag keeps it
    // from taking the stack.
    input.SetCursorPosition(50, 20); // over the button, still dragging within the margin
    Frame();
    EXPECT_TRUE(panel.IsDragging());
    EXPECT_FALSE(host.stack.IsTop(&button));
    input.QueueRelease(qxMouseButtonFirst);
    Frame();
    EXPECT_FALSE(panel.IsDragging());
    // The release frame ends the drag; the button is required to be on top after one more frame,
    // not in the release frame itself.
    Frame();
    EXPECT_TRUE(host.stack.IsTop(&button));
}

TEST_F(qxSectionTest, WrapTextKeepsEveryCharacterAndAlwaysProgresses)
{
    qxFixedFont font(10.0f, 12); // 10 pixels a character
    struct Case
    {
        const char16_t* text;
        float width;
        std::vector<qxString> lines;
    };
    // A line must be strictly narrower than the width. "one two" is 70 pixels, so it fits in 80
    // but not in 70, and the space at a break belongs to neither line. A word that is too long is
    // cut, three characters to a line for 40. At width 5 not even one character fits, yet each
    // line still takes one, or the loop would not end.
    const Case cases[] = {
        {u"one two three", 200.0f, {u"one two three"}},
        {u"one two three", 80.0f, {u"one two", u"three"}},
        {u"one two three", 70.0f, {u"one", u"two", u"three"}},
        {u"abcdefghij", 40.0f, {u"abc", u"def", u"ghi", u"j"}},
        {u"abcdefghij", 5.0f, {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"}},
        {u"abcd", 40.0f, {u"abc", u"d"}}, // exactly the width is not narrower
        {u"", 40.0f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(NarrowString(qxString(c.text)) + " in " + std::to_string(c.width));
        EXPECT_EQ(WrapText(c.text, c.width, &font), c.lines);
    }
}

TEST_F(qxSectionTest, HeldScrollButtonRepeatsAfterOneAndAHalfSecondsThenEveryFifteenHundredths)
{
    // A view of its own, outside the root panel: the engine is handed to it.
    qxNewScrollView view;
    view.SetEngine(&engine);
    view.SetSize({300, 200});
    view.SetPosition({100, 100});
    view.SetContentHeight(3000);
    ASSERT_TRUE(view.IsScrollable());
    input.SetCursorPosition(390, 290); // down button: x 380..400, y 280..300
    input.QueuePress(qxMouseButtonFirst);
    std::vector<int32_t> scrolls;
    for (int32_t frame = 0; frame < 50; ++frame)
    {
        // Frame does not reach this view, so a change of offset between here and the check comes
        // from the view's own Input call.
        const float before = view.GetContentOffset().y;
        Frame(40);
        view.Input(host.stack);
        if (view.GetContentOffset().y != before)
        {
            EXPECT_FLOAT_EQ(before - view.GetContentOffset().y, 50.0f);
            scrolls.push_back(frame);
        }
    }
    // The press scrolls at once in frame 0. Frame 37 completes 38 steps of 40 ms, 1.52 s, the
    // first total past 1.5 s (37 steps make 1.48). After that 0.15 s needs four steps, 0.16 s,
    // hence 41, 45 and 49.
    EXPECT_EQ(scrolls, (std::vector<int32_t>{0, 37, 41, 45, 49}));
}

TEST_F(qxSectionTest, ContentHeightDecidesScrollingAndTheBottomIsFractionOne)
{
    qxNewScrollView view;
    view.SetSize({300, 200});
    // The scroll range is content height minus view height. Here it is 0, so the view is not
    // scrollable and the fraction has no range to be divided by.
    view.SetContentHeight(200);
    EXPECT_FALSE(view.IsScrollable());
    view.ScrollDown(); // no change, no 0/0
    EXPECT_EQ(view.GetFraction(), 0.0f);
    view.SetContentHeight(201);
    EXPECT_TRUE(view.IsScrollable());
    // Input lays out the thumb. At fraction 0 it sits directly below the up button, which is 20
    // high.
    view.Input(host.stack);
    EXPECT_FLOAT_EQ(view.GetThumb().rect.top, 20.0f);
    for (int32_t i = 0; i < 10; ++i)
        view.ScrollDown();
    // A step is 50, but the range is only 201 - 200 = 1, so the offset is clamped to -1.
    EXPECT_FLOAT_EQ(view.GetContentOffset().y, -1.0f);
    EXPECT_FLOAT_EQ(view.GetFraction(), 1.0f);
    view.SetContentHeight(1000);
    // 100 steps of 50 would be 5000; the range of 1000 - 200 = 800 stops the offset at -800, and
    // one step up from there gives -750.
    for (int32_t i = 0; i < 100; ++i)
        view.ScrollDown();
    EXPECT_FLOAT_EQ(view.GetContentOffset().y + 1000.0f, 200.0f) << "the last row sits at the bottom";
    EXPECT_FLOAT_EQ(view.GetFraction(), 1.0f);
    view.ScrollUp();
    EXPECT_FLOAT_EQ(view.GetContentOffset().y, -750.0f);
}

TEST_F(qxSectionTest, SmallViewsNeverDivideByZero)
{
    struct Case
    {
        float height;
        float content;
    };
    // The thumb's travel is the height less two 20-pixel buttons and the 40-pixel thumb: -1 for 79
    // and exactly 0 for 80, where a drag would divide by it. The last two cases have a scroll
    // range of 0 instead.
    for (const Case c : {Case{79.0f, 500.0f}, Case{80.0f, 500.0f}, Case{60.0f, 60.0f}, Case{0.0f, 0.0f}})
    {
        SCOPED_TRACE(std::to_string(c.height) + " / " + std::to_string(c.content));
        qxNewScrollView view;
        view.SetSize({300, c.height});
        view.SetPosition({0, 0});
        view.SetContentHeight(c.content);
        input.SetCursorPosition(290, 30);
        input.QueuePress(qxMouseButtonFirst);
        Frame();
        view.Input(host.stack);
        // Moves along the bar with the button still held, so the second Input call goes through
        // the drag calculation if the press started one.
        input.SetCursorPosition(290, 70);
        Frame();
        view.Input(host.stack);
        view.ScrollUp();
        view.ScrollDown();
        EXPECT_TRUE(std::isfinite(view.GetFraction()));
        EXPECT_TRUE(std::isfinite(view.GetContentOffset().y));
        EXPECT_GE(view.GetFraction(), 0.0f);
        EXPECT_LE(view.GetFraction(), 1.0f);
        // The input device is shared by all cases, so the button must be up before the next view
        // gets its press.
        input.QueueRelease(qxMouseButtonFirst);
        Frame();
    }
}

TEST_F(qxSectionTest, ThumbDragFollowsThePointerAndWheelScrollsTheTopView)
{
    qxRecordingPanel panel;
    Add(panel, {100, 100}, {300, 240});
    panel.SetContentHeight(1240); // range 1000; track 200, thumb 40: travel 160
    // Panel top 100, up button 20, half the thumb 20, then 80 of the 160 travel: the thumb centres
    // on the pointer, which gives fraction 0.5 and offset -500.
    input.SetCursorPosition(390, 100 + 20 + 20 + 80);
    input.QueuePress(qxMouseButtonFirst);
    Frame();
    EXPECT_TRUE(panel.IsDragging());
    EXPECT_FLOAT_EQ(panel.GetFraction(), 0.5f);
    EXPECT_FLOAT_EQ(panel.GetContentOffset().y, -500.0f);
    input.SetCursorPosition(100, 900); // far below: clamped to the end of the track, but outside the view: stops
    Frame();
    EXPECT_FALSE(panel.IsDragging());
    input.QueueRelease(qxMouseButtonFirst);
    Frame();

    // The wheel scrolls the view on top of the stack, wherever the pointer is. One step takes the
    // offset from -500 to -550, so the frame that ended the drag outside had not moved it.
    host.stack.Push(&panel);
    input.QueueMotion({0.0f, 0.0f, 1.0f});
    Frame();
    EXPECT_FLOAT_EQ(panel.GetContentOffset().y, -550.0f);
}

TEST_F(qxSectionTest, WidgetsScrolledAboveTheClipTakeClicksOnlyWhereTheyShow)
{
    // Two buttons stacked in a scrolled panel: the upper one wholly above the clip, the lower one cut by it.
    qxRecordingPanel panel;
    Add(panel, {100, 100}, {300, 200});
    panel.SetContentHeight(1000);
    qxNewButton hidden(u"Hidden");
    qxNewButton cut(u"Cut");
    for (qxNewButton* button : {&hidden, &cut})
    {
        panel.AddChild(button);
        button->SetOwner(&root);
        button->SetSize({200, 40});
    }
    hidden.SetPosition({10, 0});
    cut.SetPosition({10, 40});
    // One step of 50 puts the hidden button at y 50 to 90 and the cut one at 90 to 130, with the
    // clip starting at 100.
    panel.ScrollDown();
    // Parks the pointer away from both buttons, so that this frame causes no hover before the
    // rectangles are read.
    input.SetCursorPosition(700, 500);
    Frame();
    const qxRect clip = panel.GetClipRect();
    const qxRect hiddenArea = hidden.GetHitRect();
    const qxRect cutArea = cut.GetHitRect();
    ASSERT_LT(hidden.GetAbsolutePosition().y + 40.0f, clip.top);
    ASSERT_LT(cut.GetAbsolutePosition().y, clip.top);
    EXPECT_LE(hiddenArea.bottom, hiddenArea.top) << "nothing of it shows, nothing takes the pointer";
    EXPECT_FLOAT_EQ(cutArea.top, clip.top);
    EXPECT_FLOAT_EQ(cutArea.bottom, cut.GetAbsolutePosition().y + 40.0f) << "its bottom stays where it is drawn";

    // y 105 lies in the cut button's visible part, 100 to 130. Had the hidden button's rectangle
    // been pushed down to the clip with its height kept, it would span 100 to 140 and take this
    // click as well.
    input.SetCursorPosition(150, static_cast<int32_t>(clip.top) + 5);
    input.QueueTap(qxMouseButtonFirst);
    Frame();
    EXPECT_EQ(TakeMessages(), Strings{"clicked " + Id(cut)});
}

TEST_F(qxSectionTest, PanelsClipTheirChildrenAndDrawNothingWhenOutside)
{
    qxRecordingPanel panel;
    Add(panel, {100, 100}, {300, 200});
    qxNewButton button(u"Inside");
    panel.AddChild(&button);
    button.SetPosition({10, 20});
    button.SetSize({100, 30});
    batch->ClearDraws();
    Frame();
    std::vector<qxRecordedDraw> viewports = Draws("SetViewport");
    ASSERT_EQ(viewports.size(), 4u); // root, panel, back to root, back to the screen
    EXPECT_FLOAT_EQ(viewports[1].destination.left, 100.0f);
    EXPECT_FLOAT_EQ(viewports[1].destination.bottom, 300.0f);
    EXPECT_FLOAT_EQ(viewports[2].destination.right, 800.0f);
    const std::vector<qxRecordedDraw> texts = Draws("DrawTextAligned");
    ASSERT_EQ(texts.size(), 1u);
    // Drawing is relative to the viewport: the button at (110, 120) on the screen is drawn at (10,
    // 20) inside the panel's viewport, which starts at (100, 100).
    EXPECT_FLOAT_EQ(texts[0].position.x, 10.0f) << "measured from the panel's clip rectangle";
    EXPECT_FLOAT_EQ(texts[0].position.y, 20.0f);

    // Half outside at the top: the clip shift moves the child up by what was cut.
    panel.SetPosition({100, -50});
    batch->ClearDraws();
    Frame();
    viewports = Draws("SetViewport");
    ASSERT_EQ(viewports.size(), 4u);
    EXPECT_FLOAT_EQ(viewports[1].destination.top, 0.0f);
    // The viewport is cut at the screen's top, y 0, while the button belongs at -50 + 20 = -30.
    // Without the shift by the 50 lost rows it would be drawn at 20.
    EXPECT_FLOAT_EQ(Draws("DrawTextAligned")[0].position.y, -30.0f);

    panel.SetPosition({900, 100});
    batch->ClearDraws();
    Frame();
    EXPECT_EQ(Draws("SetViewport").size(), 2u) << "the outside panel sets no viewport: only the root's two";
    EXPECT_TRUE(Draws("DrawTextAligned").empty());
}

TEST_F(qxSectionTest, ClickHandsTheFocusToTheInnermostContainer)
{
    qxRecordingPanel outer;
    qxRecordingPanel inner;
    qxNewButton button(u"Inner button");
    Add(outer, {100, 100}, {400, 300});
    outer.AddChild(&inner);
    inner.SetPosition({50, 50});
    inner.SetSize({200, 100});
    // With the hand-over on, the root passes a click's focus to the deepest enabled container
    // under the pointer. Inner covers (150, 150) to (350, 250), so (200, 200) is in both panels
    // and (120, 120) in outer alone.
    root.SetFocusHandOver(true);
    input.SetCursorPosition(200, 200); // inside inner
    input.QueueTap(qxMouseButtonFirst);
    Frame();
    // Root and inner only: outer, which lies between them, gets no entry of its own.
    EXPECT_EQ(host.stack.Size(), 2);
    EXPECT_TRUE(host.stack.IsTop(&inner));
    input.SetCursorPosition(120, 120); // outer only
    input.QueueTap(qxMouseButtonFirst);
    Frame();
    // The new container replaces the former one instead of being stacked above it, so the size
    // stays 2.
    EXPECT_EQ(host.stack.Size(), 2);
    EXPECT_TRUE(host.stack.IsTop(&outer));
    inner.SetEnabled(false);
    input.SetCursorPosition(200, 200);
    input.QueueTap(qxMouseButtonFirst);
    Frame();
    EXPECT_TRUE(host.stack.IsTop(&outer)) << "disabled containers are passed over";

    // A panel on top of more than one entry leaves on a click outside it.
    input.SetCursorPosition(700, 550);
    // Switched off so that the root hands the focus to nobody, and the drop to one entry comes
    // from the panel leaving by itself.
    root.SetFocusHandOver(false);
    input.QueueTap(qxMouseButtonFirst);
    Frame();
    EXPECT_EQ(host.stack.Size(), 1);
}

TEST_F(qxSectionTest, PanelSlidesWithinItsMaximumAndSetsAllChildren)
{
    qxRecordingPanel panel;
    qxNewButton a(u"A");
    qxNewButton b(u"B");
    Add(panel, {0, 0}, {100, 100});
    panel.AddChild(&a);
    panel.AddChild(&b);
    // The arguments are direction, maximum and speed per second. 100 ms at 2.0 gives 0.2; 500 ms
    // more would reach 1.2 and stops at 0.5; sliding back for a second stops at 0.
    panel.SetSlide(true, 0.5f, 2.0f);
    Frame(100);
    EXPECT_FLOAT_EQ(panel.GetSlide(), 0.2f);
    Frame(500);
    EXPECT_FLOAT_EQ(panel.GetSlide(), 0.5f);
    panel.SetSlide(false, 0.5f, 2.0f);
    Frame(1000);
    EXPECT_FLOAT_EQ(panel.GetSlide(), 0.0f);
    panel.SetVisibleAll(false);
    panel.SetEnabledAll(false);
    EXPECT_FALSE(a.IsVisible() || b.IsEnabled() || panel.IsVisible());
    EXPECT_EQ(panel.GetChild(1), &b);
    EXPECT_EQ(panel.GetChild(2), nullptr);
}

TEST_F(qxSectionTest, ButtonLinesAreCentredAndTextsFadeIn)
{
    qxNewButton button;
    Add(button, {100, 100}, {200, 60});
    button.SetLine(0, u"One");
    button.SetLine(5, u"Three!"); // past the end: appended
    button.SetLine(1, u"Two");
    ASSERT_EQ(button.Lines().size(), 2u);
    batch->ClearDraws();
    Frame();
    const std::vector<qxRecordedDraw> texts = Draws("DrawTextAligned");
    ASSERT_EQ(texts.size(), 2u);
    // Three characters of 8 pixels are 24 wide, which leaves 88 on either side in the 200 wide
    // button, so both lines start at x 188.
    EXPECT_FLOAT_EQ(texts[0].position.x, 100.0f + (200.0f - 24.0f) / 2.0f);
    EXPECT_FLOAT_EQ(texts[1].position.x, 100.0f + (200.0f - 24.0f) / 2.0f);
    EXPECT_FLOAT_EQ(texts[1].position.y - texts[0].position.y, 15.0f) << "trunc(12 x 1.3)";

    qxNewText text(u"Fade");
    text.current.a = 0.0f;
    text.PlaceInBox(root.UI(), {4.0f, 2.0f}, 30.0f);
    EXPECT_FLOAT_EQ(text.offset.x, 4.0f);
    EXPECT_FLOAT_EQ(text.offset.y, 2.0f + 4.0f) << "trunc((30 - 12) x 0.25)";
    // The text belongs to no widget, so this frame merely supplies the 0.5 s step; the fade itself
    // advances in the Draw call below.
    Frame(500);
    // The frame has drawn the button's two lines, which would otherwise be the first entries read
    // back.
    batch->ClearDraws();
    text.Draw(root.UI(), {0.0f, 0.0f});
    EXPECT_FLOAT_EQ(Draws("DrawTextAligned")[0].color.a, 0.25f) << "half the step of 0.5 s";
    EXPECT_FLOAT_EQ(Draws("DrawTextAligned")[0].position.y, 6.0f);
}

} // namespace
