// Option-page widgets on a menu screen: key capture, unbinding, option stepping, the slider and its preview,
// the back item, labels and the text pulse.
#include "ui/qxBackButton.h"
#include "ui/qxKeyBindingWidget.h"
#include "ui/qxLabelWidget.h"
#include "ui/qxOptionWidget.h"
#include "ui/qxSliderWidget.h"
#include "ui/tests/qxUIFixture.h"

#include <gtest/gtest.h>

namespace
{

// Runs option-page widgets on a real menu screen with scripted input, then checks what their
// holders were offered, which sounds were journalled and what was drawn. Show puts one widget at a
// fixed place and makes its screen current; queued input takes effect when Frame runs. The holder
// here records each proposal without changing it, so a test can tell a repeated proposal from
// none. The last test drives several widgets together on one page.
template <typename T> class qxCountingValue : public qxWidgetValue<T>
{
  public:
    void OnChange(T* value) override { changes.push_back(*value); }
    std::vector<T> changes;
};

class qxEngineWidgetTest : public qxUITest
{
  protected:
    void TearDown() override
    {
        // The engine lets go of the layer before the screen is destroyed, so it is never left
        // pointing at a dead screen.
        engine.SetMLP(nullptr, false);
        screen.reset();
        qxUITest::TearDown();
    }

    // A screen holding the widget, current and focused.
    void Show(qxWidget* widget)
    {
        screen = std::make_unique<qxMenuScreen>(engine, shared, u"Options", u"");
        // The expected coordinates in the tests count from this point: a slider's bar, 250 pixels
        // to the right, starts at x 350.
        widget->SetPosition({100, 100}, false);
        screen->AddWidget(widget);
        engine.SetMLP(screen.get(), true);
        // Drops whatever showing the screen journalled, so the tests see only the sounds of their
        // own input.
        journal.clear();
    }

