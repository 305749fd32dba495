// Tests of qxArray with class elements: every block exact, every element constructed and destroyed once
// (the sanitizers catch leaks and use of freed or unconstructed strings).
#include "base/qxArray.h"
#include "base/qxString.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

std::u16string Joined(const qxArray<qxString>& array)
{
    std::u16string text;
    for (const qxString& s : array)
        text += std::u16string(s.c_str(), static_cast<size_t>(s.Length())) + u",";
    return text;
}

} // namespace

TEST(qxArray, ResizeKeepsThePrefixAndFills)
{
    qxArray<qxString> names;
    EXPECT_EQ(names.data, nullptr);
    names.Resize(2, "a");
    names[1] = "b";
    names.Resize(4, "long enough to live on the heap");
    EXPECT_EQ(names.count, 4);
    EXPECT_EQ(Joined(names), u"a,b,long enough to live on the heap,long enough to live on the heap,");
    names.Resize(1);
    EXPECT_EQ(Joined(names), u"a,");
    names.Resize(3, names[0]); // the fill is an element of the block being replaced
    EXPECT_EQ(Joined(names), u"a,a,a,");
    names.Resize(0);
    EXPECT_EQ(names.data, nullptr);
    EXPECT_EQ(names.count, 0);
    names.Free();
}

TEST(qxArray, AssignReplacesEveryElement)
{
    qxArray<qxString> names;
    names.Resize(3, "old");
    names[2] = "fill";
    names.Assign(2, names[2]);
    EXPECT_EQ(Joined(names), u"fill,fill,");
    names.Assign(0, "x");
    EXPECT_EQ(names.data, nullptr);
    names.Free();
    names.Free(); // freeing an empty array is harmless
}

TEST(qxArray, CopiesAreDeepAndIndependent)
{
    qxArray<qxString> original;
    original.Resize(2, "shared text that is not short");
    qxArray<qxString> copy(original);
    ASSERT_NE(copy.data, original.data);
    copy[0] += "!";
    EXPECT_EQ(Joined(original), u"shared text that is not short,shared text that is not short,");
    EXPECT_EQ(copy[0].Length(), original[0].Length() + 1);

    qxArray<qxString> assigned;
    assigned.Resize(5, "replaced");
    assigned = copy; // frees the five strings it held
    EXPECT_EQ(assigned.count, 2);
    qxArray<qxString> moved(std::move(assigned));
    EXPECT_EQ(assigned.count, 0); // NOLINT: moved-from arrays are empty
    EXPECT_EQ(moved.count, 2);

    qxArray<int> numbers;
    numbers.Assign(3, 7);
    qxArray<int> numbersCopy(numbers);
    numbers[0] = 1;
    EXPECT_EQ(numbersCopy[0], 7);
    const qxArray<int> empty;
    const qxArray<int> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.data, nullptr);

    original.Free();
    copy.Free();
    moved.Free();
    numbers.Free();
    numbersCopy.Free();
}
