// The script class registry and the saved form of every script class, at every data version.
//
// Each class's saved form is written down here once more, as a schema taken from the format's description,
// independently of the classes' own code: the tests build files of any version from it and check that a class
// reads exactly what the version holds, keeps its defaults for the rest, and writes the newest form back.
#include "script/tests/qxScriptFixture.h"

#include "base/tests/qxLogCapture.h"
#include "script/actions/qxCompareTrigger.h"
#include "script/actions/qxCreateAIDriver.h"
#include "script/actions/qxCreateCamera.h"
#include "script/actions/qxCreateCharacterAI.h"
#include "script/actions/qxDummyTrigger.h"
#include "script/actions/qxGiveItem.h"
#include "script/actions/qxHUDLink.h"
#include "script/actions/qxNearEvent.h"
#include "script/actions/qxPlayerCarTrigger.h"
#include "script/actions/qxStartTrigger.h"
#include "script/actions/qxVolumeTrigger.h"
#include "script/race/qxCheckpoint.h"
#include "script/race/qxFinish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The saved form of each class, in file order. Kinds: i int32, f float, b byte, s string, v vector, q
// quaternion, c colour, r reference, L reference list, I int32 list, S string list, K the start trigger's teams,
// N node rectangle, 8 eight raw bytes, T the qxTrigger part, H the human-driver action's sources. Modifiers:
// @N read from data version N; <N a list read from version N, before it one reference kept when not null; ~1
// missing from version 1 alone; =text the value an older file gets; ^k an older file copies token k; %m the
// test's value is taken modulo m (the class brings loaded values into range).
struct ClassSchema
{
    const char* name;
    int32_t classId;
    const char* schema;
};

const ClassSchema kSchemas[] = {
    {"qxCreateAIDriver", 0x37CE8500, "L<5 i b b b b s b@3 b@3 b@3 f@3 f@3 L b@7 b@7 b@20 s@8 f@11 T"},
    {"qxCreateCamera", 0x51FEB65B, "r i v q f v q f f f f i i i i@35^11 i@35^12 i@35^13 T"},
    {"qxCreateCar", 0x51C1C44F, "s v q v f@3 f@3 b@3 b@3 s@8 f@11 i@26 b@28 f@30 T"},
    {"qxCreateHumanDriver", 0x48EB1727, "H T"},
    {"qxCreatePed", 0x5D914EDD, "s v q i s f f r f@12 T"},
    {"qxCreateSound", 0x1007183A, "r s b v f f b b@21 T"},
    {"qxDestroyAIDriver", 0x2DE3289B, "b T"},
    {"qxDestroyEntity", 0x47399AF0, "T"},
    {"qxResetTrigger", 0x4F095CF9, "T"},
    {"qxEnableTrigger", 0x1F0161F2, "T"},
    {"qxDisableTrigger", 0x684DD86F, "T"},
    {"qxCountTrigger", 0x782472CC, "i i i T"},
    {"qxDummyTrigger", 0x26F077C7, "T"},
    {"qxKeyTrigger", 0x49D2BD21, "i I T"},
    {"qxVolumeTrigger", 0x01DD72AE, "i v f b N L L L L"},
    {"qxRandomTrigger", 0x1314F306, "i T"},
    {"qxDelayTrigger", 0x4FE49889, "T"},
    {"qxTimeTrigger", 0x2BAE27E3, "f T"},
    {"qxCreateTextMessage", 0x35FCEC1D, "s i b T"},
    {"qxEndGame", 0x40B75AC0, "b b T"},
    {"qxDestroySound", 0x751EBECB, "T"},
    {"qxStartTrigger", 0x0F5EBD92,
     "b@20 b@13 i@13 i@13 s@13 s@13 b@18 K@18 i@25 i@25 i@25 i@27 b@31 s@33 i@33 s@33 i@33 s@33 i@33 s@33 i@33 T"},
    {"qxEnterEvent", 0x120E5D9A, "i T"},
    {"qxLeaveEvent", 0x45B0DA0F, "i T"},
    {"qxEntityKilledEvent", 0x2C28C4E2, "i i T"},
    {"qxCutSceneBars", 0x53D4B396, "T"},
    {"qxScreenImage", 0x4FCE61DF, "f f f c s s 8~1 i~1 i~1 b@14 T"},
    {"qxTriggerTarget", 0x75062E7F, "v q@15 r T"},
    {"qxGiveItem", 0x2251FECD, "L i b@17 T"},
    {"qxControlItem", 0x20423441, "L i i r b@17 T"},
    {"qxHUDLink", 0x6C661088, "s c i%5 i%3 L T"},
    {"qxShowModel", 0x40B3004D, "s b L<16 v q T"},
    {"qxScriptLink", 0x3591D505, "s T"},
    {"qxScriptClean", 0x7E1D7F40, "b b T"},
    {"qxTimeScalar", 0x3B83D44A, "f f f f T"},
    {"qxHurtEntity", 0x34E3DA76, "L r i f T"},
    {"qxModifyPed", 0x4B357819, "b i b s b f b f r L b@12 f@12 T"},
    {"qxCreateCharacter", 0x157E0B5B, "s i f f v q b@10 T"},
    {"qxModifyCharacter", 0x182828BC, "T"},
    {"qxCompareTrigger", 0x148631D1, "i L L L@6 T"},
    {"qxTextNote", 0x17EB17E3, "s T"},
    {"qxSpawnTraffic", 0x0619F7BF, "L f f f i i b b T"},
    {"qxSpawnPedestrians", 0x106721C3, "L f f f i i b b T"},
    {"qxPlayMusic", 0x32C812FB, "s f T"},
    {"qxLoadSky", 0x3D73AAF2, "s T"},
    {"qxSpawnBoss", 0x0B701E37, "s v q r L<29 T"},
    {"qxScriptParameter", 0x08CA7659, "s T"},
    {"qxMPCreateCar", 0x6136CD84, "v f f b b s f b L T"},
    {"qxMPScoreMenu", 0x3CEEDAE1, "L T"},
    {"qxMPAction", 0x0810CDD1, "L<19 r i i T"},
    {"qxEntityCache", 0x40DC9CD5, "T"},
    {"qxCheckpoint", 0x2EB7D4E3, "v q s s s b b b f@23 L@23 T"},
    {"qxFinish", 0x02047D2C, "i L L L s@34=Models\\Bonus.QXM i@34 T"},
    {"qxRushCreatePlayer", 0x57F215C9, "s b b@24 i@32 T"},
    {"qxRushEndGame", 0x6649B4EF, "i i i S S T"},
    {"qxRushStart", 0x2D6F5FA3, "L T"},
    // The mission editor's alone: not registered.
    {"qxNearEvent", 0x10466B04, "i T"},
    {"qxPlayerCarTrigger", 0x44FCD9EA, "N L L L L"},
    {"qxCreateCharacterAI", 0x34BD69EC, "T"},
};
constexpr size_t kRegistered = 56;

