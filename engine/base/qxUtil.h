// Small helpers shared by engine and game code that belong to no class.
#pragma once

// Deletes the held object (through its virtual destructor where it has one) and clears the pointer, so a
// second call or a later check sees null rather than a dangling pointer.
template <typename T> void DeleteAndNull(T*& pointer)
{
    delete pointer;
    pointer = nullptr;
}

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Appends to a record of calls that keeps the newest `limit` or more: once it holds twice the limit, the
// older half goes. The headless devices record what they are asked to do; a run of any length (a session on
// the in-memory video device, a fuzz run) must not keep every call it ever made.
template <typename T> void AppendKeepingNewest(std::vector<T>& records, T record, size_t limit)
{
    if (records.size() >= 2 * limit)
        records.erase(records.begin(), records.end() - static_cast<std::ptrdiff_t>(limit));
    records.push_back(std::move(record));
}

// Removes the first occurrence of item, keeping the order of the rest; false when it was not there.
template <typename T> bool RemoveFromVector(std::vector<T*>& vector, const std::type_identity_t<T>* item)
{
    for (auto it = vector.begin(); it != vector.end(); ++it)
    {
        if (*it == item)
        {
            vector.erase(it);
            return true;
        }
    }
    return false;
}

// Drops one reference of an object that counts its holders itself (its `references`, or the counter named).
// When that was the last, the caller is handed the object, which it frees by letting the owner go once it
// has taken the object out of wherever it was listed; otherwise null.
template <typename T>
std::unique_ptr<T> DropReference(T* object, std::type_identity_t<int32_t T::*> count = &T::references)
{
    if (object == nullptr || --(object->*count) > 0)
        return nullptr;
    return std::unique_ptr<T>(object);
}
