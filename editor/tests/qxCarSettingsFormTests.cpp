// The car settings window without a window: the texts of its boxes, the rules a record meets before it is kept,
// and switching, saving and closing over a car-type table read from a temporary game folder.
#include "editor/document/qxCarSettingsForm.h"

#include "base/tests/qxTestFolder.h"

#include "base/qxFileSystem.h"
#include "base/qxMemoryWriter.h"
#include "vehicles/qxCarSettings.h"
#include "vehicles/qxCarTypeTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{

// A record the game reads: three forward gears, a short torque curve.
qxCarSettings SampleSettings(float mass)
{
    qxCarSettings s;
    s.displayNameKey = 5001;
    // Five ratios for three forward gears: a negative one, a zero, then the forward ones. The
    // forward count is the list's size less two, so a change here needs forwardGears changed with
    // it.
    s.gearRatios = {-3.5f, 0.0f, 3.2f, 2.1f, 1.4f};
    s.forwardGears = 3;
    s.differentialRatio = 3.7f;
    s.transmissionEfficiency = 0.85f;
    s.torqueCurve = {120.0f, 180.0f, 240.0f, 200.0f};
    s.torqueScale = 1.5f;
    s.rollFriction = 0.02f;
    s.aeroFriction = 0.4f;
    s.rotationalFriction = 0.1f;
    // The one value the caller chooses, so two sample records can be told apart by their mass.
    s.mass = mass;
    s.trafficWeight = 3;
    s.parkedWeight = 1;
    s.brakePower = 900.0f;
    s.suspensionERP = 0.3f;
    s.suspensionCFM = 0.001f;
    s.steeringAngle = 0.6f;
    s.accel1PitchRPM = 3000.0f;
    s.accel2PitchRPM = 5000.0f;
    s.accel2MinRPM = 2000.0f;
    s.accel2MaxRPM = 6000.0f;
    s.accel2MinVolume = 0.2f;
    s.accel2MaxVolume = 1.0f;
    s.collisionERP = 0.4f;
    s.collisionCFM = 0.0001f;
    s.time0To100 = 6.5f;
    s.time0To160 = 14.0f;
    s.topSpeed = 210.0f;
    s.weight = 1400.0f;
    s.carClass = 2;
    return s;
}

std::vector<uint8_t> CarFile(const qxCarSettings& settings)
{
    qxMemoryWriter out;
    // These bytes serve twice: as the files laid down for a test and as the content expected on
    // disk afterwards.
    WriteCarTypeFile(out, settings);
    return out.Bytes();
}

std::vector<uint8_t> DiskBytes(const std::filesystem::path& path)
{
    // Binary mode keeps line-break bytes untranslated. A file that cannot be opened gives an empty
    // vector, which then fails the comparison with a real record's bytes.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int32_t FieldIndex(int32_t control)
{
    const auto fields = CarSettingsFields();
    for (size_t i = 0; i < fields.size(); ++i)
    {
        if (fields[i].control == control)
            return static_cast<int32_t>(i);
    }
    // This marks the test as failed without ending it, so the function still has to return some
    // index.
    ADD_FAILURE() << "no field " << control;
    return 0;
}

// Control numbers, not positions: FieldIndex turns one into the index used by the list of texts
// and by refusal.field.
constexpr int32_t kNameBox = 1097;
constexpr int32_t kGearsBox = 1122;
constexpr int32_t kTorqueBox = 1102;
constexpr int32_t kMassBox = 1126;
constexpr int32_t kTrafficBox = 1127;
constexpr int32_t kSteeringBox = 1132;

} // namespace

TEST(qxCarSettingsForm, ListsAreOneValueALineAndReadTheSameFromEitherKindOfLineBreak)
{
    // The second argument is the number of decimals. With 3, -3.5 becomes "-3.500"; with 0 the
    // value is rounded, so 123.6 becomes "124" and 99.4 becomes "99". No line break follows the
    // last value.
    EXPECT_EQ(ToUtf8(FormatCarList({-3.5f, 0.0f, 3.2f}, 3)), "-3.500\n0.000\n3.200");
    EXPECT_EQ(ToUtf8(FormatCarList({123.6f, 99.4f}, 0)), "124\n99");
    EXPECT_EQ(ToUtf8(FormatCarList({}, 3)), "");

    // Blank lines and spaces around a number are skipped and exponents are read, so "1e1" is 10. A
    // line with two numbers, a word or a decimal comma refuses the whole text.
    const struct
    {
        const char16_t* text;
        bool read;
        std::vector<float> values;
    } cases[] = {
        {u"1.5\r\n2\r\n", true, {1.5f, 2.0f}}, // a final break adds no value
        {u"1.5\n2\n", true, {1.5f, 2.0f}},
        {u"1.5\r\n\r\n  \n2", true, {1.5f, 2.0f}},
        {u" -3.5 \n0\n1e1", true, {-3.5f, 0.0f, 10.0f}},
        {u"", true, {}},
        {u"1.5\nfast\n2", false, {9.0f}},
        {u"1.5 2", false, {9.0f}},
        {u"1,5", false, {9.0f}},
    };
    for (const auto& c : cases)
    {
        // The 9 is there to be replaced or kept. A successful read must replace it, even with an
        // empty list; a failed one must leave it, although "1.5\nfast\n2" starts with a good line.
        std::vector<float> values{9.0f};
        EXPECT_EQ(ParseCarList(c.text, values), c.read) << ToUtf8(c.text);
        EXPECT_EQ(values, c.values) << ToUtf8(c.text);
    }
}

