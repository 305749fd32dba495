// Small helpers shared by engine and game code that belong to no class.
#pragma once

// Deletes the held object (through its virtual destructor where it has one) and clears the pointer, so a
// second call or a later check sees null rather than a dangling pointer.
template <typename T> void DeleteAndNull(T*& pointer)
{
    delete pointer;
    pointer = nullptr;
}
