// A section screen for tests: a host layer with a focus stack whose root entry is the root panel, an 800 x
// 600 back buffer (so pointer pixels are virtual pixels), and a panel that writes down every message its
// widgets send.
#pragma once

#include "core/qxMessageMap.h"
#include "core/qxSpriteBatch.h"
#include "ui/qxNewPanel.h"
#include "ui/qxWidgetMessages.h"
#include "ui/tests/qxUIFixture.h"

#include <string>
#include <vector>

class qxRecordingPanel : public qxNewPanel
{
    QX_DECLARE_CLASS(qxRecordingPanel)
    QX_DECLARE_MESSAGE_MAP(qxRecordingPanel, qxNewPanel)

  public:
    qxRecordingPanel()
    {
        QX_REGISTER_MESSAGE(qxItemClicked, OnClicked);
        QX_REGISTER_MESSAGE(qxItemDoubleClicked, OnDoubleClicked);
        QX_REGISTER_MESSAGE(qxItemStateChanged, OnStateChanged);
        QX_REGISTER_MESSAGE(qxKeyDownMessage, OnKeyDown);
        QX_REGISTER_MESSAGE(qxKeyPressedMessage, OnKeyPressed);
        QX_REGISTER_MESSAGE(qxKeyUpMessage, OnKeyUp);
    }

    // "clicked <id>", "double <id>", "state <id> <index> <flag>", "down|pressed|up <id> <code>".
    std::vector<std::string> messages;

  private:
    void OnClicked(const qxItemPayload& item, const qxMessageContext&)
    {
        messages.push_back("clicked " + std::to_string(item.widgetId));
    }
    void OnDoubleClicked(const qxItemPayload& item, const qxMessageContext&)
    {
        messages.push_back("double " + std::to_string(item.widgetId));
    }
    void OnStateChanged(const qxItemStatePayload& state, const qxMessageContext&)
    {
        messages.push_back("state " + std::to_string(state.widgetId) + " " + std::to_string(state.index) + " " +
                           std::to_string(state.flag));
    }
    void Key(const char* kind, const qxKeyPayload& key)
    {
        messages.push_back(std::string(kind) + " " + std::to_string(key.widgetId) + " " + std::to_string(key.code));
    }
    void OnKeyDown(const qxKeyPayload& key, const qxMessageContext&) { Key("down", key); }
    void OnKeyPressed(const qxKeyPayload& key, const qxMessageContext&) { Key("pressed", key); }
    void OnKeyUp(const qxKeyPayload& key, const qxMessageContext&) { Key("up", key); }
};

// The layer a section screen is: the root panel gets the stack each frame and draws in 800 x 600.
class qxSectionHost : public qxMLP
{
  public:
    // The root panel's tree reaches the engine through it.
    qxSectionHost(qxEngine& engine, qxNewPanel& root) : m_root(root)
    {
        root.SetEngine(&engine);
        stack.Push(&root);
    }
    void Input() override { m_root.Input(stack); }
    void Update() override
    {
        m_root.HoverTimer() += m_root.UI().Step();
        m_root.Update();
    }
    void Render() override
    {
        if (qxSpriteBatch* const batch = m_root.UI().Batch())
            batch->SetVirtualResolution(800.0f, 600.0f);
        m_root.Draw();
    }
    qxFocusStack stack;

  private:
    qxNewPanel& m_root;
};

class qxSectionTest : public qxUITest
{
  protected:
    void SetUp() override
    {
        qxUITest::SetUp();
        std::vector<qxTexture*> backBuffers;
        video->Init(nullptr, {800, 600}, backBuffers);
        root.SetFrameOn(false);
        engine.SetMLP(&host, false);
    }

    void TearDown() override
    {
        engine.SetMLP(nullptr, false);
        qxUITest::TearDown();
    }

    // Adds the widget to the root panel with the root as its owner.
    template <typename W> W& Add(W& widget, qxPoint position, qxPoint size)
    {
        root.AddChild(&widget);
        widget.SetOwner(&root);
        widget.SetPosition(position);
        widget.SetSize(size);
        return widget;
    }

    std::vector<std::string> TakeMessages()
    {
        std::vector<std::string> taken;
        taken.swap(root.messages);
        return taken;
    }

    std::string Id(const qxNewWidget& widget) const { return std::to_string(widget.GetId()); }

    qxRecordingPanel root;
    qxSectionHost host{engine, root};
};
