// Menu screen: focus moves (keys, wheel, mouse, hot keys), the forced-focus bit, the render target pool and
// the drawing of the target with the fade alpha.
#include "ui/qxMenuScreen.h"
#include "ui/qxTextWidget.h"
#include "ui/tests/qxUIFixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

// A text widget that counts its activations and input calls.
class qxCountingWidget : public qxTextWidget
{
  public:
    explicit qxCountingWidget(const char16_t* text) : qxTextWidget(text, nullptr) {}
    // Records the kind and does not call the base, so an activation has no effect beyond the entry
    // that the hot-key test reads back.
    void Activate(int32_t kind) override { activations.push_back(kind); }
    void Input(const qxIntPoint& pointer) override
    {
        // Counted before forwarding, so a call shows up whatever the base does with the pointer.
        ++inputs;
        qxFocusWidget::Input(pointer);
    }
    std::vector<int32_t> activations;
    int32_t inputs = 0;
};

class qxMenuScreenTest : public qxUITest
{
  protected:
    // One widget per letter, 30 pixels apart from y 100: 'E' enabled, 'D' disabled, 'U' enabled but not
    // focusable.
    qxMenuScreen* MakeScreen(const std::string& pattern)
    {
        // Assigning here destroys the previous screen, so a test that builds a second one must
        // first take the old one off the engine with SetMLP(nullptr, false).
        screen = std::make_unique<qxMenuScreen>(engine, shared, u"Options", u"Back.QXT");
        for (size_t i = 0; i < pattern.size(); ++i)
        {
            auto* const widget = new qxCountingWidget(u"Item");
            // Rows start at y 100, 130, 160 and so on. The pointer tests rely on this: y 135 falls
            // in the second row and y 165 in the third.
            widget->SetPosition({100, 100 + 30 * static_cast<int32_t>(i)}, false);
            if (pattern[i] == 'D')
                widget->Enable(false);
            // Clears the focusable bit alone. The widget stays enabled, which is what lets a hot
            // key reach a 'U' but not a 'D'.
            if (pattern[i] == 'U')
                widget->SetState(widget->GetState() & ~qxStateFocusable);
            widgets.push_back(widget);
            screen->AddWidget(widget);
        }
        return screen.get();
    }

    void TearDown() override
    {
        // The engine has to let go of the screen before reset() destroys it, and the base
        // tear-down comes last because the screen refers to the fixture's engine and shared state.
        engine.SetMLP(nullptr, false);
        screen.reset();
        qxUITest::TearDown();
    }

    std::unique_ptr<qxMenuScreen> screen;
    // Plain pointers to the widgets handed to the screen, in index order. They are not deleted
    // here, and a test that rebuilds the screen clears them first, or the indices would refer to
    // the old widgets.
    std::vector<qxCountingWidget*> widgets;
};

// A key moves the focus one index at a time, modulo the widget count, until a widget accepts. In
// "DEED" from 1 with up, 0 refuses, the index wraps to 3, which refuses too, and 2 accepts.
TEST_F(qxMenuScreenTest, UpAndDownSkipWidgetsThatRefuseAndWrap)
{
    struct Case
    {
        const char* pattern;
        int32_t start;
        int32_t key;
        int32_t expected;
    };
    // Out-of-range starts follow the same modulo: 9 + 1 = 10 gives 1 of 3, and -1 - 1 = -2 gives
    // 1. INT32_MAX leaves remainder 1, so down gives 2; INT32_MIN wraps to 1, so up gives 0.
    // Stepping before wrapping would overflow in these last two.
    const Case cases[] = {
        {"EEE", 0, qxKeyUp, 2},
        {"EEE", 2, qxKeyDown, 0},
        {"EDUE", 0, qxKeyDown, 3},
        {"EDUE", 3, qxKeyUp, 0},
        {"DEED", 1, qxKeyUp, 2},
        {"DEED", 2, qxKeyDown, 1},
        {"E", 0, qxKeyDown, 0},
        // Initial indices with no widget are kept as given and the keys move on from them.
        {"EEE", 9, qxKeyDown, 1},
        {"EEE", -1, qxKeyUp, 1},
        {"EEE", INT32_MAX, qxKeyDown, 2},
        {"EEE", INT32_MIN, qxKeyUp, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pattern) + " from " + std::to_string(c.start) + " key " + std::to_string(c.key));
        widgets.clear();
        // The initial focus has to be set before SetMLP activates the screen, because activation
        // is what applies it.
        MakeScreen(c.pattern)->SetInitialFocus(c.start);
        engine.SetMLP(screen.get(), true);
        EXPECT_EQ(screen->GetFocus(), c.start);
        for (size_t i = 0; i < widgets.size(); ++i)
            EXPECT_EQ(widgets[i]->IsFocused(), static_cast<int32_t>(i) == c.start);
        input.QueueTap(c.key);
        Frame();
        EXPECT_EQ(screen->GetFocus(), c.expected);
        const bool moved = c.expected != c.start;
        // One sound per move, however many widgets were skipped, and none when the lone "E" wraps
        // back to itself.
        EXPECT_EQ(Sounds(), moved ? std::vector<std::string>{"MenuMove.WAV"} : std::vector<std::string>{});
        for (size_t i = 0; i < widgets.size(); ++i)
            EXPECT_EQ(widgets[i]->IsFocused(), static_cast<int32_t>(i) == c.expected);
        engine.SetMLP(nullptr, false);
        screen->Release();
    }
}

