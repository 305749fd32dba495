// The log hub: level routing to outputs, level propagation, re-entrant locking, printing from static
// initialisers and from several threads.
#include "base/qxLog.h"
#include "base/qxThread.h"
#include "base/tests/qxLogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Printing before main, while other translation units may still be starting, must find a hub.
const bool g_printedDuringStaticInit = (LogPrint("static start %d", 1), true);

TEST(qxLog, PrintsFromStaticInitialisers)
{
    EXPECT_TRUE(g_printedDuringStaticInit);
    EXPECT_EQ(qxLog::Get(), GetLog());
}

struct LevelCase
{
    int32_t hubLevel;
    int32_t messageLevel;
    bool reachesOutputs;
};

// Both outputs follow the hub's level; a message reaches them when their level admits it.
TEST(qxLog, RoutesByLevel)
{
    const LevelCase cases[] = {
        {0, 0, true}, {0, 1, false}, {1, 1, true}, {1, 2, false}, {2, 2, true}, {2, 3, false}, {3, 3, true},
    };
    for (const LevelCase& c : cases)
    {
        qxLogCapture first;
        qxLogCapture second;
        qxLog::Get()->SetLevel(c.hubLevel);
        switch (c.messageLevel)
        {
        case 0:
            LogPrint("message %d", c.messageLevel);
            break;
        case 1:
            LogWarning("message %d", c.messageLevel);
            break;
        case 2:
            PrintLevel2Message("message %d", c.messageLevel);
            break;
        default:
            LogInfo("message %d", c.messageLevel);
            break;
        }
        const size_t expected = c.reachesOutputs ? 1 : 0;
        ASSERT_EQ(first.Lines().size(), expected) << "hub " << c.hubLevel << " message " << c.messageLevel;
        ASSERT_EQ(second.Lines().size(), expected);
        if (c.reachesOutputs)
        {
            EXPECT_EQ(first.Lines()[0].text, "message " + std::to_string(c.messageLevel));
            EXPECT_EQ(first.Lines()[0].level, c.messageLevel);
        }
    }
}

TEST(qxLog, OutputsWithDifferentLevelsSeeDifferentMessages)
{
    qxLog hub;
    auto* quiet = new qxCaptureOutput();
    auto* verbose = new qxCaptureOutput();
    hub.AddOutput(quiet);
    hub.AddOutput(verbose);
    verbose->SetLevel(3);
    EXPECT_EQ(hub.GetLevel(), 3);
    const std::array<qxFormatArg, 1> args{MakeFormatArg(u"wide")};
    hub.PrintV(2, "%s text", args);
    hub.Write(0, u"always");
    EXPECT_EQ(quiet->lines.size(), 1u);
    ASSERT_EQ(verbose->lines.size(), 2u);
    EXPECT_EQ(verbose->lines[0].text, "wide text");
    EXPECT_EQ(verbose->lines[1].text, "always");
}

TEST(qxLog, SetLevelPropagatesAndLaterOutputsTakeTheHubLevel)
{
    qxLog hub;
    auto* a = new qxCaptureOutput();
    auto* b = new qxCaptureOutput();
    hub.AddOutput(a);
    hub.AddOutput(b);
    a->SetLevel(3);
    // The outputs' SetLevel re-enters the hub's lock on the same thread: this must not deadlock.
    hub.SetLevel(1);
    EXPECT_EQ(a->GetLevel(), 1);
    EXPECT_EQ(b->GetLevel(), 1);
    EXPECT_EQ(hub.GetLevel(), 1);

    auto* late = new qxCaptureOutput();
    hub.AddOutput(late);
    EXPECT_EQ(late->GetLevel(), 1);
    EXPECT_EQ(late->GetHub(), &hub);

    // Removing hands the output back; the hub's level is recomputed only when asked.
    hub.RemoveOutput(late);
    EXPECT_EQ(late->GetHub(), nullptr);
    hub.Write(0, u"after removal");
    EXPECT_TRUE(late->lines.empty());
    delete late;

    b->SetLevel(0);
    a->SetLevel(0);
    EXPECT_EQ(hub.GetLevel(), 0);
}

TEST(qxLog, OutputDeletedWhileAttachedLeavesTheHub)
{
    qxLog hub;
    auto* kept = new qxCaptureOutput();
    auto* gone = new qxCaptureOutput();
    hub.AddOutput(kept);
    hub.AddOutput(gone);
    delete gone;
    hub.Write(0, u"still safe");
    EXPECT_EQ(kept->lines.size(), 1u);
    EXPECT_EQ(kept->GetName(), qxString(u"qxEngine default console"));
}

