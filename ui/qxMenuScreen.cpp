// qxMenuScreen: focus handling, input, the render target pool and drawing.
#include "ui/qxMenuScreen.h"

#include "core/qxDepthStencil.h"
#include "core/qxEngine.h"
#include "core/qxInputDevice.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "ui/qxMenuShared.h"
#include "ui/qxUI.h"
#include "ui/qxWidget.h"

#include <algorithm>

namespace
{
// Runs one menu page: its widgets, the focus among them and the image they are drawn into. Input
// moves the focus by pointer, wheel, hot keys and arrows, then hands the frame's input to the
// focused widget. Update advances the fade and draws background and widgets into a target borrowed
// from the shared menu state; Render stretches that target over the back buffer and puts the
// cursor on top. The first Activate takes the target, and the Release that balances the last
// Activate returns it, so Deactivate alone does not.
bool Pressed(qxInputDevice& input, int32_t code)
{
    return input.WasPressed(code);
}
} // namespace

qxMenuScreen::qxMenuScreen(qxEngine& engine, qxMenuShared& shared, const qxString& name, const qxString& backgroundName)
    : m_engine(engine), m_shared(shared), m_backgroundName(backgroundName)
{
    SetName(name);
    m_shared.GetCursor(UI().Video());
}

qxMenuScreen::~qxMenuScreen()
{
    // Covers a screen destroyed before its activations were all released; after the last Release
    // the target is already null.
    if (m_target != nullptr)
        GiveTargetBack();
}

void qxMenuScreen::AddWidget(qxWidget* widget)
{
    if (widget == nullptr)
        return;
    // The screen owns the widget from here on. Its position in the list is the index used for
    // focus and hot keys.
    m_widgets.emplace_back(widget);
    widget->SetScreen(this);
}

void qxMenuScreen::AddHotKey(int32_t code, int32_t widgetIndex)
{
    // The widget must already have been added: an index out of range is dropped silently. The
    // pointer is stored, and Input finds the index again from it.
    if (widgetIndex >= 0 && widgetIndex < GetWidgetCount())
        m_hotKeys.push_back({code, m_widgets[static_cast<size_t>(widgetIndex)].get()});
}

qxWidget* qxMenuScreen::GetWidget(int32_t index) const
{
    // Null for any index outside the list, so m_focus can be passed here even when it is -1.
    return index >= 0 && index < GetWidgetCount() ? m_widgets[static_cast<size_t>(index)].get() : nullptr;
}

bool qxMenuScreen::SetFocus(int32_t index)
{
    const int32_t count = GetWidgetCount();
    // Also keeps the remainder below from dividing by zero.
    if (count == 0)
    {
        m_focus = -1;
        return true;
    }
    // Wraps both ways: with 5 widgets, -1 becomes 4 and 5 becomes 0.
    index = ((index % count) + count) % count;
    qxWidget* const widget = m_widgets[static_cast<size_t>(index)].get();
    // The new widget is asked first, so a refusal leaves the old focus untouched.
    if (!widget->SetFocus(true))
        return false;
    // Stops here for the widget already focused; going on would take the focus from it again
    // through `previous`.
    if (index == m_focus)
        return true;
    qxWidget* const previous = GetWidget(m_focus);
    m_focus = index;
    UI().PlayMenuSound(u"MenuMove.WAV");
    if (previous != nullptr)
        previous->SetFocus(false);
    return true;
}

int32_t qxMenuScreen::FocusIndexAfter(int64_t steps) const
{
    // Widened: the focus may be any index the page gave as the initial one, and must not overflow here.
    const int64_t count = GetWidgetCount();
    // With focus 0, -1 step and 4 widgets: -1 % 4 is -1, plus 4 is 3, so the last widget. The
    // count must not be zero; the callers' loops do not run on an empty page.
    return static_cast<int32_t>(((static_cast<int64_t>(m_focus) + steps) % count + count) % count);
}

void qxMenuScreen::FocusNext()
{
    // Widgets that refuse the focus are passed over. The last step comes back to the current one,
    // so the search ends after one round.
    for (int32_t step = 1; step <= GetWidgetCount(); ++step)
    {
        if (SetFocus(FocusIndexAfter(step)))
            return;
    }
}

