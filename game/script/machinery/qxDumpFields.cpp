// qxDumpFields: the shared field walk of Save and Load.
#include "script/machinery/qxDumpFields.h"

#include "script/machinery/qxSerializeLoad.h"
#include "script/machinery/qxSerializeSave.h"

// Sends each field either to the writer or to the reader, whichever the constructor was given; the
// other pointer stays null, and that alone decides the direction. Simple fields go through Walk,
// which pairs a write operation with its matching read. Lists go through ListCount first and then
// hand each element back to one of the single-field methods. An object's calls must therefore come
// in file order, as nothing in the walk names a field.
bool qxDumpFields::Has(int32_t sinceVersion) const
{
    return m_reader == nullptr || m_reader->GetVersion() >= sinceVersion;
}

int32_t qxDumpFields::GetVersion() const
{
    return m_reader != nullptr ? m_reader->GetVersion() : m_writer->GetVersion();
}

namespace
{
// One field: written with the writer's operation, or read with the reader's (which leaves the field as it was
// once the read has stopped).
template <typename T, typename Write, typename Read>
void Walk(qxSerializeSave* writer, qxSerializeLoad* reader, T& value, Write write, Read read)
{
    if (writer != nullptr)
        (writer->*write)(value);
    else
        (reader->*read)(value);
}
} // namespace

void qxDumpFields::Int(int32_t& value)
{
    Walk(m_writer, m_reader, value, &qxSerializeSave::WriteInt, &qxSerializeLoad::ReadInt);
}

void qxDumpFields::Float(float& value)
{
    Walk(m_writer, m_reader, value, &qxSerializeSave::WriteFloat, &qxSerializeLoad::ReadFloat);
}

void qxDumpFields::Byte(uint8_t& value)
{
    Walk(m_writer, m_reader, value, &qxSerializeSave::WriteByte, &qxSerializeLoad::ReadByte);
}

void qxDumpFields::Vector3(qxVector3& value)
{
    Walk(m_writer, m_reader, value, &qxSerializeSave::WriteVector3, &qxSerializeLoad::ReadVector3);
}

void qxDumpFields::Quaternion(qxQuaternion& value)
{
    Walk(m_writer, m_reader, value, &qxSerializeSave::WriteQuaternion, &qxSerializeLoad::ReadQuaternion);
}

void qxDumpFields::Color(qxColor& value)
{
    Walk(m_writer, m_reader, value, &qxSerializeSave::WriteColor, &qxSerializeLoad::ReadColor);
}

void qxDumpFields::String(qxString& value)
{
    Walk(m_writer, m_reader, value, &qxSerializeSave::WriteString, &qxSerializeLoad::ReadString);
}

void qxDumpFields::Bytes(uint8_t* data, int32_t size)
{
    if (m_writer != nullptr)
        m_writer->WriteBytes(data, size);
    else
        m_reader->ReadBytes(data, size);
}

void qxDumpFields::Ref(int32_t& handle)
{
    // ReadObjectRef returns its result instead of filling in the field, so a stopped read has to
    // be caught here or it would overwrite the handle.
    if (m_writer != nullptr)
        m_writer->WriteObjectRef(handle);
    else if (!m_reader->HasStopped())
        handle = m_reader->ReadObjectRef();
}

bool qxDumpFields::IsStopped() const
{
    return m_reader != nullptr && m_reader->HasStopped();
}

int32_t qxDumpFields::ListCount(int32_t size, int32_t minBytes)
{
    // The size passed in matters only for writing; a reader takes the count from the file.
    if (m_reader != nullptr)
        return m_reader->ReadCount(minBytes);
    m_writer->WriteInt(size);
    return size;
}

void qxDumpFields::RefList(std::vector<int32_t>& handles)
{
    // The 4 is the least number of bytes an element takes: with 40 bytes left in the file, a count
    // of 11 cannot be genuine.
    List(handles, 4, [this](int32_t& handle) { Ref(handle); });
}

void qxDumpFields::IntList(std::vector<int32_t>& values)
{
    List(values, 4, [this](int32_t& value) { Int(value); });
}

void qxDumpFields::StringList(std::vector<qxString>& values)
{
    List(values, 4, [this](qxString& value) { String(value); });
}

void qxDumpFields::RefListSince(std::vector<int32_t>& handles, int32_t sinceVersion)
{
    // Has is true whenever a writer is set, so the code below this branch runs only with a reader.
    if (Has(sinceVersion))
    {
        RefList(handles);
        return;
    }
    if (m_reader->HasStopped())
        return;
    const int32_t handle = m_reader->ReadObjectRef();
    // The old single reference becomes a list of one. Unlike RefList, this path appends without
    // clearing what the list already held.
    if (handle != 0)
        handles.push_back(handle);
}
