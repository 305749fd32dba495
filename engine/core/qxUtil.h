// Small helpers shared by engine and game code that belong to no class.
#pragma once

// Deletes the held object (through its virtual destructor where it has one) and clears the pointer, so a
// second call or a later check sees null rather than a dangling pointer.
template <typename T> void DeleteAndNull(T*& pointer)
{
    delete pointer;
    pointer = nullptr;
}

#include <type_traits>
#include <vector>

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
