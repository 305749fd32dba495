// qxCreationLimits: the live counts of the costly kinds in the scene, and the refusals past their limits.
#include "script/machinery/qxCreationLimits.h"

#include "base/qxLog.h"
#include "characters/qxCharacter.h"
#include "characters/qxSmartPed.h"
#include "characters/qxTank.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxChopperBoss.h"
#include "vehicles/qxRockBoss.h"

namespace
{

// Keeps a set of live objects for each kind and refuses a creation once the set has reached its
// limit. The scene's notices fill the sets for cars, people and bosses, while NoteShown fills the
// one for models. MayCreate reserves nothing: a new object counts only once it has been noted. The
// refusal counters are separate and outlive Reset; ForgetRefusals clears them.
constexpr const char* kKindNames[qxCreationLimits::kKinds] = {"cars", "people on foot", "bosses", "shown models"};

size_t IndexOf(qxCreationLimits::Kind kind)
{
    // Kind's values index the names, the limits and the counters alike, so a reordering must be
    // made in all of them.
    return static_cast<size_t>(kind);
}

// The kind an object counts as; -1 for none.
int32_t KindOf(const qxMessageReceiver* object)
{
    if (dynamic_cast<const qxCar*>(object) != nullptr)
        return static_cast<int32_t>(qxCreationLimits::Kind::Car);
    if (dynamic_cast<const qxSmartPed*>(object) != nullptr || dynamic_cast<const qxCharacter*>(object) != nullptr)
        return static_cast<int32_t>(qxCreationLimits::Kind::Person);
    if (dynamic_cast<const qxChopperBoss*>(object) != nullptr || dynamic_cast<const qxRockBoss*>(object) != nullptr ||
        dynamic_cast<const qxTank*>(object) != nullptr)
        return static_cast<int32_t>(qxCreationLimits::Kind::Boss);
    return -1;
}

// The 1st, 10th, 100th, ... refusal.
bool IsPowerOfTen(int32_t count)
{
    // Strips trailing zeros: 100 goes to 10 and then 1, which passes, while 20 stops at 2. The
    // test against 1 keeps a count of 0 from looping forever.
    while (count % 10 == 0 && count > 1)
        count /= 10;
    return count == 1;
}

} // namespace

bool qxCreationLimits::MayCreate(Kind kind, const char* maker, Asker asker, qxRepeatCount* repeats)
{
    const size_t index = IndexOf(kind);
    if (GetLiveCount(kind) < GetLimit(kind))
        return true;
    ++m_refused[index];
    // Only ambient refusals advance the ambient counter, so the mission's cannot make it step past
    // a power of ten unsaid. The number logged is the total of both.
    const bool say =
        asker == Asker::Mission ? repeats == nullptr || repeats->Count() : IsPowerOfTen(++m_ambientRefused[index]);
    if (say)
        LogPrint("%s: %d %s live already, as many as the game allows at once; this one is not made (%d refused)%s",
                 maker, GetLimit(kind), kKindNames[index], m_refused[index],
                 repeats != nullptr ? repeats->Tail() : qxString());
    return false;
}

int32_t qxCreationLimits::GetLiveCount(Kind kind) const
{
    return static_cast<int32_t>(m_live[IndexOf(kind)].size());
}

int32_t qxCreationLimits::GetRefusedCount(Kind kind) const
{
    return m_refused[IndexOf(kind)];
}

void qxCreationLimits::ForgetRefusals()
{
    m_refused = {};
    m_ambientRefused = {};
}

void qxCreationLimits::NoteShown(const qxMessageReceiver* shower, bool shown)
{
    auto& live = m_live[IndexOf(Kind::Model)];
    if (shown)
        live.insert(shower);
    else
        live.erase(shower);
}

void qxCreationLimits::ObjectAdded(qxMessageReceiver* object)
{
    const int32_t kind = KindOf(object);
    if (kind >= 0)
        m_live[static_cast<size_t>(kind)].insert(object);
}

void qxCreationLimits::ObjectRemoved(qxMessageReceiver* object)
{
    Forget(object);
}

void qxCreationLimits::ObjectDeleted(qxMessageReceiver* object)
{
    Forget(object);
}

void qxCreationLimits::Reset()
{
    for (auto& live : m_live)
        live.clear();
}

void qxCreationLimits::Forget(const qxMessageReceiver* object)
{
    // Goes by address through every set without examining the object, which also covers showers, a
    // kind KindOf does not return. Erasing an absent address does nothing, so a removal followed
    // by a deletion is harmless.
    for (auto& live : m_live)
        live.erase(object);
}
