// The editor tests' kit: a scripted user interface (beeps, message boxes, answers to settings dialogs), a
// window that records what the controller asks of it, node kinds with link rules set by the test, and a
// fixture with an editor and one document.
#pragma once

#include "editor/diagram/qxDiagramWindow.h"
#include "editor/document/qxEditDocument.h"
#include "editor/document/qxEditor.h"
#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditDummyTrigger.h"
#include "editor/nodes/qxEditMission.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxMemoryStream.h"
#include "base/qxMemoryWriter.h"
#include "base/qxString.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Points and rectangles compared and printed in test expectations.
inline bool operator==(const qxIntPoint& a, const qxIntPoint& b)
{
    return a.x == b.x && a.y == b.y;
}
inline bool operator==(const qxIntRect& a, const qxIntRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const qxIntPoint& p)
{
    return out << "(" << p.x << ", " << p.y << ")";
}
inline std::ostream& operator<<(std::ostream& out, const qxIntRect& r)
{
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

class qxScriptedUserInterface : public qxEditorUserInterface
{
  public:
    struct Message
    {
        std::string text;
        std::string caption;
        qxMessageIcon icon;
    };

    void Beep() override { ++beeps; }
    void ShowStatus(const qxString& text) override { statuses.push_back(ToUtf8(text)); }
    void ShowMessage(const qxString& text, const qxString& caption, qxMessageIcon icon) override
    {
        messages.push_back({ToUtf8(text), ToUtf8(caption), icon});
    }
    bool RunSettings(qxSettingsForm& form) override
    {
        shownForms.push_back(form);
        return answer ? answer(form) : false;
    }

    int beeps = 0;
    std::vector<std::string> statuses;
    std::vector<Message> messages;
    std::vector<qxSettingsForm> shownForms;
    // Edits the form as the user would and confirms (true) or cancels; none cancels.
    std::function<bool(qxSettingsForm&)> answer;
};

class qxRecordingWindow : public qxDiagramWindow
{
  public:
    void Repaint() override { ++repaints; }
    void RepaintRect(const qxIntRect& logical) override { repaintedRects.push_back(logical); }
    void SetScrollSize(int32_t width, int32_t height) override { scrollSize = {width, height}; }
    void CaptureMouse() override { captured = true; }
    void ReleaseMouse() override { captured = false; }

    int repaints = 0;
    std::vector<qxIntRect> repaintedRects;
    qxIntPoint scrollSize;
    bool captured = false;
};

// A relay node whose link rules the test sets, with a single-field Subject link and two Target lists (the
// second registered after the first).
class qxRuleNode : public qxEditDummyTrigger
{
  public:
    explicit qxRuleNode(qxScriptServices* services = nullptr) : qxEditDummyTrigger(services)
    {
        RegisterSingleLink(kSubjectLink, &subject);
        RegisterLinkList(kTargetLink, &firstTargets);
        RegisterLinkList(kTargetLink, &secondTargets);
    }

    bool MayLinkTo(qxEditNode& target, int32_t kind) override
    {
        return mayLinkTo && qxEditDummyTrigger::MayLinkTo(target, kind);
    }
    bool AcceptsLinkFrom(qxEditNode& source, int32_t kind) override
    {
        return acceptsLinks && qxEditDummyTrigger::AcceptsLinkFrom(source, kind);
    }

    bool mayLinkTo = true;
    bool acceptsLinks = true;
    int32_t subject = 0;
    std::vector<int32_t> firstTargets;
    std::vector<int32_t> secondTargets;
};

// Public, so that the lambdas of a test's case tables reach the fixture.
class qxEditorTest : public testing::Test
{
  public:
    qxEditorTest() { document->NewMission(); }

    qxEditMission& Root() { return *document->GetMissionRoot(); }

    // A node of the kind, its box at (left, top) in its own size, added to the document.
    template <typename Node> Node& AddNode(int32_t left, int32_t top, qxEditDocument* into = nullptr)
    {
        qxEditDocument& target = into != nullptr ? *into : *document;
        auto node = std::make_unique<Node>(&target.GetServices());
        const qxIntPoint size = node->GetSize();
        node->SetRect({left, top, left + size.x, top + size.y});
        Node& added = *node;
        target.AddNode(std::move(node));
        return added;
    }

    std::vector<uint8_t> SaveBytes(const qxEditDocument& from) const
    {
        qxMemoryWriter out(u"Test.qxScript");
        EXPECT_TRUE(from.Save(out));
        return out.Bytes();
    }
    // A new document of the editor with the bytes opened in it.
    std::unique_ptr<qxEditDocument> OpenBytes(const std::vector<uint8_t>& bytes,
                                              qxEditDocument::OpenResult expected = qxEditDocument::OpenResult::Opened)
    {
        auto opened = editor.CreateDocument();
        qxMemoryStream stream(u"Test.qxScript", bytes);
        EXPECT_EQ(opened->Open(stream), expected);
        return opened;
    }

    qxScriptedUserInterface ui;
    qxEditor editor{ui};
    std::unique_ptr<qxEditDocument> document = editor.CreateDocument();
};