    std::unique_ptr<qxMenuScreen> screen;
};

TEST_F(qxEngineWidgetTest, KeyCaptureBindsTheFirstInputAndSwitchesTheScreenOff)
{
    struct Case
    {
        const char* name;
        int32_t column;
        std::function<void(qxScriptedInputDevice&)> act;
        int32_t primary;
        int32_t secondary;
    };
    // Each row starts from 30 and 31 and gives the pair expected after the capture. The last two
    // rows offer a code that is already bound: it ends up on the primary alone and the secondary
    // becomes -1, whichever column was being captured.
    const Case cases[] = {
        {"key", 0, [](qxScriptedInputDevice& in) { in.QueueTap(44); }, 44, 31},
        {"lowest of two keys", 0,
         [](qxScriptedInputDevice& in) {
             // The higher code is queued first, so the expected 45 shows that the code decides and
             // not the order of arrival.
             in.QueueTap(60);
             in.QueueTap(45);
         },
         45, 31},
        {"mouse button", 1, [](qxScriptedInputDevice& in) { in.QueueTap(qxMouseButtonFirst + 4); }, 30, 259},
        {"mouse x -6", 0,
         [](qxScriptedInputDevice& in) {
             in.QueueMotion({-6.0f, 0.0f, 0.0f});
         },
         263, 31},
        {"mouse y +6", 0,
         [](qxScriptedInputDevice& in) {
             in.QueueMotion({0.0f, 6.0f, 0.0f});
         },
         266, 31},
        {"wheel +6", 1,
         [](qxScriptedInputDevice& in) {
             in.QueueMotion({0.0f, 0.0f, 6.0f});
         },
         30, 268},
        {"primary again on the secondary", 1, [](qxScriptedInputDevice& in) { in.QueueTap(30); }, 30, -1},
        {"secondary on the primary", 0, [](qxScriptedInputDevice& in) { in.QueueTap(31); }, 31, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qxCountingValue<qxControlBinding> holder;
        // A fresh holder for each case keeps the proposal count at the end free of earlier cases.
        holder.current = {30, u"Input 30", 31, u"Input 31"};
        auto* const row = new qxKeyBindingWidget(u"Fire", &holder);
        Show(row);
        shared.keyBindingColumn = c.column;
        // Enter only starts the capture; the input to be bound must come in a later frame.
        input.QueueTap(qxKeyEnter);
        Frame();
        ASSERT_TRUE(row->IsCapturing());
        EXPECT_EQ(Sounds(), std::vector<std::string>{"Click.WAV"});
        // The screen stops reading keys and mouse and hides the cursor for as long as the capture
        // lasts; the check after the capture expects all three back.
        EXPECT_FALSE(screen->IsKeyboardInput());
        EXPECT_FALSE(screen->IsMouseInput());
        EXPECT_FALSE(screen->IsCursorVisible());

        // Movement has to exceed 5 on an axis to count, which is why the cases below use 6.
        input.QueueMotion({5.0f, -5.0f, 5.0f}); // exactly at the threshold: no movement
        Frame();
        EXPECT_TRUE(row->IsCapturing());

        c.act(input);
        Frame();
        EXPECT_FALSE(row->IsCapturing());
        EXPECT_EQ(holder.current.primaryCode, c.primary);
        EXPECT_EQ(holder.current.secondaryCode, c.secondary);
        EXPECT_EQ(holder.current.secondaryName, input.GetInputName(c.secondary));
        EXPECT_EQ(holder.current.primaryName, input.GetInputName(c.primary));
        EXPECT_TRUE(screen->IsKeyboardInput() && screen->IsMouseInput() && screen->IsCursorVisible());
        // Counted from the row's construction, since the holder was made just before it.
        EXPECT_EQ(holder.changes.size(), 2u);
        engine.SetMLP(nullptr, false);
        // The row keeps a pointer to this iteration's holder, so the screen and its row go before
        // the holder leaves scope.
        screen.reset();
    }
}

// A pad whose sticks and sliders a test sets.
class qxStickInputDevice : public qxScriptedInputDevice
{
  public:
    qxStickInputDevice() : qxScriptedInputDevice(2) {}
    // The mask keeps the index inside the two-entry array. The result refers to the member itself,
    // so a test can set an axis and have the next read see it.
    const qxVector3& GetControllerAxes(int32_t controller) override { return axes[controller & 1]; }
    float GetControllerSlider(int32_t controller, int32_t slider) override
    {
        return sliders[controller & 1][slider & 1];
    }
    qxVector3 axes[2];
    float sliders[2][2] = {};
};

TEST_F(qxEngineWidgetTest, CaptureScansControllerSticksAndSlidersAtNineTenths)
{
    // The pad is declared before the engine that takes its address, so it outlives that engine. A
    // second engine is needed because the fixture's own one already has its input device.
    qxStickInputDevice pad;
    qxEngine other;
    other.SetConsoleFileName(u"");
    other.Startup(0);
    other.Init(std::make_unique<qxNullVideoDevice>(), std::make_unique<qxJournalAudioDevice>(journal), &pad,
               u"English");
    struct Case
    {
        int32_t controller;
        int32_t axis; // 0-2 stick, 3-4 slider
        float value;
        int32_t expected;
    };
    // The expected codes follow one pattern: 269, plus 138 for controller 1, plus 128, plus twice
    // the axis number, plus 1 for a positive value. Controller 1, axis 1 at 0.95 gives 269 + 138 +
    // 128 + 2 + 1 = 538. A value of exactly 0.9 counts, while 0.89 finds nothing and gives -1.
    const Case cases[] = {
        {1, 1, 0.95f, 269 + 138 + 131},  {0, 0, -0.9f, 269 + 128}, {0, 2, 0.9f, 269 + 133},
        {1, 3, -0.95f, 269 + 138 + 134}, {0, 4, 1.0f, 269 + 137},  {0, 0, 0.89f, -1},
    };
    for (const Case& c : cases)
    {
        // Both controllers are cleared, as a deflection left from the case before could be found
        // instead of the new one.
        pad.axes[0] = pad.axes[1] = {};
        pad.sliders[0][0] = pad.sliders[0][1] = pad.sliders[1][0] = pad.sliders[1][1] = 0.0f;
        if (c.axis < 3)
            (c.axis == 0   ? pad.axes[c.controller].x
             : c.axis == 1 ? pad.axes[c.controller].y
                           : pad.axes[c.controller].z) = c.value;
        else
            pad.sliders[c.controller][c.axis - 3] = c.value;
        pad.Update(0.02f);
        // The scan is static and takes the device, so no row or capture is needed to test it.
        EXPECT_EQ(qxKeyBindingWidget::ScanInput(other.GetInputDevice()), c.expected)
            << c.controller << " " << c.axis << " " << c.value;
    }
    other.Shutdown();
}

TEST_F(qxEngineWidgetTest, DeleteUnbindsTheSelectedColumnEvenWhenUnbound)
{
    qxCountingValue<qxControlBinding> holder;
    holder.current = {30, u"Input 30", -1, u"None"};
    auto* const row = new qxKeyBindingWidget(u"Fire", &holder);
    Show(row);
    // The selected column lives in the shared menu state and not in the row, so the test sets it
    // there and reads it back from there.
    shared.keyBindingColumn = 0;
    input.QueueTap(qxKeyRight);
    Frame();
    EXPECT_EQ(shared.keyBindingColumn, 1);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"Click.WAV"});
    // The secondary is already unbound, yet Delete still clicks; the primary must stay as it was.
    input.QueueTap(qxKeyDelete);
    Frame();
    EXPECT_EQ(Sounds(), std::vector<std::string>{"Click.WAV"});
    EXPECT_EQ(holder.changes.size(), 1u);
    EXPECT_EQ(holder.current.primaryCode, 30);
    // With the second column switched off the selection falls back to column 0, so the same key
    // now unbinds the primary.
    row->SetSecondColumn(false);
    input.QueueTap(qxKeyDelete);
    Frame();
    EXPECT_EQ(shared.keyBindingColumn, 0);
    EXPECT_EQ(holder.current.primaryCode, -1);
    EXPECT_EQ(holder.current.primaryName, qxString(u"None"));