TEST_F(qxMenuScreenTest, AllRefusingKeepsTheFocusAndEmptyScreenHasNone)
{
    // Nobody accepts here, so the search has to give up after one lap instead of circling forever,
    // and the focus stays at -1, meaning none.
    MakeScreen("DUD");
    EXPECT_FALSE(screen->SetFocus(1));
    screen->FocusNext();
    screen->FocusPrevious();
    EXPECT_EQ(screen->GetFocus(), -1);

    qxMenuScreen empty(engine, shared, u"Empty", u"");
    // With no widgets the request counts as successful, yet there is no index to wrap to, so the
    // focus remains -1.
    EXPECT_TRUE(empty.SetFocus(5));
    EXPECT_EQ(empty.GetFocus(), -1);
    // Negative indices wrap from the end.
    widgets.clear();
    MakeScreen("EEE");
    EXPECT_TRUE(screen->SetFocus(-1));
    EXPECT_EQ(screen->GetFocus(), 2);
}

TEST_F(qxMenuScreenTest, HotKeyFocusesAndActivatesAndEndsTheInputStep)
{
    MakeScreen("EUD");
    screen->AddHotKey(48, 1); // enabled, not focusable
    screen->AddHotKey(49, 2); // disabled
    screen->AddHotKey(50, 7); // no such widget: not added
    engine.SetMLP(screen.get(), true);
    const int32_t inputsBefore = widgets[0]->inputs;

    input.QueueTap(48);
    // Queued in the same frame to prove that the hot key ends the step: if the key were still
    // handled, down would skip the disabled widget 2 and wrap from 1 to 0.
    input.QueueTap(qxKeyDown);
    Frame();
    EXPECT_EQ(screen->GetFocus(), 1);
    EXPECT_EQ(widgets[1]->activations, std::vector<int32_t>{qxActivateEnter});
    // The forced bit lets a widget that is not focusable take the focus. It must be gone
    // afterwards, also when the widget refuses, as checked for the disabled one below.
    EXPECT_EQ(widgets[1]->GetWidgetFlags() & qxWidgetFocusForced, 0u);
    EXPECT_EQ(widgets[1]->inputs, 0) << "the focused widget's input is skipped in a hot-key frame";
    EXPECT_EQ(widgets[0]->inputs, inputsBefore);

    input.QueueTap(49);
    Frame();
    EXPECT_EQ(screen->GetFocus(), 1);
    EXPECT_TRUE(widgets[2]->activations.empty());
    EXPECT_EQ(widgets[2]->GetWidgetFlags() & qxWidgetFocusForced, 0u);
    EXPECT_EQ(widgets[1]->inputs, 1) << "a refused hot key leaves the frame's input running";
}

TEST_F(qxMenuScreenTest, PointerFocusesEnabledWidgetsAndClickOnDisabledRefuses)
{
    MakeScreen("EDE");
    engine.SetMLP(screen.get(), true);
    Point(105, 165); // third widget
    Frame();
    EXPECT_EQ(screen->GetFocus(), 2);

    Point(105, 135); // disabled second widget
    Frame();
    EXPECT_EQ(screen->GetFocus(), 2);
    EXPECT_TRUE(Sounds().empty());

    input.SetCursorPosition(105, 135);
    input.QueueTap(qxMouseButtonFirst);
    Frame();
    EXPECT_EQ(screen->GetFocus(), 2);
    // Hovering over the disabled widget was silent; the click is what brings the refusal sound,
    // and the focus stays on 2 in both cases.
    EXPECT_EQ(Sounds(), std::vector<std::string>{"False.WAV"});

    // Wheel: up goes to the previous focusable widget.
    input.QueueMotion({0.0f, 0.0f, -120.0f});
    Frame();
    EXPECT_EQ(screen->GetFocus(), 0);
}