TEST(qxCarSettingsForm, TheBoxesShowEveryFieldAndReadBackTheSameRecord)
{
    ASSERT_EQ(CarSettingsFields().size(), 29u);
    const qxCarSettings original = SampleSettings(1200.0f);
    const std::vector<qxString> texts = ShowCarSettings(original);
    // Texts and fields are matched by index, so the sizes must agree before any box is looked up.
    ASSERT_EQ(texts.size(), 29u);
    EXPECT_EQ(ToUtf8(texts[static_cast<size_t>(FieldIndex(kNameBox))]), "5001");
    EXPECT_EQ(ToUtf8(texts[static_cast<size_t>(FieldIndex(kGearsBox))]), "-3.500\n0.000\n3.200\n2.100\n1.400");
    EXPECT_EQ(ToUtf8(texts[static_cast<size_t>(FieldIndex(kTorqueBox))]), "120\n180\n240\n200");
    EXPECT_EQ(ToUtf8(texts[static_cast<size_t>(FieldIndex(kSteeringBox))]), "0.6");
    // A single float is shown in its short form: 0.6 gets no trailing zeros, and a million turns
    // to an exponent.
    EXPECT_EQ(ToUtf8(ShowCarSettings(SampleSettings(1.0e6f))[static_cast<size_t>(FieldIndex(kMassBox))]), "1e+06");

    // Starts as a default record, so the sample's values can only reach it through the texts.
    qxCarSettings taken;
    qxCarSettingsRefusal refusal;
    ASSERT_TRUE(TakeCarSettings(texts, taken, refusal)) << ToUtf8(refusal.message);
    // Exact equality works because the sample's values survive the formats of their boxes: no
    // ratio needs more than three decimals, and the torque values are whole numbers.
    EXPECT_EQ(taken, original);

    // Every single-value box lands in its own field (a table mix-up would move a value elsewhere).
    const auto fields = CarSettingsFields();
    for (size_t i = 0; i < fields.size(); ++i)
    {
        // Only single-value boxes can take the 7 typed below; as a list of ratios it would be
        // refused for having fewer than three.
        if (fields[i].kind != qxCarFieldKind::Int && fields[i].kind != qxCarFieldKind::Float)
            continue;
        std::vector<qxString> changed = texts;
        changed[i] = u"7";
        qxCarSettings edited = original;
        ASSERT_TRUE(TakeCarSettings(changed, edited, refusal)) << i;
        qxCarSettings expected = original;
        // A single-value field carries a pointer to its record member, and a null intValue means
        // that floatValue is the one to use.
        if (fields[i].intValue != nullptr)
            expected.*fields[i].intValue = 7;
        else
            expected.*fields[i].floatValue = 7.0f;
        EXPECT_EQ(edited, expected) << ToUtf8(fields[i].label);
    }

    // The gear count follows the ratios: two more forward gears.
    std::vector<qxString> gears = texts;
    // The final break adds no ratio, so seven are read; less the first two, five forward gears
    // remain.
    gears[static_cast<size_t>(FieldIndex(kGearsBox))] = u"-3.5\r\n0\r\n3.2\r\n2.1\r\n1.4\r\n1.1\r\n0.9\r\n";
    ASSERT_TRUE(TakeCarSettings(gears, taken, refusal));
    EXPECT_EQ(taken.forwardGears, 5);
    EXPECT_EQ(taken.gearRatios.size(), 7u);
}