    // The frame Enter starts a capture still reads the column keys and Delete.
    holder.current = {30, u"Input 30", 31, u"Input 31"};
    row->SetSecondColumn(true);
    journal.clear();
    input.QueueTap(qxKeyEnter);
    // The column key is handled before Delete within the frame: the selection moves from 0 to 1
    // first, so the secondary is cleared and 30 survives. Enter, Right and Delete click once each.
    input.QueueTap(qxKeyRight);
    input.QueueTap(qxKeyDelete);
    Frame();
    EXPECT_TRUE(row->IsCapturing());
    EXPECT_EQ(shared.keyBindingColumn, 1);
    EXPECT_EQ(holder.current.primaryCode, 30);
    EXPECT_EQ(holder.current.secondaryCode, -1);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"Click.WAV", "Click.WAV", "Click.WAV"}));
}

TEST_F(qxEngineWidgetTest, ColumnHitSelectsTheColumnAndLongNamesAreCut)
{
    qxCountingValue<qxControlBinding> holder;
    holder.current = {30, u"Input 30", 31, u"A very long input name"};
    auto* const row = new qxKeyBindingWidget(u"Fire", &holder);
    Show(row);
    // Without the focus the text is drawn with no offset, so the columns sit at exactly 250 and
    // 400 pixels from the row's left edge.
    row->SetFocus(false);
    EXPECT_TRUE(row->HitTest({100 + 400 + 3, 101}));
    EXPECT_EQ(shared.keyBindingColumn, 1);
    EXPECT_TRUE(row->HitTest({100 + 250, 101}));
    EXPECT_EQ(shared.keyBindingColumn, 0);
    // The name Input 30 has 8 characters of 8 pixels, so this x is the first one past its right
    // edge and must miss.
    EXPECT_FALSE(row->HitTest({100 + 250 + 8 * 8, 101}));

    // The name itself is cut to 150 pixels; the dots come after and may reach past them.
    qxFont* const font = engine.GetHUDFont(); // 8 pixels a character
    // Eighteen characters take 144 pixels and fit; nineteen would take 152, so one is dropped and
    // the dots are added. The cut name with its dots is 168 pixels wide.
    const std::pair<const char16_t*, const char16_t*> names[] = {
        {u"123456789012345678", u"123456789012345678"},
        {u"1234567890123456789", u"123456789012345678..."},
        {u"12345678901234567890", u"123456789012345678..."},
    };
    for (const auto& [name, shown] : names)
        EXPECT_EQ(qxKeyBindingWidget::FitName(name, font, 150.0f), qxString(shown));
    batch->ClearDraws();
    row->Draw();
    const std::vector<qxRecordedDraw> texts = Draws("DrawTextAligned");
    // One draw each for the caption, the primary name and the secondary name, in that order; index
    // 2 is the long one.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2].text, qxString(u"A very long input ..."));
    EXPECT_FLOAT_EQ(texts[2].position.x, 500.0f);
}