void qxMenuScreen::FocusPrevious()
{
    // With 4 widgets and focus 1 the order tried is 0, 3, 2, 1.
    for (int32_t step = 1; step <= GetWidgetCount(); ++step)
    {
        if (SetFocus(FocusIndexAfter(-step)))
            return;
    }
}

void qxMenuScreen::Input()
{
    qxInputDevice* const input = UI().Input();
    if (input == nullptr)
        return;
    const qxIntPoint pointer = input->GetCursorPosition();
    if (m_mouseOn)
    {
        const qxVector3& motion = input->GetMouseMotion();
        const bool clicked = Pressed(*input, qxMouseButtonFirst) || Pressed(*input, qxMouseButtonFirst + 1) ||
                             Pressed(*input, qxMouseButtonFirst + 2) || Pressed(*input, qxMouseButtonFirst + 3);
        // A resting pointer is not tested, or it would pull the focus back each frame after the
        // keys had moved it.
        if (motion.x != 0.0f || motion.y != 0.0f || clicked)
        {
            for (int32_t i = 0; i < GetWidgetCount(); ++i)
            {
                // Where widgets overlap, the one added first is taken, and the search ends even if
                // it refuses the focus.
                if (m_widgets[static_cast<size_t>(i)]->HitTest(pointer))
                {
                    SetFocus(i);
                    break;
                }
            }
        }
        // Comes after the pointer test, so the wheel steps from the widget just pointed at.
        if (motion.z < 0.0f)
            FocusPrevious();
        else if (motion.z > 0.0f)
            FocusNext();
    }
    if (m_keyboardOn)
    {
        for (const HotKey& hotKey : m_hotKeys)
        {
            if (!input->WasPressed(hotKey.code))
                continue;
            bool taken = false;
            for (int32_t i = 0; i < GetWidgetCount(); ++i)
            {
                qxWidget* const widget = m_widgets[static_cast<size_t>(i)].get();
                if (widget != hotKey.widget)
                    continue;
                // The flag is raised for this one SetFocus call and cleared whether or not the
                // focus was taken.
                widget->SetWidgetFlags(widget->GetWidgetFlags() | qxWidgetFocusForced);
                taken = SetFocus(i);
                widget->SetWidgetFlags(widget->GetWidgetFlags() & ~qxWidgetFocusForced);
            }
            if (taken)
            {
                // SetFocus succeeded, so m_focus is this widget's index. Returning at once keeps
                // the arrows and the widget's own Input from handling the same frame.
                m_widgets[static_cast<size_t>(m_focus)]->Activate(qxActivateEnter);
                return;
            }
        }
        if (!m_widgets.empty())
        {
            if (input->IsRepeating(qxKeyUp, 0.25f, 0.05f))
                FocusPrevious();
            if (input->IsRepeating(qxKeyDown, 0.25f, 0.05f))
                FocusNext();
        }
    }
    // Looked up after the focus moves, so the newly focused widget gets this frame's input. It
    // runs with mouse and keyboard switched off too, which a key binding capture relies on.
    qxWidget* const focused = GetWidget(m_focus);
    if (focused != nullptr && (focused->GetWidgetFlags() & qxWidgetTakesInput) != 0)
        focused->Input(pointer);
}

void qxMenuScreen::Update()
{
    const float step = UI().Step();
    // Fades in by the step and stops at 1: 0.9 plus 0.2 gives 1.
    SetAlpha(std::min(1.0f, GetAlpha() + step));
    for (const std::unique_ptr<qxWidget>& widget : m_widgets)
        widget->Update(step);
    qxVideoDevice* const video = UI().Video();
    // The fade and the widgets have advanced by now, even when there is nothing to draw into.
    if (video == nullptr || m_target == nullptr)
        return;
    video->SetRenderTarget(m_target);
    video->SetDepthStencil(m_depth);
    video->BeginScene();
    DrawContents();
    video->EndScene();
    // Render draws from m_target, so it must not stay bound as the target.
    video->SetRenderTarget(nullptr);
    video->SetDepthStencil(nullptr);
}

