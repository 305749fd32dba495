// The car-type table: filled once in file-name order, and found by name the same way on every machine.
#include "vehicles/tests/qxCarTestFixture.h"

#include "base/qxHash.h"
#include "vehicles/qxCarTypeTable.h"

namespace
{

TEST(CarTypeName, HashesTheUpperCasedNamesUtf16Units)
{
    EXPECT_EQ(HashCarTypeName(u""), 0);
    const uint8_t units[] = {'A', 0, 'B', 0, 0xE9, 0};
    EXPECT_EQ(HashCarTypeName(u"ab\u00E9"), static_cast<int32_t>(HashBytes(0u, units, sizeof units)));
    EXPECT_EQ(HashCarTypeName(u"Sample"), HashCarTypeName(u"SAMPLE"));
    EXPECT_NE(HashCarTypeName(u"Sample"), HashCarTypeName(u"SampleCop"));
}

class qxCarTypeTableTest : public qxCarTypeTest
{
  protected:
    // Counts its draws and gives the next value of a sequence of its own.
    std::function<int32_t()> Counting()
    {
        return [this] {
            ++draws;
            return 32767 - draws;
        };
    }

    qxCarTypeTable table{services};
    int32_t draws = 0;
};

TEST_F(qxCarTypeTableTest, TypesLoadOnceInNameOrderRefusedOnesIncluded)
{
    const qxCarSettings settings = SampleCarSettings();
    for (const char* name : {"Zed", "Foo", "Bar", "foo"})
        Write(std::string("Vehicles\\") + name + ".QXC", CarTypeBytes(settings));
    Write("Vehicles\\Short.QXC", {'Q', 'X', '2'});
    Write("Vehicles\\NotAType.QXS", CarTypeBytes(settings));
    table.LoadCarTypes(true);
    // Case ignored, so that a machine whose copy of a file differs only in case lists it in the same place;
    // names equal but for case in byte order.
    const char* const order[] = {"Bar", "Foo", "foo", "Short", "Zed"};
    ASSERT_EQ(table.GetCount(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(ToUtf8(table.GetType(i)->name), order[i]);
    EXPECT_EQ(table.GetType(5), nullptr);
    EXPECT_EQ(table.GetType(-1), nullptr);
    EXPECT_EQ(table.GetType(3)->settings, qxCarSettings{}); // "Short", refused

    // Filled once per run: later files are not looked at.
    Write("Vehicles\\Aaa.QXC", CarTypeBytes(settings));
    table.LoadCarTypes(false);
    EXPECT_EQ(table.GetCount(), 5);
}

TEST_F(qxCarTypeTableTest, NamesAreFoundWithoutRegardToCaseAndUnknownOnesAtRandomOnlyWhenAsked)
{
    EXPECT_EQ(table.FindCarType(u"Foo", true, Counting()), -1);
    EXPECT_EQ(draws, 0);

    for (const char* name : {"Foo", "FOO", "Bar"})
        Write(std::string("Vehicles\\") + name + ".QXC", CarTypeBytes(SampleCarSettings()));
    table.LoadCarTypes(true);
    ASSERT_EQ(table.GetCount(), 3);
    // "Foo" and "FOO" share a hash; the first in name order answers for both, on every machine.
    EXPECT_EQ(table.FindCarType(u"foo", false, Counting()), 1);
    EXPECT_EQ(table.FindCarType(u"Foo", true, Counting()), 1);
    EXPECT_EQ(table.FindCarTypeByHash(HashCarTypeName(u"bar"), false), 0);
    EXPECT_EQ(draws, 0);

    EXPECT_EQ(table.FindCarType(u"Baz", false, Counting()), -1);
    EXPECT_EQ(draws, 0);
    // One draw of the generator: 32766 modulo 3.
    EXPECT_EQ(table.FindCarType(u"Baz", true, Counting()), 0);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(table.FindCarType(u"Baz", true, Counting()), 2);
    EXPECT_EQ(draws, 2);
}

} // namespace
