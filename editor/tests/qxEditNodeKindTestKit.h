// The node kind tests' kit: the colour pairs, a node's class name and summary lines, the committed fuzz seeds, a
// fixture that places nodes from their palette tools and makes link gestures as the view does, and the round trip
// every kind's file must survive: written by the runtime classes, opened and saved by the editor byte for byte,
// and read back by the game's own reader.
#pragma once

#include "editor/tests/qxEditorTestKit.h"

#include "editor/diagram/qxGraphModel.h"
#include "editor/nodes/qxToolTable.h"

#include "base/tests/qxLogCapture.h"

#include "script/actions/qxDummyTrigger.h"
#include "script/actions/qxStartTrigger.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxSerializeLoad.h"
#include "script/machinery/qxSerializeSave.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

constexpr qxDiagramColour kConditionSelected{255, 155, 0};
constexpr qxDiagramColour kConditionBody{255, 155, 155};
constexpr qxDiagramColour kActionSelected{0, 155, 255};
constexpr qxDiagramColour kActionBody{155, 155, 255};

inline std::string ClassName(const qxEditNode& node)
{
    qxString name;
    node.GetRuntimeReceiver()->GetClassName(name);
    return ToUtf8(name);
}

inline std::vector<uint8_t> ReadSeed(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::string> Texts(const std::vector<qxString>& names)
{
    std::vector<std::string> texts;
    for (const qxString& name : names)
        texts.push_back(ToUtf8(name));
    return texts;
}

inline std::vector<std::string> Lines(const qxEditNode& node)
{
    std::vector<std::string> lines;
    for (int32_t i = 0; i < node.summaryLines.GetLineCount(); ++i)
        lines.push_back(ToUtf8(node.summaryLines.GetLine(i)));
    return lines;
}

class qxEditNodeKindTest : public qxEditorTest
{
  public:
    qxEditNodeKindTest() { model.SetDocument(document.get()); }

    // A node placed from the palette tool, its box at (left, top).
    qxEditNode& Place(int32_t tool, int32_t left, int32_t top)
    {
        std::unique_ptr<qxEditNode> node = editor.GetTools().GetFactory(tool)->CreateDetached(&document->GetServices());
        const qxIntPoint size = node->GetSize();
        node->SetRect({left, top, left + size.x, top + size.y});
        qxEditNode& placed = *node;
        document->AddNode(std::move(node));
        return placed;
    }

    // The link gesture from source to target, as the view makes it.
    bool Link(qxEditNode& source, qxEditNode& target, int32_t kind)
    {
        model.ClearNodeSelection();
        model.SelectNode(source, true);
        return model.FinishLink({target.GetRect().left + 5, target.GetRect().top + 5}, kind);
    }

    // The node's dialog confirmed after the edit; the form as it was shown.
    qxSettingsForm Confirm(qxEditNode& node, const std::function<void(qxSettingsForm&)>& edit)
    {
        ui.answer = [edit](qxSettingsForm& form) {
            edit(form);
            return true;
        };
        EXPECT_TRUE(node.EditSettings(ui));
        return ui.shownForms.back();
    }
    qxSettingsForm ConfirmUnchanged(qxEditNode& node)
    {
        return Confirm(node, [](qxSettingsForm&) {});
    }
    // The pose message as the game sends it to a selected node; 1 when the node answered it.
    static int32_t SendPose(qxEditNode& node, const qxVector3& position, const qxQuaternion& rotation, uint8_t second)
    {
        qxTriggerSendOrientation pose;
        pose.position = position;
        pose.rotation = rotation;
        pose.second = second;
        return node.GetRuntimeReceiver()->Handle(qxTriggerSendOrientation::kMessageId, &pose,
                                                 static_cast<int32_t>(sizeof(pose)), 0);
    }

    qxGraphModel model{ui, editor.GetShared()};
};

// Edits of one field, for Confirm.
inline std::function<void(qxSettingsForm&)> SetFloat(int32_t control, float value)
{
    return [control, value](qxSettingsForm& form) { form.Find(control)->floatValue = value; };
}
inline std::function<void(qxSettingsForm&)> SetInt(int32_t control, int32_t value)
{
    return [control, value](qxSettingsForm& form) { form.Find(control)->intValue = value; };
}
inline std::function<void(qxSettingsForm&)> SetText(int32_t control, const char16_t* text)
{
    return [control, text](qxSettingsForm& form) { form.Find(control)->text = text; };
}

// What a kind looks like when placed from its palette tool.
struct qxPlacedKindRow
{
    int32_t tool;
    const char* editorClass;
    bool condition;
    std::vector<std::string> lines;
    // 0: none, the information box.
    int32_t dialog;
    bool skipAcceptCheck;
};

// Its class, runtime type, title, lines (an empty one takes its place in the height too), colours and consent
// rule; its settings open the dialog (or the information box) and Cancel changes nothing.
inline void ExpectPlacedKind(qxEditNodeKindTest& test, const qxPlacedKindRow& row)
{
    const qxToolEntry& entry = test.editor.GetTools().GetEntry(row.tool);
    SCOPED_TRACE(ToUtf8(entry.label));
    ASSERT_NE(entry.factory, nullptr);
    EXPECT_STREQ(entry.editorClass, row.editorClass);
    qxEditNode& node = test.Place(row.tool, 100, 100);
    EXPECT_EQ(ClassName(node), row.editorClass);
    EXPECT_EQ(node.GetRuntimeReceiver()->GetTypeId(), HashName(entry.runtimeClass));
    EXPECT_EQ(node.name, entry.label);
    EXPECT_EQ(Lines(node), row.lines);
    // An empty line takes its place in the height too.
    EXPECT_EQ(node.GetSize(), qxIntPoint(150, static_cast<int32_t>(row.lines.size()) * 16 + 21));
    EXPECT_EQ(node.GetSelectedBodyColour(), row.condition ? kConditionSelected : kActionSelected);
    EXPECT_EQ(node.GetBodyColour(), row.condition ? kConditionBody : kActionBody);
    EXPECT_EQ(node.skipAcceptCheck, row.skipAcceptCheck);

    test.ui.shownForms.clear();
    test.ui.messages.clear();
    test.ui.answer = nullptr;
    EXPECT_FALSE(node.EditSettings(test.ui));
    if (row.dialog == 0)
    {
        EXPECT_TRUE(test.ui.shownForms.empty());
        ASSERT_EQ(test.ui.messages.size(), 1u);
        EXPECT_EQ(test.ui.messages[0].text, "No settings available for this object.");
    }
    else
    {
        ASSERT_EQ(test.ui.shownForms.size(), 1u);
        EXPECT_EQ(test.ui.shownForms[0].dialog, row.dialog);
        EXPECT_TRUE(test.ui.messages.empty());
    }
    // Cancel changed nothing.
    EXPECT_EQ(Lines(node), row.lines);
}

struct qxRoundTripCase
{
    const char* what;
    std::function<std::unique_ptr<qxScriptObject>(int32_t other)> make;
    // False for the classes only the editor makes.
    bool gameReads = true;
    // The editor class its node has; null when it is the runtime name with "qx" made "qxEdit".
    const char* editorClass = nullptr;
};

template <typename Runtime>
qxRoundTripCase RoundTrip(const char* what, std::function<void(Runtime&, int32_t)> set, bool gameReads = true,
                          const char* editorClass = nullptr)
{
    return {what,
            [set](int32_t other) {
                auto object = std::make_unique<Runtime>();
                object->nodeRect = {40, 50, 190, 90};
                set(*object, other);
                return std::unique_ptr<qxScriptObject>(std::move(object));
            },
            gameReads, editorClass};
}

// Written by the runtime classes, the case's file opens as the editor's node kinds, saves the same bytes twice
// over, and the game's reader reads it back (or, for a class only the editor makes, names it unknown).
inline void ExpectRoundTrip(qxEditorTest& test, const qxRoundTripCase& c)
{
    SCOPED_TRACE(c.what);
    // Written by the runtime classes: the mission, the object, a dummy its links point at.
    qxServerRouter scene;
    qxStartTrigger start;
    qxDummyTrigger other;
    scene.AddObject(&start);
    scene.AddObject(&other);
    const std::unique_ptr<qxScriptObject> object = c.make(other.GetHandle());
    scene.AddObject(object.get());
    start.targets = {object->GetHandle(), other.GetHandle()};
    qxMemoryWriter runtimeFile;
    qxSerializeSave(&scene, qxEditDocument::kDataVersion).WriteDump(runtimeFile, {start.GetHandle()});

    // The editor opens it as its node kinds and saves the same bytes, twice over.
    const auto opened = test.OpenBytes(runtimeFile.Bytes());
    ASSERT_EQ(opened->GetNodes().size(), 3u);
    const qxMessageReceiver& runtime = *object;
    qxString runtimeName;
    runtime.GetClassName(runtimeName);
    EXPECT_EQ(ClassName(*opened->GetNodes()[1]),
              c.editorClass != nullptr ? std::string(c.editorClass) : "qxEdit" + ToUtf8(runtimeName).substr(2));
    EXPECT_EQ(opened->GetNodes()[1]->GetRuntimeReceiver()->GetTypeId(), runtime.GetTypeId());
    const std::vector<uint8_t> saved = test.SaveBytes(*opened);
    EXPECT_EQ(saved, runtimeFile.Bytes());
    EXPECT_EQ(test.SaveBytes(*test.OpenBytes(saved)), saved);

    // The game's own reader, primed with its class registry.
    qxServerRouter game;
    qxScriptServices services;
    qxSerializeLoad reader(&game, &services);
    services.registry.PrimeReader(reader);
    qxMemoryStream stream(u"Edited.qxScript", saved);
    std::vector<int32_t> roots;
    qxLogCapture log;
    EXPECT_EQ(reader.ReadDump(stream, roots, true), c.gameReads);
    if (c.gameReads)
    {
        qxMemoryWriter again;
        qxSerializeSave(&game, qxEditDocument::kDataVersion).WriteDump(again, roots);
        EXPECT_EQ(again.Bytes(), saved);
    }
    else
    {
        EXPECT_EQ(log.Count("Unknown ClassID while reading Edited.qxScript"), 1);
    }
    // The router hands out handles from 3 on; whatever the reader made goes.
    for (int32_t handle = 3; handle < 16; ++handle)
        game.DestroyByHandle(handle);
}