struct Token
{
    char kind = 0;
    int32_t since = 0;
    int32_t oneBefore = 0; // <N
    bool missingAtOne = false;
    std::string oldText;
    int32_t copyOf = -1;
    int32_t modulo = 0;
};

std::vector<Token> ParseSchema(const std::string& schema)
{
    std::vector<Token> tokens;
    std::istringstream words(schema);
    std::string word;
    while (words >> word)
    {
        Token token;
        token.kind = word[0];
        size_t at = 1;
        while (at < word.size())
        {
            const char modifier = word[at++];
            if (modifier == '=')
            {
                token.oldText = word.substr(at);
                break;
            }
            size_t used = 0;
            const int32_t number = std::stoi(word.substr(at), &used);
            at += used;
            if (modifier == '@')
                token.since = number;
            else if (modifier == '<')
                token.oneBefore = number;
            else if (modifier == '~')
                token.missingAtOne = true;
            else if (modifier == '^')
                token.copyOf = number;
            else if (modifier == '%')
                token.modulo = number;
        }
        tokens.push_back(token);
    }
    return tokens;
}

// One token's bytes, with the references kept symbolic: the object itself (index 0 of the file) or a null
// (which takes the next fresh index where it is written).
struct Atom
{
    enum Kind
    {
        Raw,
        Self,
        Null
    } kind = Raw;
    std::vector<uint8_t> raw;
};
using Value = std::vector<Atom>;

void AppendInt(std::vector<uint8_t>& out, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(bits >> shift));
}

Value RawValue(const std::vector<uint8_t>& bytes)
{
    return {Atom{Atom::Raw, bytes}};
}

// Reads the tokens of the newest form from bytes the project's writer made.
class SchemaReader
{
  public:
    SchemaReader(const std::vector<uint8_t>& bytes, size_t position) : m_bytes(bytes), m_position(position) {}

    Value Read(char kind)
    {
        switch (kind)
        {
        case 'i':
        case 'f':
            return RawValue(Take(4));
        case 'b':
            return RawValue(Take(1));
        case 'v':
            return RawValue(Take(12));
        case 'q':
        case 'c':
        case 'N':
            return RawValue(Take(16));
        case '8':
            return RawValue(Take(8));
        case 's':
            return RawValue(TakeString());
        case 'r':
            return {Ref()};
        case 'L':
        case 'H':
            return List([this](Value& value) { value.push_back(Ref()); });
        case 'I':
            return List([this](Value& value) { value.push_back(Atom{Atom::Raw, Take(4)}); });
        case 'S':
            return List([this](Value& value) { value.push_back(Atom{Atom::Raw, TakeString()}); });
        case 'K':
            return List([this](Value& value) {
                value.push_back(Atom{Atom::Raw, Take(8)});
                const Value cars = Read('S');
                value.insert(value.end(), cars.begin(), cars.end());
            });
        case 'T': {
            Value value = RawValue(Take(16));
            const Value targets = Read('L');
            value.insert(value.end(), targets.begin(), targets.end());
            return value;
        }
        default:
            ADD_FAILURE() << "unknown kind " << kind;
            return {};
        }
    }
    size_t Position() const { return m_position; }