TEST_F(qxEngineWidgetTest, OptionStepsOverDisabledOptionsAndWrapsOnlyWhenAllowed)
{
    qxCountingValue<int32_t> holder;
    holder.current = 0;
    auto* const option = new qxOptionWidget(u"Detail", {u"Low", u"Medium", u"High"}, &holder, nullptr);
    Show(option);
    // With the middle option off, one step to the right must go from 0 straight to 2.
    option->SetOptionEnabled(1, false);
    input.QueueTap(qxKeyRight);
    Frame();
    EXPECT_EQ(holder.current, 2);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"Click.WAV"});
    input.QueueTap(qxKeyRight); // wraps to 0
    Frame();
    EXPECT_EQ(holder.current, 0);
    input.QueueTap(qxKeyLeft);
    Frame();
    EXPECT_EQ(holder.current, 2);

    option->SetWrap(false);
    holder.changes.clear();
    // Already on the last option with wrapping off, so the key changes nothing and makes no sound.
    input.QueueTap(qxKeyRight);
    Frame();
    EXPECT_EQ(holder.current, 2);
    EXPECT_TRUE(Sounds().empty());

    // Leaves option 2 as the only one enabled, so the search for a previous option comes back to
    // where it began. It still clicks, but the holder is not asked.
    option->SetOptionEnabled(0, false);
    option->Activate(qxActivateRight); // previous: only "High" is enabled
    EXPECT_EQ(holder.current, 2);
    EXPECT_TRUE(holder.changes.empty()) << "the same option is not proposed again";
    EXPECT_EQ(Sounds(), std::vector<std::string>{"Click.WAV"});
    EXPECT_TRUE(option->IsChanged());

    // A disabled option widget shows its preview index.
    option->Enable(false);
    option->SetPreviewIndex(1);
    batch->ClearDraws();
    option->Draw();
    EXPECT_EQ(Draws("DrawTextAligned").back().text, qxString(u"Medium"));
    // ... but only while an option is chosen: with none, only the caption is drawn.
    holder.current = -1;
    batch->ClearDraws();
    option->Draw();
    ASSERT_EQ(Draws("DrawTextAligned").size(), 1u);
    EXPECT_EQ(Draws("DrawTextAligned")[0].text, qxString(u"Detail"));
}

TEST_F(qxEngineWidgetTest, SliderMovesWithKeysAndMouseAndPreviewsTheValue)
{
    qxCountingValue<float> holder;
    holder.current = 0.0f;
    auto* const slider = new qxSliderWidget(u"Volume", &holder);
    Show(slider);
    // The value is already 0, so the clamp holds it there, but the preview is still set: pitch 1
    // and pan -1 belong to the low end.
    input.QueuePress(qxKeyLeft);
    Frame(100);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.0f);
    EXPECT_FLOAT_EQ(shared.slider.pitch, 1.0f);
    EXPECT_FLOAT_EQ(shared.slider.pan, -1.0f);
    input.QueueRelease(qxKeyLeft);
    input.QueuePress(qxKeyRight);
    Frame(250);
    // Two frames of 250 milliseconds at one unit per second add up to 0.5, which puts the pan in
    // the middle.
    Frame(250);
    EXPECT_NEAR(slider->GetValue(), 0.5f, 1e-5f);
    EXPECT_NEAR(shared.slider.pan, 0.0f, 1e-5f);
    Frame(50); // the preview restarts at 1 and fades at 10 per second
    EXPECT_NEAR(shared.slider.volume, 0.5f, 1e-5f);
    input.QueueRelease(qxKeyRight);
    // With the key up nothing raises the level again: 100 milliseconds take off 1.0, more than the
    // 0.5 left, and the fade stops at 0.
    Frame(100);
    EXPECT_FLOAT_EQ(shared.slider.volume, 0.0f);

    // The missing bar texture is the 64-pixel checkerboard: a drag at a quarter of it, and past its end.
    input.SetCursorPosition(100 + 250 + 16, 101);
    input.QueuePress(qxMouseButtonFirst);
    Frame();
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.25f);
    // Nine pixels past the end is inside the 10-pixel margin: 73 / 64 is about 1.14, which clamps
    // to 1.
    input.SetCursorPosition(100 + 250 + 64 + 9, 101);
    Frame();
    EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f);
    input.SetCursorPosition(100 + 250 + 64 + 11, 101); // outside the grab margin
    // The button is still down, so the value keeping its 0.5 shows that a drag ends as soon as the
    // pointer leaves the margin.
    slider->SetValue(0.5f);
    Frame();
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
    input.QueueRelease(qxMouseButtonFirst);
    Frame();

    batch->ClearDraws();
    slider->Draw();
    const std::vector<qxRecordedDraw> bars = Draws("DrawSprite");
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_FLOAT_EQ(bars[0].source.right, 32.0f);
    // The slider has the focus here, and its bar is still at 100 + 250: the focus offset moves
    // only the text.
    EXPECT_FLOAT_EQ(bars[0].position.x, 350.0f);
}

