// qxDumpFields: one walk over a script object's saved fields that writes them to a qxSerializeSave or reads
// them from a qxSerializeLoad, so that an object's Save and Load cannot drift apart. Writing always writes
// the newest form; reading takes a field only from the data version that introduced it (Has) and otherwise
// leaves the field at its default. A read that stopped (damaged file) leaves every field it did not reach as
// it was.
#pragma once

#include "base/qxColor.h"
#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"

#include <array>
#include <cstdint>
#include <vector>

class qxSerializeLoad;
class qxSerializeSave;

class qxDumpFields
{
  public:
    explicit qxDumpFields(qxSerializeSave& writer) : m_writer(&writer) {}
    explicit qxDumpFields(qxSerializeLoad& reader) : m_reader(&reader) {}

    bool IsReading() const { return m_reader != nullptr; }
    // Writing: always. Reading: whether the file's data version is at least the one given.
    bool Has(int32_t sinceVersion) const;
    // Writing: the newest version. Reading: the file's.
    int32_t GetVersion() const;
    // Null while writing.
    qxSerializeLoad* GetReader() const { return m_reader; }

    void Int(int32_t& value);
    void Float(float& value);
    void Byte(uint8_t& value);
    void Vector3(qxVector3& value);
    void Quaternion(qxQuaternion& value);
    void Color(qxColor& value);
    void String(qxString& value);
    template <size_t N> void Bytes(std::array<uint8_t, N>& value) { Bytes(value.data(), static_cast<int32_t>(N)); }
    // An object reference (a handle in memory).
    void Ref(int32_t& handle);
    // Int32 count, then the references / values.
    void RefList(std::vector<int32_t>& handles);
    void IntList(std::vector<int32_t>& values);
    void StringList(std::vector<qxString>& values);
    // Int32 count, then each element's fields through each(element). minBytes: the least an element takes in
    // the file, against which a read count is checked. A read list grows one element at a time as its bytes
    // are read, never to the count up front: a count only has to fit in the rest of the file, and lists nested
    // in each other's elements would otherwise each take memory for the whole rest of it. A read that stops
    // keeps the elements begun.
    template <typename T, typename Each> void List(std::vector<T>& items, int32_t minBytes, Each&& each)
    {
        const int32_t count = ListCount(static_cast<int32_t>(items.size()), minBytes);
        if (count < 0)
            return;
        if (IsReading())
        {
            items.clear();
            for (int32_t i = 0; i < count && !IsStopped(); ++i)
            {
                items.emplace_back();
                each(items.back());
            }
            return;
        }
        // By index: the elements' walks run other objects' Save, and an index cannot dangle.
        for (size_t i = 0; i < items.size(); ++i)
            each(items[i]);
    }
    // A list that files before sinceVersion hold as one reference, which is kept only when it is not null.
    void RefListSince(std::vector<int32_t>& handles, int32_t sinceVersion);

  private:
    void Bytes(uint8_t* data, int32_t size);
    // Reading, and the read has stopped.
    bool IsStopped() const;
    // Writes the count, or reads and checks one; -1 when the read has stopped.
    int32_t ListCount(int32_t size, int32_t minBytes);

    qxSerializeSave* const m_writer = nullptr;
    qxSerializeLoad* const m_reader = nullptr;
};