  private:
    std::vector<uint8_t> Take(size_t count)
    {
        if (m_position + count > m_bytes.size())
        {
            ADD_FAILURE() << "the saved form is shorter than the schema";
            return std::vector<uint8_t>(count, 0);
        }
        std::vector<uint8_t> taken(m_bytes.begin() + static_cast<long>(m_position),
                                   m_bytes.begin() + static_cast<long>(m_position + count));
        m_position += count;
        return taken;
    }
    int32_t TakeInt()
    {
        const std::vector<uint8_t> bytes = Take(4);
        int32_t value = 0;
        std::memcpy(&value, bytes.data(), 4);
        return value;
    }
    std::vector<uint8_t> TakeString()
    {
        std::vector<uint8_t> bytes = Take(4);
        int32_t length = 0;
        std::memcpy(&length, bytes.data(), 4);
        const std::vector<uint8_t> text = Take(static_cast<size_t>(length));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return bytes;
    }
    Atom Ref()
    {
        if (TakeInt() == 0)
            return Atom{Atom::Self, {}};
        EXPECT_EQ(TakeInt(), 0) << "a fresh object's references are null";
        return Atom{Atom::Null, {}};
    }
    template <typename Each> Value List(Each each)
    {
        const int32_t count = TakeInt();
        std::vector<uint8_t> countBytes;
        AppendInt(countBytes, count);
        Value value = RawValue(countBytes);
        for (int32_t i = 0; i < count; ++i)
            each(value);
        return value;
    }

    const std::vector<uint8_t>& m_bytes;
    size_t m_position;
};

