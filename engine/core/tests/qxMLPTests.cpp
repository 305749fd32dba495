// Layers: the command map and the layer stack operations.
#include "core/qxConsoleCommand.h"
#include "core/qxEngine.h"
#include "core/qxMLP.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Records every argument it is executed with, so a test can check both the number of calls and the
// exact text passed on.
class qxNoteCommand : public qxConsoleCommand
{
  public:
    using qxConsoleCommand::qxConsoleCommand;
    void Execute(const qxString& argument) override { arguments.push_back(NarrowString(argument)); }
    std::vector<std::string> arguments;
};

// Counts the activation calls it receives and does nothing else, so each count shows exactly what
// the engine did.
class qxCountingLayer : public qxMLP
{
  public:
    void Activate() override { ++activations; }
    void Deactivate() override { ++deactivations; }
    int activations = 0;
    int deactivations = 0;
};

} // namespace

TEST(qxMLP, CommandMap)
{
    qxMLP layer;
    qxNoteCommand first(u"FPS"), second(u"FPS");
    EXPECT_TRUE(layer.AddCommand(&first));
    // A second command of the same name is not registered and not owned, so removing it (or destroying it)
    // cannot unregister the first.
    EXPECT_FALSE(layer.AddCommand(&second));
    EXPECT_EQ(first.GetOwner(), &layer);
    EXPECT_EQ(second.GetOwner(), nullptr);
    // The result is the number of commands removed. The name FPS is in the map but belongs to the
    // first command, so nothing is taken out.
    EXPECT_EQ(layer.RemoveCommand(&second), 0);
    // The argument reaches the command unchanged, with its leading blank.
    EXPECT_TRUE(layer.ExecuteCommand(u"FPS", u" 1"));
    EXPECT_EQ(first.arguments, std::vector<std::string>{" 1"});
    // Names are compared exactly: neither another case nor a trailing blank finds the command.
    EXPECT_FALSE(layer.ExecuteCommand(u"fps", u""));
    EXPECT_FALSE(layer.ExecuteCommand(u"FPS ", u""));
    EXPECT_EQ(layer.RemoveCommand(&first), 1);
    EXPECT_EQ(first.GetOwner(), nullptr);
    EXPECT_FALSE(layer.ExecuteCommand(u"FPS", u""));
}

TEST(qxMLP, CommandsAndLayersMayDieInEitherOrder)
{
    qxNoteCommand survivor(u"A");
    {
        qxMLP layer;
        EXPECT_EQ(NarrowString(layer.GetName()), "Unknown MLP");
        layer.AddCommand(&survivor);
        {
            qxNoteCommand shortLived(u"B");
            layer.AddCommand(&shortLived);
        }
        // The command's destructor took it out of the layer, so the name is no longer found and
        // only the entry for A remains.
        EXPECT_FALSE(layer.ExecuteCommand(u"B", u""));
        EXPECT_EQ(layer.GetCommands().size(), 1u);
    }
    // The layer is gone by now and has cleared the owner of the command that outlived it.
    // Otherwise the command would be left with a dangling pointer.
    EXPECT_EQ(survivor.GetOwner(), nullptr);
}

TEST(qxMLP, SetAndPushMLP)
{
    qxEngine engine;
    qxCountingLayer a, b, c;
    // Both values are set beforehand to show what SetMLP changes: it resets the active seconds to
    // 0 and, without activation, keeps the alpha of 0.5.
    a.SetAlpha(0.5f);
    a.SetSecondsActive(3.0f);
    engine.SetMLP(&a, false);
    EXPECT_EQ(a.activations, 0);
    EXPECT_EQ(a.GetSecondsActive(), 0.0f);
    EXPECT_EQ(a.GetAlpha(), 0.5f);

    b.SetAlpha(1.0f);
    engine.SetMLP(&b, false);
    EXPECT_EQ(a.deactivations, 1); // deactivated even though b is not activated
    EXPECT_EQ(b.activations, 0);
    EXPECT_EQ(b.GetAlpha(), 1.0f);
    EXPECT_EQ(engine.GetPreviousMLP(), &a);

    engine.PushMLP(&c, true);
    EXPECT_EQ(c.GetAlpha(), 0.0f);
    EXPECT_EQ(c.activations, 1);
    EXPECT_EQ(b.deactivations, 1);
    ASSERT_EQ(engine.GetMLPStack().size(), 1u);
    EXPECT_EQ(engine.GetMLPStack()[0], &b);

    // Here the flag only chooses the starting alpha, 1 for false and 0 for true. The layer is
    // activated in both cases.
    engine.PushMLPFade(&a, false);
    EXPECT_EQ(a.GetAlpha(), 1.0f);
    EXPECT_EQ(a.activations, 1);
    engine.PushMLPFade(&b, true);
    EXPECT_EQ(b.GetAlpha(), 0.0f);
    // The three pushes stored b, c and a in turn. Layer b is now current and also at the bottom of
    // the stack, so a layer may appear in both places.
    EXPECT_EQ(engine.GetMLPStack().size(), 3u);
    EXPECT_EQ(engine.GetCurrentMLP(), &b);

    qxEngine empty;
    empty.PushMLP(&c, false);
    ASSERT_EQ(empty.GetMLPStack().size(), 1u);
    // A push with no current layer still stores an entry, which is null. Code that walks the stack
    // has to expect that.
    EXPECT_EQ(empty.GetMLPStack()[0], nullptr);
}

TEST(qxEngine, RestoreCurrentDirectoryReturnsToWhereTheEngineStarted)
{
    const std::filesystem::path start = std::filesystem::current_path();
    // The engine must be constructed before the directory changes, because the start directory is
    // the one in use at that moment.
    qxEngine engine;
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    engine.RestoreCurrentDirectory();
    EXPECT_EQ(std::filesystem::current_path(), start);
}