TEST_F(qxEngineWidgetTest, BackItemReturnsToThePreviousLayerAndAlwaysReportsTheEnd)
{
    qxCountingValue<uint8_t> holder;
    auto* const back = new qxBackButton(u"Back", &holder);
    // Without a previous layer only the end is reported.
    back->Activate(qxActivateEnter);
    EXPECT_EQ(holder.changes, std::vector<uint8_t>{1});
    EXPECT_TRUE(Sounds().empty());

    qxTestLayer main("Main", journal, 1.0f);
    engine.SetMLP(&main, false);
    // The flag is set before Show makes the new screen current, so that main is there as the layer
    // to return to.
    engine.SetEngineFlags(engine.GetEngineFlags() | qxEngineLayerStack);
    Show(back);
    holder.changes.clear();
    input.SetCursorPosition(700, 500); // a middle click anywhere activates it
    input.QueueTap(qxMouseButtonFirst + 2);
    Frame();
    // With a layer to go back to, the holder is offered 0 and then 1, where the earlier call
    // without one offered only 1.
    EXPECT_EQ(holder.changes, (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(engine.GetCurrentMLP(), &main);
    EXPECT_NE(std::find(journal.begin(), journal.end(), "audio PlaySound Back.WAV 1.000000"), journal.end());
    // The engine must drop main here, because main is local to the test and gone before TearDown
    // runs.
    engine.SetMLP(nullptr, false);
}

TEST_F(qxEngineWidgetTest, LabelNeverTakesTheFocusAndTextPulsesWhileFocused)
{
    // The widgets draw through a screen that does not own them.
    qxMenuScreen host(engine, shared, u"Host", u"");
    qxLabelWidget label(u"Title", false, nullptr);
    // Set directly instead of through AddWidget, since the label is on the stack and the screen
    // must not hold it.
    label.SetScreen(&host);
    EXPECT_FALSE(label.SetFocus(true));
    batch->ClearDraws();
    label.Draw();
    EXPECT_FLOAT_EQ(Draws("DrawTextAligned")[0].color.r, 1.0f) << "always bright";
    qxLabelWidget greyed(u"Title", true, nullptr);
    greyed.SetScreen(&host);
    batch->ClearDraws();
    greyed.Draw();
    // The blue part of the grey is 152 of 255, multiplied by the label's own colour.
    EXPECT_NEAR(Draws("DrawTextAligned")[0].color.b, 152.0f / 255.0f, 1e-6f);

    qxTextWidget text(u"Item", nullptr);
    ASSERT_TRUE(text.SetFocus(true));
    // This widget has no screen: the pulse depends only on the step passed in. The quarter-second
    // steps go 1 to 0.5, then to 0.25 where the floor stops it and turns it, then up to 0.75.
    text.Update(0.25f);
    EXPECT_FLOAT_EQ(text.GetPulseAlpha(), 0.5f);
    text.Update(0.25f);
    EXPECT_FLOAT_EQ(text.GetPulseAlpha(), 0.25f);
    text.Update(0.25f);
    EXPECT_FLOAT_EQ(text.GetPulseAlpha(), 0.75f);
    text.SetFocus(false);
    // Out of focus the pulse climbs at 4 per second, so this step would reach 1.75 and is capped
    // at 1.
    text.Update(0.25f);
    EXPECT_FLOAT_EQ(text.GetPulseAlpha(), 1.0f);
    // Losing the focus kept the pulse rising: focused again, it tops out first and only then falls.
    text.SetFocus(true);
    text.Update(0.25f);
    EXPECT_FLOAT_EQ(text.GetPulseAlpha(), 1.0f);
    text.Update(0.25f);
    EXPECT_FLOAT_EQ(text.GetPulseAlpha(), 0.5f);
}

} // namespace

namespace
{

// A whole options page: caption items, a label, a slider, an option selector, a key-binding row and a back
// item, driven by keys, a hot key and the mouse as a player would.
TEST_F(qxEngineWidgetTest, OptionsPageNavigatesAndReportsThroughItsHolders)
{
    qxCountingValue<float> volume;
    qxCountingValue<int32_t> detail;
    qxCountingValue<qxControlBinding> fire;
    qxCountingValue<uint8_t> back;
    fire.current = {57, u"Input 57", -1, u"None"};
    screen = std::make_unique<qxMenuScreen>(engine, shared, u"Options", u"Options.QXT");
    auto* const title = new qxLabelWidget(u"Options", false, nullptr);
    auto* const slider = new qxSliderWidget(u"Volume", &volume);
    auto* const option = new qxOptionWidget(u"Detail", {u"Low", u"High"}, &detail, nullptr);
    auto* const binding = new qxKeyBindingWidget(u"Fire", &fire);
    auto* const leave = new qxBackButton(u"Back", &back);
    int32_t y = 60;
    // The order of adding gives the indices used below: title 0, slider 1, option 2, binding 3 and
    // leave 4. The rows are 40 pixels apart, which puts the binding at y 180.
    for (qxWidget* const widget : std::initializer_list<qxWidget*>{title, slider, option, binding, leave})
    {
        widget->SetPosition({80, y}, false);
        screen->AddWidget(widget);
        y += 40;
    }
    // Index 0 is the label, which refuses the focus, so the page starts on the slider.
    screen->SetInitialFocus(1);
    // Ties Escape to item 4, so the key works from whichever item has the focus.
    screen->AddHotKey(qxKeyEscape, 4);
    engine.SetMLP(screen.get(), true);
    EXPECT_TRUE(slider->IsFocused());
    EXPECT_EQ(screen->GetFocus(), 1);

    input.QueueTap(qxKeyDown);
    Frame();
    EXPECT_EQ(screen->GetFocus(), 2);
    input.QueueTap(qxKeyRight);
    Frame();
    EXPECT_EQ(detail.current, 1);
    input.QueueTap(qxKeyDown);
    Frame();
    input.QueueTap(qxKeyDown);
    Frame();
    input.QueueTap(qxKeyDown); // wraps past the label to the slider
    Frame();
    EXPECT_EQ(screen->GetFocus(), 1);
    // Going up from the slider passes over the label as well and wraps to the last item.
    input.QueueTap(qxKeyUp);
    Frame();
    EXPECT_EQ(screen->GetFocus(), 4);

    // The pointer over the binding row's caption focuses it; a click there starts a capture.
    input.SetCursorPosition(82, 62 + 120);
    // One frame both moves the focus to the row under the pointer and handles the click there, so
    // no key is needed to select it first.
    input.QueueTap(qxMouseButtonFirst);
    Frame();
    EXPECT_EQ(screen->GetFocus(), 3);
    EXPECT_TRUE(binding->IsCapturing());
    input.QueueTap(30);
    Frame();
    EXPECT_EQ(fire.current.primaryCode, 30);

    input.QueueTap(qxKeyEscape);
    Frame();
    EXPECT_EQ(screen->GetFocus(), 4);
    // No earlier layer was set in this test, so the back item reports only the end.
    EXPECT_EQ(back.changes, std::vector<uint8_t>{1});
    // The Right key went to the option selector, which had the focus, and so the slider's holder
    // was not asked again.
    EXPECT_TRUE(volume.changes.size() == 1 && volume.current == 0.0f) << "only the constructor's proposal";
}

} // namespace