std::vector<uint8_t> StringBytes(const std::string& text)
{
    std::vector<uint8_t> bytes;
    AppendInt(bytes, static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// A value for token k that differs from its default (and from the other tokens'), the node rectangles made of
// distinctive non-zero bytes, the strings with a character above 127.
Value Distinct(const Token& token, const Value& fallback, int32_t k, int32_t salt)
{
    const auto addToFloats = [&](std::vector<uint8_t> raw, float add) {
        for (size_t at = 0; at + 4 <= raw.size(); at += 4)
        {
            float value = 0.0f;
            std::memcpy(&value, raw.data() + at, 4);
            value += add;
            std::memcpy(raw.data() + at, &value, 4);
        }
        return raw;
    };
    const std::vector<uint8_t> raw = fallback.empty() ? std::vector<uint8_t>() : fallback[0].raw;
    const auto count = [](int32_t n) {
        std::vector<uint8_t> bytes;
        AppendInt(bytes, n);
        return Atom{Atom::Raw, bytes};
    };
    const auto rect = [&] {
        std::vector<uint8_t> bytes;
        for (int32_t i = 0; i < 16; ++i)
            bytes.push_back(static_cast<uint8_t>(0x11 * (i % 4 + 1) + salt + k));
        return Atom{Atom::Raw, bytes};
    };
    switch (token.kind)
    {
    case 'i': {
        int32_t value = 0;
        std::memcpy(&value, raw.data(), 4);
        value += 1 + k + salt;
        if (token.modulo != 0)
            value %= token.modulo;
        std::vector<uint8_t> bytes;
        AppendInt(bytes, value);
        return RawValue(bytes);
    }
    case 'f':
    case 'v':
        return RawValue(addToFloats(raw, 1.5f + static_cast<float>(k + salt)));
    case 'q':
    case 'c':
        return RawValue(addToFloats(raw, 0.25f * static_cast<float>(k + 1)));
    case 'b':
        return RawValue({static_cast<uint8_t>(raw.at(0) ^ (k % 255 + 1))});
    case 's': {
        std::string text(raw.begin() + 4, raw.end());
        text += "x\xE9";
        text += static_cast<char>('a' + (k + salt) % 26);
        return RawValue(StringBytes(text));
    }
    case '8':
        return RawValue({1, 2, 3, 4, 5, 6, 7, static_cast<uint8_t>(8 + k)});
    case 'N':
        return {rect()};
    case 'r':
        return {Atom{Atom::Self, {}}};
    case 'L':
    case 'H': {
        // Lengths differ from one list to the next, so that lists written in each other's place show.
        const int32_t length = 1 + k % 3;
        Value list = {count(length)};
        for (int32_t i = 0; i < length; ++i)
            list.push_back(Atom{i % 2 == 0 ? Atom::Self : Atom::Null, {}});
        return list;
    }
    case 'I': {
        std::vector<uint8_t> bytes;
        AppendInt(bytes, 2);
        AppendInt(bytes, 7 + k);
        AppendInt(bytes, 8 + k);
        return RawValue(bytes);
    }
    case 'S': {
        std::vector<uint8_t> bytes;
        AppendInt(bytes, 2);
        for (const std::string& text : {std::string("a\xE9"), std::string("car") + std::to_string(k)})
        {
            const std::vector<uint8_t> string = StringBytes(text);
            bytes.insert(bytes.end(), string.begin(), string.end());
        }
        return RawValue(bytes);
    }
    case 'K': {
        std::vector<uint8_t> bytes;
        AppendInt(bytes, 2);
        for (const int32_t team : {1, 3})
        {
            AppendInt(bytes, team);
            AppendInt(bytes, 100 + team);
            AppendInt(bytes, team == 1 ? 1 : 0);
            if (team == 1)
            {
                const std::vector<uint8_t> car = StringBytes("T32");
                bytes.insert(bytes.end(), car.begin(), car.end());
            }
        }
        return RawValue(bytes);
    }
    case 'T':
        return {rect(), count(2), Atom{Atom::Self, {}}, Atom{Atom::Null, {}}};
    default:
        return {};
    }
}

class SchemaWriter
{
  public:
    explicit SchemaWriter(qxDumpBytes& out) : m_out(out) {}

    void Write(const Value& value)
    {
        for (const Atom& atom : value)
        {
            if (atom.kind == Atom::Raw)
                m_out.bytes.insert(m_out.bytes.end(), atom.raw.begin(), atom.raw.end());
            else if (atom.kind == Atom::Self)
                m_out.Ref(0);
            else
                m_out.Null();
        }
    }

  private:
    qxDumpBytes& m_out;
};

bool Present(const Token& token, int32_t version)
{
    const int32_t read = version > 35 ? 35 : version;
    if (token.missingAtOne)
        return version != 1;
    if (token.oneBefore != 0)
        return read >= token.oneBefore;
    if (token.kind == 'H')
        return read >= 9;
    return read >= token.since;
}

class qxScriptClassTest : public qxScriptTest
{
  protected:
    qxScriptClassTest()
    {
        m_editorFactories.push_back(std::make_unique<qxScriptClassFactoryOf<qxNearEvent>>());
        m_editorFactories.push_back(std::make_unique<qxScriptClassFactoryOf<qxPlayerCarTrigger>>());
        m_editorFactories.push_back(std::make_unique<qxScriptClassFactoryOf<qxCreateCharacterAI>>());
    }

    // Reads with the game's factories and the editor's three of its own.
    std::vector<int32_t> LoadAny(const std::vector<uint8_t>& bytes)
    {
        qxMemoryStream stream(kScriptName, bytes);
        qxSerializeLoad reader(&scene, &services);
        for (const auto& factory : m_editorFactories)
            reader.RegisterFactory(factory.get());
        services.registry.PrimeReader(reader);
        std::vector<int32_t> roots;
        reader.ReadDump(stream, roots, true);
        return roots;
    }

    const qxScriptClassFactory& FactoryOf(int32_t classId)
    {
        services.registry.RegisterScriptClasses();
        for (const auto& factory : services.registry.GetFactories())
        {
            if (factory->classId == classId)
                return *factory;
        }
        for (const auto& factory : m_editorFactories)
        {
            if (factory->classId == classId)
                return *factory;
        }
        ADD_FAILURE() << "no factory for " << classId;
        return *m_editorFactories[0];
    }

    // The tokens' values of a freshly made object of the class, as the project's writer saves them.
    std::vector<Value> Defaults(const ClassSchema& schema, const std::vector<Token>& tokens)
    {
        std::unique_ptr<qxMessageReceiver> object = FactoryOf(schema.classId).Create(&services);
        scene.AddObject(object.get());
        const std::vector<uint8_t> bytes = Save({object->GetHandle()});
        scene.RemoveObject(object.get());
        SchemaReader reader(bytes, 19 + 8);
        std::vector<Value> values;
        for (const Token& token : tokens)
            values.push_back(reader.Read(token.kind));
        EXPECT_EQ(reader.Position(), bytes.size()) << "the saved form is longer than the schema";
        return values;
    }

    // A file of the version holding the class's object (then a dummy root that fires it), and in m_expected
    // what the project's writer must make of it.
    std::vector<uint8_t> WriteVersion(const ClassSchema& schema, const std::vector<Token>& tokens,
                                      const std::vector<Value>& defaults, const std::vector<Value>& distinct,
                                      int32_t version, bool nullSingles)
    {
        qxDumpBytes file(version, 2);
        SchemaWriter fileWriter(file);
        file.Object(schema.classId);
        qxDumpBytes expected(35, 1);
        SchemaWriter expectedWriter(expected);
        expected.Object(schema.classId);
        std::vector<Value> read(tokens.size());
        for (size_t k = 0; k < tokens.size(); ++k)
        {
            const Token& token = tokens[k];
            if (Present(token, version))
            {
                fileWriter.Write(distinct[k]);
                read[k] = distinct[k];
            }
            else if (token.oneBefore != 0 || token.kind == 'H')
            {
                // One reference, kept when it names something; the human-driver action's one or two (from
                // version 2) are kept even when null.
                const Atom single{nullSingles ? Atom::Null : Atom::Self, {}};
                const bool two = token.kind == 'H' && version != 1;
                fileWriter.Write({single});
                if (two)
                    fileWriter.Write({Atom{Atom::Null, {}}});
                Value list = {single};
                if (two)
                    list.push_back(Atom{Atom::Null, {}});
                if (token.kind != 'H' && nullSingles)
                    list.clear();
                std::vector<uint8_t> count;
                AppendInt(count, static_cast<int32_t>(list.size()));
                list.insert(list.begin(), Atom{Atom::Raw, count});
                read[k] = list;
            }
            else if (!token.oldText.empty())
            {
                read[k] = RawValue(StringBytes(token.oldText));
            }
            else if (token.copyOf >= 0)
            {
                read[k] = read[static_cast<size_t>(token.copyOf)];
            }
            else
            {
                read[k] = defaults[k];
            }
            expectedWriter.Write(read[k]);
        }
        file.Object(qxDummyTrigger::kTypeId);
        file.Base(1, version).Ref(0);
        m_expected = expected.bytes;
        return file.bytes;
    }

    std::vector<std::unique_ptr<qxScriptClassFactory>> m_editorFactories;
    std::vector<uint8_t> m_expected;
};

TEST_F(qxScriptClassTest, TheRegistryHoldsTheGameClassesInOrderUnderTheirNameIds)
{
    services.registry.RegisterScriptClasses();
    services.registry.RegisterScriptClasses();
    const auto& factories = services.registry.GetFactories();
    ASSERT_EQ(factories.size(), kRegistered);
    for (size_t i = 0; i < std::size(kSchemas); ++i)
    {
        const ClassSchema& schema = kSchemas[i];
        SCOPED_TRACE(schema.name);
        EXPECT_EQ(HashName(schema.name), schema.classId);
        if (i < kRegistered)
            EXPECT_EQ(factories[i]->classId, schema.classId);
        else
            EXPECT_EQ(std::count_if(factories.begin(), factories.end(),
                                    [&](const auto& factory) { return factory->classId == schema.classId; }),
                      0);
        const std::unique_ptr<qxMessageReceiver> object = FactoryOf(schema.classId).Create(&services);
        qxString name;
        object->GetClassName(name);
        EXPECT_EQ(ToUtf8(name), schema.name);
        EXPECT_EQ(object->GetTypeId(), schema.classId);
    }
    const std::pair<int32_t, int32_t> messages[] = {
        {qxSerializeLoad::kMessageId, 0x11AA5142},    {qxSerializeSave::kMessageId, 0x2A9F6D74},
        {qxGetTriggerTarget::kMessageId, 0x0F608395}, {qxTriggerReset::kMessageId, 0x43D8E328},
        {qxTriggerDelay::kMessageId, 0x1049ED1A},     {qxTriggerAlternateMessage::kMessageId, 0x251395D5},
        {qxTriggerMessage::kMessageId, 0x5BB70A4C},
    };
    for (const auto& [id, expected] : messages)
        EXPECT_EQ(id, expected);
}

// Every class, read from a file of every data version 0 to 36: it takes exactly what the version holds (a
// second root after it still reads), keeps its defaults for the rest, and writes the newest form. The old
// single references are tried naming something and null.
TEST_F(qxScriptClassTest, EveryClassReadsEveryVersionAndWritesTheNewest)
{
    qxLogCapture log;
    for (const ClassSchema& schema : kSchemas)
    {
        SCOPED_TRACE(schema.name);
        const std::vector<Token> tokens = ParseSchema(schema.schema);
        const std::vector<Value> defaults = Defaults(schema, tokens);
        std::vector<Value> distinct;
        for (size_t k = 0; k < tokens.size(); ++k)
            distinct.push_back(Distinct(tokens[k], defaults[k], static_cast<int32_t>(k), 0));

        for (int32_t version = 0; version <= 36; ++version)
        {
            for (const bool nullSingles : {false, true})
            {
                SCOPED_TRACE(testing::Message() << "version " << version << (nullSingles ? " null" : ""));
                const std::vector<uint8_t> file =
                    WriteVersion(schema, tokens, defaults, distinct, version, nullSingles);
                const std::vector<int32_t> roots = LoadAny(file);
                const auto* after = roots.size() == 2 ? Get<qxDummyTrigger>(roots[1]) : nullptr;
                if (after == nullptr)
                {
                    ADD_FAILURE() << "the class read more or less than the version holds";
                    DestroyScript(scene);
                    continue;
                }
                EXPECT_EQ(after->targets, std::vector<int32_t>{roots[0]});
                EXPECT_EQ(after->nodeRect.left, version);
                EXPECT_EQ(Save({roots[0]}), m_expected);
                DestroyScript(scene);
            }
        }
    }
    EXPECT_EQ(log.Count("damaged"), 0);
    EXPECT_EQ(log.Count("Unknown ClassID"), 0);
}

// One script holding every game class, each with values of its own and its own node rectangle: read and
// written again, it comes back byte for byte.
TEST_F(qxScriptClassTest, AScriptOfEveryClassComesBackByteForByte)
{
    qxDumpBytes file;
    SchemaWriter writer(file);
    file.Object(qxDummyTrigger::kTypeId);
    file.Base(static_cast<int32_t>(kRegistered), 0x5A5A5A5A);
    for (size_t c = 0; c < kRegistered; ++c)
    {
        const ClassSchema& schema = kSchemas[c];
        const std::vector<Token> tokens = ParseSchema(schema.schema);
        const std::vector<Value> defaults = Defaults(schema, tokens);
        file.Object(schema.classId);
        for (size_t k = 0; k < tokens.size(); ++k)
            writer.Write(Distinct(tokens[k], defaults[k], static_cast<int32_t>(k), static_cast<int32_t>(c)));
    }
    qxLogCapture log;
    const std::vector<int32_t> roots = Load(file.bytes);
    EXPECT_EQ(log.Lines().size(), 0u);
    EXPECT_EQ(scene.GetObjectCount(), static_cast<int32_t>(kRegistered + 1));
    EXPECT_EQ(Save(roots), file.bytes);
}

TEST_F(qxScriptClassTest, FieldsOlderFilesLackTakeTheirDocumentedDefaults)
{
    // A start trigger of version 12 holds none of its own settings.
    {
        qxDumpBytes file(12);
        file.Object(qxStartTrigger::kTypeId);
        file.Base(0);
        const auto* start = Get<qxStartTrigger>(Load(file.bytes).at(0));
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->aiMode, 2);
        EXPECT_EQ(start->playOnce, 1);
        EXPECT_EQ(start->allowStart, 0);
    }
    // A finish of version 33 shows the old bonus model.
    {
        qxDumpBytes file(33);
        file.Object(qxFinish::kTypeId);
        file.Int(3).Int(0).Int(0).Int(0).Base(0);
        const auto* finish = Get<qxFinish>(Load(file.bytes).at(0));
        ASSERT_NE(finish, nullptr);
        EXPECT_EQ(finish->bonusModel, qxString(u"Models\\Bonus.QXM"));
        EXPECT_EQ(finish->lapCount, 3);
    }
    // A race of no laps could never end: it is read as one lap.
    {
        qxDumpBytes file(33);
        file.Object(qxFinish::kTypeId);
        file.Int(-2).Int(0).Int(0).Int(0).Base(0);
        const auto* finish = Get<qxFinish>(Load(file.bytes).at(0));
        ASSERT_NE(finish, nullptr);
        EXPECT_EQ(finish->lapCount, 1);
    }
    // A gate of version 22 gives 20 seconds and has no alternates.
    {
        qxDumpBytes file(22);
        file.Object(qxCheckpoint::kTypeId);
        file.Float(1).Float(2).Float(3).Float(0).Float(0).Float(0).Float(1).Str("m").Str("s").Str("h");
        file.Byte(0).Byte(0).Byte(0).Base(0);
        const auto* checkpoint = Get<qxCheckpoint>(Load(file.bytes).at(0));
        ASSERT_NE(checkpoint, nullptr);
        EXPECT_EQ(checkpoint->time, 20.0f);
        EXPECT_TRUE(checkpoint->alternateTargets.empty());
    }
    // A camera of version 34 copies its smooth-start flags to the end.
    {
        qxDumpBytes file(34);
        file.Object(qxCreateCamera::kTypeId);
        file.Null();
        file.Int(13);
        for (int i = 0; i < 2; ++i)
            file.Float(0).Float(0).Float(0).Float(0).Float(0).Float(0).Float(1).Float(1);
        file.Float(5).Float(5).Float(5).Int(1).Int(0).Int(1).Base(0);
        const auto* camera = Get<qxCreateCamera>(Load(file.bytes).at(0));
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->smoothEndPos, 1);
        EXPECT_EQ(camera->smoothEndRot, 0);
        EXPECT_EQ(camera->smoothEndFov, 1);
    }
}