TEST_F(qxMenuScreenTest, FocusedHitRectangleIsShiftedAndHalfOpen)
{
    MakeScreen("E");
    qxCountingWidget& widget = *widgets[0];
    const qxIntRect hit = widget.GetHitRect();
    ASSERT_EQ(hit.left, 100);
    // "Item" is 4 characters of 8 pixels, so the unfocused rectangle spans x 100 to 132, with 132
    // itself outside.
    ASSERT_EQ(hit.right, 100 + 4 * 8);
    EXPECT_TRUE(widget.HitTest({100, 100}));
    EXPECT_FALSE(widget.HitTest({hit.right, 100}));
    EXPECT_FALSE(widget.HitTest({100, hit.bottom}));
    ASSERT_TRUE(widget.SetFocus(true));
    EXPECT_FALSE(widget.HitTest({100, 100}));
    // Focus moves the rectangle 2 left and 2 down, to x 98 up to 130. So hit.right - 3 = 129 is
    // still inside and hit.right - 2 = 130 is not, while the bottom gains two rows.
    EXPECT_TRUE(widget.HitTest({98, 102}));
    EXPECT_TRUE(widget.HitTest({hit.right - 3, hit.bottom + 1}));
    EXPECT_FALSE(widget.HitTest({hit.right - 2, 102}));
}

TEST_F(qxMenuScreenTest, RenderTargetsArePooledPerActivation)
{
    MakeScreen("E");
    qxMenuScreen other(engine, shared, u"Other", u"");
    screen->Activate();
    // A second activation raises the count but keeps the same target, so it takes two releases to
    // return it to the pool.
    screen->Activate();
    other.Activate();
    ASSERT_NE(screen->GetRenderTarget(), nullptr);
    EXPECT_NE(screen->GetRenderTarget(), other.GetRenderTarget());
    qxTexture* const first = screen->GetRenderTarget();
    screen->Release();
    EXPECT_EQ(screen->GetRenderTarget(), first) << "still activated once";
    screen->Release();
    EXPECT_EQ(screen->GetRenderTarget(), nullptr);
    EXPECT_EQ(shared.GetPooledTargetCount(), 1);
    qxTexture* const second = other.GetRenderTarget();
    // The pool now holds first and then second. Activate takes from the end, which leaves one
    // pooled target and gives the screen the one that other used.
    other.Release();
    screen->Activate();
    EXPECT_EQ(shared.GetPooledTargetCount(), 1);
    EXPECT_EQ(screen->GetRenderTarget(), second) << "the last pooled target is taken first";
    screen->Release();
    EXPECT_EQ(shared.GetPooledTargetCount(), 2);
    screen->Release(); // one release too many changes nothing
    EXPECT_EQ(screen->GetActivationCount(), 0);
}

TEST_F(qxMenuScreenTest, FrameDrawsIntoTheTargetThenShowsItsScreenSizedPartWithTheFadeAlpha)
{
    MakeScreen("E");
    engine.PushMLP(screen.get(), true); // starts transparent
    EXPECT_EQ(Sounds(), std::vector<std::string>{});
    Frame(250);
    EXPECT_FLOAT_EQ(screen->GetAlpha(), 0.25f);
    const std::vector<std::string>& calls = video->Calls();
    // Position of the first recorded call starting with the prefix, or calls.size() when there is
    // none, so a missing SetRenderTarget fails the order check.
    const auto at = [&](const std::string& prefix) {
        return std::find_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }) -
               calls.begin();
    };
    EXPECT_LT(at("SetRenderTarget"), at("BeginScene"));
    const std::vector<qxRecordedDraw> stretched = Draws("DrawSpriteStretched");
    ASSERT_EQ(stretched.size(), 2u); // background into the target, then the target onto the screen
    const qxRecordedDraw& shown = stretched[1];
    EXPECT_EQ(shown.texture, screen->GetRenderTarget());
    EXPECT_FLOAT_EQ(shown.source.right, 640.0f) << "the screen-sized part, not the whole 1024 target";
    EXPECT_FLOAT_EQ(shown.source.bottom, 480.0f);
    EXPECT_FLOAT_EQ(shown.destination.right, 640.0f);
    EXPECT_FLOAT_EQ(shown.color.a, 0.25f);
    ASSERT_FALSE(Draws("DrawSprite").empty()); // the cursor
    // Alpha grows by 1 per second: 250 ms gave 0.25, and another second would reach 1.25 but for
    // the clamp at 1.
    Frame(1000);
    EXPECT_FLOAT_EQ(screen->GetAlpha(), 1.0f);
    screen->SetCursorVisible(false);
    batch->ClearDraws();
    Frame();
    EXPECT_TRUE(Draws("DrawSprite").empty());
}

TEST_F(qxMenuScreenTest, DeactivatePlaysMenuSoundAndNextActivateStartsAtTheInitialFocus)
{
    MakeScreen("EEE");
    screen->SetInitialFocus(2);
    screen->Activate();
    EXPECT_EQ(screen->GetFocus(), 2);
    screen->SetFocus(0);
    journal.clear();
    screen->Deactivate();
    EXPECT_EQ(Sounds(), std::vector<std::string>{"Menu.WAV"});
    EXPECT_FALSE(widgets[0]->IsFocused());
    // Deactivating takes the focus off the widget but keeps the index; it is the next Activate
    // that replaces 0 with the initial 2.
    EXPECT_EQ(screen->GetFocus(), 0);
    screen->Activate();
    EXPECT_EQ(screen->GetFocus(), 2);
    screen->Release();
    screen->Release();
}

} // namespace