TEST(qxCarSettingsForm, ARefusedBoxKeepsTheWholeRecordAsItWasAndSaysWhichBox)
{
    const qxCarSettings original = SampleSettings(1200.0f);
    // "99999999999" is all digits but too large for an int32, so it is refused like "12a". A ratio
    // of 0 is accepted in second place but not later, which is why "-3\n0\n2.5\n0" fails. "\n\n"
    // reads as an empty list and breaks the minimum of one torque value.
    const struct
    {
        int32_t control;
        const char16_t* text;
        int32_t refusedControl; // 0: a rule across fields
        const char* message;
    } cases[] = {
        {kNameBox, u"12a", kNameBox, "Please enter an integer."},
        {kNameBox, u"99999999999", kNameBox, "Please enter an integer."},
        {kSteeringBox, u"", kSteeringBox, "Please enter a number."},
        {kSteeringBox, u"0.5x", kSteeringBox, "Please enter a number."},
        {kGearsBox, u"", kGearsBox, "three ratios or more"},
        {kGearsBox, u"1.5\r\n2\r\n", kGearsBox, "three ratios or more"},
        {kGearsBox, u"-3\n0\n2.5\n0", kGearsBox, "may not be 0"},
        {kGearsBox, u"-3\n0\nfast", kGearsBox, "one number a line"},
        {kTorqueBox, u"\n\n", kTorqueBox, "at least one value"},
        {kMassBox, u"0", 0, "could not use these settings"},
        {kTrafficBox, u"5000", 0, "could not use these settings"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(ToUtf8(c.text));
        std::vector<qxString> texts = ShowCarSettings(original);
        // An earlier box edited too: it must not be kept on its own either.
        texts[static_cast<size_t>(FieldIndex(kNameBox))] = c.control == kNameBox ? qxString(c.text) : u"42";
        // For a case on the name box this writes the same bad text again; in the other cases the
        // name box holds a valid 42 beside the refused one.
        texts[static_cast<size_t>(FieldIndex(c.control))] = c.text;
        qxCarSettings settings = original;
        qxCarSettingsRefusal refusal;
        EXPECT_FALSE(TakeCarSettings(texts, settings, refusal));
        EXPECT_EQ(settings, original);
        // The refusal names a box by index. It is -1 when each box could be read but the record
        // was refused as a whole, as with a mass of 0 or a traffic weight of 5000.
        EXPECT_EQ(refusal.field, c.refusedControl == 0 ? -1 : FieldIndex(c.refusedControl));
        EXPECT_NE(ToUtf8(refusal.message).find(c.message), std::string::npos) << ToUtf8(refusal.message);
    }
}

// GoogleTest builds a new fixture for each test, so every test has its own folder and table. Alpha
// at index 0 and Bravo at index 1 differ only in mass.
class qxCarSettingsSessionTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder.Write("Vehicles/Alpha.QXC", CarFile(SampleSettings(1000.0f)));
        folder.Write("Vehicles/Bravo.QXC", CarFile(SampleSettings(2000.0f)));
        // Has to come before LoadCarTypes, which reads the car files from the mounted folder.
        MountGameFolder();
        table.LoadCarTypes(true);
    }

    qxTestFolder folder;
    // Still empty when the fixture is built; SetUp fills it once the files exist.
    qxCarTypeTable table{qxCarTypeServices{}};
    qxCarSettingsRefusal refusal;
};

TEST_F(qxCarSettingsSessionTest, SwitchingCarsKeepsTheEditsAndARefusedSwitchStaysOnTheCar)
{
    qxCarSettingsSession session(table);
    ASSERT_EQ(session.GetNames().size(), 2u);
    EXPECT_EQ(ToUtf8(session.GetNames()[0]), "Alpha");
    EXPECT_EQ(session.GetIndex(), 0);

    std::vector<qxString> alpha = session.Show();
    alpha[static_cast<size_t>(FieldIndex(kSteeringBox))] = u"0.25";
    // The texts belong to the car being left, not to the one chosen: they are stored in Alpha's
    // record first, and only then does the index move to 1.
    ASSERT_TRUE(session.Select(1, alpha, refusal));
    EXPECT_EQ(session.GetIndex(), 1);
    EXPECT_EQ(session.Show(), ShowCarSettings(SampleSettings(2000.0f)));
    ASSERT_TRUE(session.Select(0, session.Show(), refusal));
    EXPECT_EQ(ToUtf8(session.Show()[static_cast<size_t>(FieldIndex(kSteeringBox))]), "0.25");
    // The edit is in the table's own record, not just in the session. 0.25 has an exact binary
    // form, so comparing with == is reliable.
    EXPECT_EQ(table.GetType(0)->settings.steeringAngle, 0.25f);
    // Nothing is written by switching.
    EXPECT_EQ(DiskBytes(folder.Path() / "Vehicles/Alpha.QXC"), CarFile(SampleSettings(1000.0f)));

    // Refused boxes: the switch does not happen and the record keeps what it had.
    std::vector<qxString> bad = session.Show();
    bad[static_cast<size_t>(FieldIndex(kGearsBox))] = u"";
    EXPECT_FALSE(session.Select(1, bad, refusal));
    EXPECT_EQ(session.GetIndex(), 0);
    EXPECT_EQ(table.GetType(0)->settings.gearRatios.size(), 5u);
    // An index the table does not have changes nothing.
    EXPECT_FALSE(session.Select(2, session.Show(), refusal));
    // Two cars give the indices 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(session.GetIndex(), 0);
}