void qxMenuScreen::Render()
{
    qxSpriteBatch* const batch = UI().Batch();
    qxVideoDevice* const video = UI().Video();
    if (batch != nullptr && video != nullptr && m_target != nullptr)
    {
        const qxIntPoint screen = video->GetBackBufferSize();
        const qxRect source(0.0f, 0.0f, static_cast<float>(m_targetSize.x), static_cast<float>(m_targetSize.y));
        const qxRect destination(0.0f, 0.0f, static_cast<float>(screen.x), static_cast<float>(screen.y));
        // The fade is applied once to the finished image, so overlapping widgets do not show
        // through each other.
        batch->DrawSpriteStretched(m_target, source, destination, {1.0f, 1.0f, 1.0f, GetAlpha()},
                                   batch->GetAlphaShader());
    }
    // Drawn outside the target, so the cursor is there without one and does not fade with the
    // page.
    DrawCursor();
}

void qxMenuScreen::TakeTarget()
{
    m_shared.TakeTarget(UI().Video(), m_target, m_depth, m_targetSize);
}

void qxMenuScreen::GiveTargetBack()
{
    m_shared.ReturnTarget(UI().Video(), m_target, m_depth, m_targetSize);
    // Cleared so that Release and the destructor cannot return the same target twice.
    m_target = nullptr;
    m_depth = nullptr;
}

void qxMenuScreen::Activate()
{
    if (qxVideoDevice* const video = UI().Video())
    {
        m_background.reset(video->GetTexture(m_backgroundName));
    }
    if (!m_widgets.empty())
    {
        // Taken as given: an index with no widget leaves nothing focused, and the focus moves from there.
        m_focus = m_initialFocus;
        // Bypasses the screen's SetFocus, so opening a page plays no move sound.
        if (qxWidget* const widget = GetWidget(m_focus))
            widget->SetFocus(true);
    }
    // Further activations only raise the count and keep the target already held.
    if (m_activations == 0 && m_target == nullptr)
        TakeTarget();
    ++m_activations;
}

void qxMenuScreen::Deactivate()
{
    m_background.reset();
    UI().PlayMenuSound(u"Menu.WAV");
    if (qxWidget* const focused = GetWidget(m_focus))
        focused->SetFocus(false);
}

void qxMenuScreen::Release()
{
    // A Release too many is ignored. After two Activates the first Release keeps the target and
    // the second returns it.
    if (m_activations == 0)
        return;
    if (--m_activations == 0 && m_target != nullptr)
        GiveTargetBack();
}

void qxMenuScreen::DrawContents()
{
    DrawBackground();
    DrawWidgets();
}

void qxMenuScreen::DrawBackground()
{
    qxSpriteBatch* const batch = UI().Batch();
    qxVideoDevice* const video = UI().Video();
    if (batch == nullptr || video == nullptr || m_background == nullptr)
        return;
    const qxIntPoint screen = video->GetBackBufferSize();
    const qxRect source(0.0f, 0.0f, static_cast<float>(m_background->GetImageWidth()),
                        static_cast<float>(m_background->GetImageHeight()));
    batch->DrawSpriteStretched(m_background.get(), source,
                               {0.0f, 0.0f, static_cast<float>(screen.x), static_cast<float>(screen.y)},
                               {1.0f, 1.0f, 1.0f, 1.0f}, batch->GetAlphaShader());
}

void qxMenuScreen::DrawWidgets()
{
    // Drawn in the order added, so later widgets cover earlier ones.
    for (const std::unique_ptr<qxWidget>& widget : m_widgets)
        widget->Draw();
}

void qxMenuScreen::DrawCursor()
{
    qxSpriteBatch* const batch = UI().Batch();
    qxInputDevice* const input = UI().Input();
    qxTexture* const cursor = m_shared.GetCursor(UI().Video());
    if (!m_cursorOn || batch == nullptr || input == nullptr || cursor == nullptr)
        return;
    const qxIntPoint pointer = input->GetCursorPosition();
    const qxRect source(0.0f, 0.0f, static_cast<float>(cursor->GetImageWidth()),
                        static_cast<float>(cursor->GetImageHeight()));
    batch->DrawSprite(cursor, source, {static_cast<float>(pointer.x), static_cast<float>(pointer.y)},
                      {1.0f, 1.0f, 1.0f, 1.0f}, batch->GetAlphaShader());
}