// The AI driver action's file order is not the order of its versions: crush traffic (version 20) sits before
// the driver model (version 8), so a reader that goes by version order loses the model of a version 10 file.
TEST_F(qxScriptClassTest, TheAIDriverActionReadsEachVersionInFileOrder)
{
    {
        // Version 4: one car source, null here, so none; the fields of version 3, none of version 7.
        qxDumpBytes file(4);
        file.Object(qxCreateAIDriver::kTypeId);
        file.Null();
        file.Int(1).Byte(0).Byte(0).Byte(1).Byte(0).Str("");
        file.Byte(0).Byte(0).Byte(0).Float(300).Float(0.5f);
        file.Int(0).Base(0);
        const auto* ai = Get<qxCreateAIDriver>(Load(file.bytes).at(0));
        ASSERT_NE(ai, nullptr);
        EXPECT_TRUE(ai->carTriggers.empty());
        EXPECT_EQ(ai->horn, 1);
        EXPECT_EQ(ai->maxVelocity, 300.0f);
        EXPECT_EQ(ai->allowWeaponControl, 1);
    }
    {
        // Version 6: the two permissions of version 7 keep 1, crush traffic keeps 0.
        qxDumpBytes file(6);
        file.Object(qxCreateAIDriver::kTypeId);
        file.Int(0).Int(1).Byte(0).Byte(0).Byte(0).Byte(0).Str("");
        file.Byte(1).Byte(1).Byte(1).Float(200).Float(0.5f);
        file.Int(0).Base(0);
        const auto* ai = Get<qxCreateAIDriver>(Load(file.bytes).at(0));
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(ai->maxVelocity, 200.0f);
        EXPECT_EQ(ai->allowWeaponControl, 1);
        EXPECT_EQ(ai->allowBoostControl, 1);
        EXPECT_EQ(ai->crushTraffic, 0);
    }
    {
        // Version 10: the permissions, then straight to the driver model (the priority came with 11).
        qxDumpBytes file(10);
        file.Object(qxCreateAIDriver::kTypeId);
        file.Int(0).Int(1).Byte(0).Byte(0).Byte(0).Byte(0).Str("");
        file.Byte(0).Byte(0).Byte(0).Float(200).Float(0.5f);
        file.Int(0).Byte(0).Byte(1).Str("Pilot").Base(0);
        const auto* ai = Get<qxCreateAIDriver>(Load(file.bytes).at(0));
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(ai->allowWeaponControl, 0);
        EXPECT_EQ(ai->crushTraffic, 0);
        EXPECT_EQ(ai->driverName, qxString(u"Pilot"));
        EXPECT_EQ(ai->priority, 0.5f) << "version 10 has no priority yet";
    }
}