TEST_F(qxCarSettingsSessionTest, SaveWritesTheCarsOwnFileWhichTheGameReadsBackFieldForField)
{
    qxCarSettingsSession session(table);
    // Works on Bravo rather than the car the session starts on, so a save that went to index 0 by
    // mistake would show in Alpha's file.
    ASSERT_TRUE(session.Select(1, session.Show(), refusal));
    std::vector<qxString> texts = session.Show();
    texts[static_cast<size_t>(FieldIndex(kTorqueBox))] = u"100\r\n150.4\r\n123.6\r\n";
    texts[static_cast<size_t>(FieldIndex(kMassBox))] = u"1750.5";
    ASSERT_TRUE(session.Save(texts, refusal)) << ToUtf8(refusal.message);
    // Only the display is rounded, 150.4 to 150 and 123.6 to 124; the record and the file keep the
    // typed values, as the curve read back below confirms.
    EXPECT_EQ(ToUtf8(session.Show()[static_cast<size_t>(FieldIndex(kTorqueBox))]), "100\n150\n124");
    // Only Bravo's file changed, and it holds exactly the record.
    EXPECT_EQ(DiskBytes(folder.Path() / "Vehicles/Alpha.QXC"), CarFile(SampleSettings(1000.0f)));
    EXPECT_EQ(DiskBytes(folder.Path() / "Vehicles/Bravo.QXC"), CarFile(table.GetType(1)->settings));
    qxCarType reread;
    // A separate object loads the file, so the comparison goes through the disk and not through
    // the table's memory.
    reread.Load(u"Bravo.QXC", true, qxCarTypeServices{});
    EXPECT_EQ(reread.settings, table.GetType(1)->settings);
    EXPECT_EQ(reread.settings.mass, 1750.5f);
    EXPECT_EQ(reread.settings.torqueCurve, (std::vector<float>{100.0f, 150.4f, 123.6f}));

    // A refused save writes nothing; a file that cannot be replaced is reported.
    const std::vector<uint8_t> saved = DiskBytes(folder.Path() / "Vehicles/Bravo.QXC");
    // -1 can be read as a number but not used as a mass, so the save must stop before it touches
    // the file.
    texts[static_cast<size_t>(FieldIndex(kMassBox))] = u"-1";
    EXPECT_FALSE(session.Save(texts, refusal));
    EXPECT_EQ(DiskBytes(folder.Path() / "Vehicles/Bravo.QXC"), saved);
    // The directory takes the name the save needs for its temporary file, so writing fails
    // although a mass of 1800 is valid.
    std::filesystem::create_directory(folder.Path() / "Vehicles/Bravo.QXC.tmp");
    texts[static_cast<size_t>(FieldIndex(kMassBox))] = u"1800";
    EXPECT_FALSE(session.Save(texts, refusal));
    EXPECT_NE(ToUtf8(refusal.message).find("could not be saved"), std::string::npos);
    // After the failed write the last good save must still be there, byte for byte.
    EXPECT_EQ(DiskBytes(folder.Path() / "Vehicles/Bravo.QXC"), saved);
}

TEST(qxCarSettingsSession, WithoutACarTypeNothingIsShownOrWritten)
{
    qxTestFolder folder;
    MountGameFolder();
    // Nothing was written to the folder, so the load below finds no car.
    qxCarTypeTable table{qxCarTypeServices{}};
    table.LoadCarTypes(true);
    qxCarSettingsSession session(table);
    qxCarSettingsRefusal refusal;
    // With no car the index is -1, which must not be used to look up a type in the table.
    EXPECT_EQ(session.GetIndex(), -1);
    EXPECT_TRUE(session.GetNames().empty());
    EXPECT_TRUE(session.Show().empty());
    // Storing succeeds because there is no record to keep, while saving valid texts fails because
    // there is no car whose file could take them.
    EXPECT_TRUE(session.Store({}, refusal));
    EXPECT_FALSE(session.Save(ShowCarSettings(SampleSettings(1000.0f)), refusal));
    // The failed save must not leave a new folder behind either.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Vehicles"));
}