// An output that prints while it is being written to re-enters the lock; the nested message still arrives.
class EchoOutput : public qxLogOutput
{
  public:
    explicit EchoOutput(qxLog& hub) : m_hub(hub) {}
    void Write(int32_t level, const qxString& text) override
    {
        texts.push_back(ToUtf8(text));
        if (level == 0)
            m_hub.Write(1, u"echo");
    }
    std::vector<std::string> texts;

  private:
    qxLog& m_hub;
};

TEST(qxLog, OutputsMayPrintWhileWriting)
{
    qxLog hub;
    auto* echo = new EchoOutput(hub);
    hub.AddOutput(echo);
    echo->SetLevel(1);
    hub.Write(0, u"first");
    EXPECT_EQ(echo->texts, (std::vector<std::string>{"first", "echo"}));
}

// What is printed before the first output exists (the start-up reads the pack and the language file before the
// console and Console.RTF are made) reaches every output added, each by its own level, until forgotten.
TEST(qxLog, EarlyLinesReachEachOutputAsItIsAdded)
{
    qxLog hub;
    hub.SetLevel(1);
    hub.Write(0, u"pack damaged");
    hub.Write(1, u"a warning");
    hub.Write(3, u"a detail");
    EXPECT_EQ(hub.GetEarlyLineCount(), 3);
    auto* console = new qxCaptureOutput();
    auto* file = new qxCaptureOutput();
    hub.AddOutput(console);
    hub.Write(0, u"between");
    hub.AddOutput(file);
    hub.Write(0, u"live");
    hub.ForgetEarlyLines();
    auto* late = new qxCaptureOutput();
    hub.AddOutput(late);
    hub.Write(0, u"last");

    const auto texts = [](const qxCaptureOutput* output) {
        std::vector<std::string> all;
        for (const qxCaptureOutput::Line& line : output->lines)
            all.push_back(line.text);
        return all;
    };
    EXPECT_EQ(texts(console), (std::vector<std::string>{"pack damaged", "a warning", "between", "live", "last"}));
    EXPECT_EQ(texts(file), (std::vector<std::string>{"pack damaged", "a warning", "live", "last"}));
    EXPECT_EQ(texts(late), (std::vector<std::string>{"last"}));
    EXPECT_EQ(hub.GetEarlyLineCount(), 0);
}

// A process that never adds an output (a fuzz target, a tool) keeps a bounded number of lines; the output
// added at last learns how many more there were.
TEST(qxLog, EarlyLinesAreBounded)
{
    qxLog hub;
    for (int32_t i = 0; i < qxLog::kEarlyLineLimit + 5; ++i)
        hub.Write(0, FormatString("line %d", i));
    EXPECT_EQ(hub.GetEarlyLineCount(), qxLog::kEarlyLineLimit);
    auto* output = new qxCaptureOutput();
    hub.AddOutput(output);
    ASSERT_EQ(output->lines.size(), static_cast<size_t>(qxLog::kEarlyLineLimit) + 1);
    EXPECT_EQ(output->lines[0].text, "line 0");
    EXPECT_NE(output->lines.back().text.find("5 more lines"), std::string::npos) << output->lines.back().text;
    // Once an output has existed nothing more is kept, even with none attached.
    hub.RemoveOutput(output);
    delete output;
    hub.Write(0, u"after");
    EXPECT_EQ(hub.GetEarlyLineCount(), qxLog::kEarlyLineLimit);
}

TEST(qxLog, MessagesFromSeveralThreadsArriveWhole)
{
    qxLogCapture capture(0);
    constexpr int32_t kThreads = 4;
    constexpr int32_t kMessages = 200;
    auto printer = [](qxThreadHandle*, void* param) -> int32_t {
        const int32_t id = *static_cast<const int32_t*>(param);
        for (int32_t i = 0; i < kMessages; ++i)
            LogPrint("thread %d message %d", id, i);
        return 0;
    };
    int32_t ids[kThreads] = {0, 1, 2, 3};
    std::vector<std::unique_ptr<qxThread>> threads;
    for (int32_t& id : ids)
        threads.push_back(std::make_unique<qxThread>(printer, &id, 0.5f));
    for (auto& thread : threads)
        EXPECT_EQ(thread->Join(), 0);

    ASSERT_EQ(capture.Lines().size(), static_cast<size_t>(kThreads * kMessages));
    std::vector<int32_t> next(kThreads, 0);
    for (const qxCaptureOutput::Line& line : capture.Lines())
    {
        int id = -1;
        int index = -1;
        ASSERT_EQ(std::sscanf(line.text.c_str(), "thread %d message %d", &id, &index), 2) << line.text;
        ASSERT_TRUE(id >= 0 && id < kThreads);
        EXPECT_EQ(index, next[id]++) << "messages of one thread arrive in order";
    }
}

} // namespace