// Byte round trips cannot tell two fields of one type apart when a class swaps them both ways; where the file
// order is not the obvious one, the fields are checked by name.
TEST_F(qxScriptClassTest, FieldsSitWhereTheFormatPutsThem)
{
    const auto refs = [](qxDumpBytes& file, int32_t count) {
        file.Int(count);
        for (int32_t i = 0; i < count; ++i)
            file.Null();
    };
    {
        // The compare trigger: the mode, list B before list A, then the else list.
        qxDumpBytes file;
        file.Object(qxCompareTrigger::kTypeId);
        file.Int(1);
        refs(file, 1);
        refs(file, 2);
        refs(file, 3);
        file.Base(0);
        const auto* compare = Get<qxCompareTrigger>(Load(file.bytes).at(0));
        ASSERT_NE(compare, nullptr);
        EXPECT_EQ(compare->compareMode, 1);
        EXPECT_EQ(compare->listB.size(), 1u);
        EXPECT_EQ(compare->listA.size(), 2u);
        EXPECT_EQ(compare->elseTargets.size(), 3u);
    }
    {
        // The volume: its settings, the node rectangle, then enter, leave, watched and attach-to lists.
        qxDumpBytes file;
        file.Object(qxVolumeTrigger::kTypeId);
        file.Int(2).Float(1).Float(2).Float(3).Float(4).Byte(0).Int(5).Int(6).Int(7).Int(8);
        for (int32_t count = 1; count <= 4; ++count)
            refs(file, count);
        const auto* volume = Get<qxVolumeTrigger>(Load(file.bytes).at(0));
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(volume->volumeType, 2);
        EXPECT_EQ(volume->position.z, 3.0f);
        EXPECT_EQ(volume->radius, 4.0f);
        EXPECT_EQ(volume->autoDestroy, 0);
        EXPECT_EQ(volume->nodeRect.left, 5);
        EXPECT_EQ(volume->nodeRect.bottom, 8);
        EXPECT_EQ(volume->enterTargets.size(), 1u);
        EXPECT_EQ(volume->leaveTargets.size(), 2u);
        EXPECT_EQ(volume->watchedTriggers.size(), 3u);
        EXPECT_EQ(volume->anchorTriggers.size(), 4u);
    }
    {
        // The AI driver action, whose file order interleaves fields of several versions.
        qxDumpBytes file;
        file.Object(qxCreateAIDriver::kTypeId);
        refs(file, 1);
        file.Int(7).Byte(1).Byte(2).Byte(3).Byte(4).Str("node").Byte(5).Byte(6).Byte(7).Float(8).Float(9);
        refs(file, 2);
        file.Byte(10).Byte(11).Byte(12).Str("driver").Float(13).Base(0);
        const auto* ai = Get<qxCreateAIDriver>(Load(file.bytes).at(0));
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(ai->carTriggers.size(), 1u);
        EXPECT_EQ(ai->weaponLevel, 7);
        EXPECT_EQ(ai->spawnNearTarget, 1);
        EXPECT_EQ(ai->spawnRockets, 2);
        EXPECT_EQ(ai->horn, 3);
        EXPECT_EQ(ai->followPath, 4);
        EXPECT_EQ(ai->firstPathNode, qxString(u"node"));
        EXPECT_EQ(ai->respawnNearTarget, 5);
        EXPECT_EQ(ai->lights, 6);
        EXPECT_EQ(ai->nonAggressive, 7);
        EXPECT_EQ(ai->maxVelocity, 8.0f);
        EXPECT_EQ(ai->maxAcceleration, 9.0f);
        EXPECT_EQ(ai->route.size(), 2u);
        EXPECT_EQ(ai->allowWeaponControl, 10);
        EXPECT_EQ(ai->allowBoostControl, 11);
        EXPECT_EQ(ai->crushTraffic, 12);
        EXPECT_EQ(ai->driverName, qxString(u"driver"));
        EXPECT_EQ(ai->priority, 13.0f);
    }
    {
        // The checkpoint's three bytes and its version-23 fields.
        qxDumpBytes file;
        file.Object(qxCheckpoint::kTypeId);
        file.Float(1).Float(2).Float(3).Float(0).Float(0).Float(0).Float(1).Str("m").Str("s").Str("h");
        file.Byte(1).Byte(2).Byte(3).Float(4);
        refs(file, 2);
        file.Base(0);
        const auto* checkpoint = Get<qxCheckpoint>(Load(file.bytes).at(0));
        ASSERT_NE(checkpoint, nullptr);
        EXPECT_EQ(checkpoint->modelName, qxString(u"m"));
        EXPECT_EQ(checkpoint->soundName, qxString(u"s"));
        EXPECT_EQ(checkpoint->hudImage, qxString(u"h"));
        EXPECT_EQ(checkpoint->alwaysVisible, 1);
        EXPECT_EQ(checkpoint->hidden, 2);
        EXPECT_EQ(checkpoint->silent, 3);
        EXPECT_EQ(checkpoint->time, 4.0f);
        EXPECT_EQ(checkpoint->alternateTargets.size(), 2u);
    }
    {
        // The start trigger's header, as the mission list reads it.
        qxDumpBytes file;
        file.Object(qxStartTrigger::kTypeId);
        file.Byte(1).Byte(2).Int(3).Int(4).Str("internal").Str("image").Byte(5);
        file.Int(1).Int(2).Int(6).Int(2).Str("A").Str("B");
        file.Int(7).Int(8).Int(9).Int(3).Byte(0);
        for (int32_t slot = 0; slot < 4; ++slot)
            file.Str(std::string(1, static_cast<char>('P' + slot))).Int(10 + slot);
        file.Base(0);
        const auto* start = Get<qxStartTrigger>(Load(file.bytes).at(0));
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->pauseOnStart, 1);
        EXPECT_EQ(start->allowStart, 2);
        EXPECT_EQ(start->nameKey, 3);
        EXPECT_EQ(start->descriptionKey, 4);
        EXPECT_EQ(start->internalName, qxString(u"internal"));
        EXPECT_EQ(start->imageName, qxString(u"image"));
        EXPECT_EQ(start->multiplay, 5);
        ASSERT_EQ(start->teams.size(), 1u);
        EXPECT_EQ(start->teams[0].team, 2);
        EXPECT_EQ(start->teams[0].nameKey, 6);
        EXPECT_EQ(start->teams[0].cars, (std::vector<qxString>{u"A", u"B"}));
        EXPECT_EQ(start->requiredRespect, 7);
        EXPECT_EQ(start->requiredMoney, 8);
        EXPECT_EQ(start->contacts, 9);
        EXPECT_EQ(start->aiMode, 3);
        EXPECT_EQ(start->playOnce, 0);
        EXPECT_EQ(start->forcedCars[2].car, qxString(u"R"));
        EXPECT_EQ(start->forcedCars[3].colour, 13);
    }
}

TEST_F(qxScriptClassTest, LoadedAndSavedKindsAreBroughtIntoRange)
{
    // The HUD link's slot and mode after loading: signed remainders.
    const std::pair<int32_t, int32_t> slots[] = {{7, 2}, {-3, -3}, {4, 4}};
    for (const auto& [stored, loaded] : slots)
    {
        qxDumpBytes file;
        file.Object(qxHUDLink::kTypeId);
        file.Str("").Float(1).Float(1).Float(1).Float(1).Int(stored).Int(stored + 1).Int(0).Base(0);
        const auto* link = Get<qxHUDLink>(Load(file.bytes).at(0));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->hudSlot, loaded);
        EXPECT_EQ(link->linkMode, (stored + 1) % 3);
    }
    // The item action writes its kind as held, then holds the remainder.
    auto& give = Add<qxGiveItem>();
    give.itemKind = 13;
    qxDumpBytes expected;
    expected.Object(qxGiveItem::kTypeId);
    expected.Int(0).Int(13).Byte(0).Base(0);
    EXPECT_EQ(Save({give.GetHandle()}), expected.bytes);
    EXPECT_EQ(give.itemKind, 2);
}

} // namespace
