// qxSerializeSave: the object dump writer.
#include "script/machinery/qxSerializeSave.h"

#include "base/qxFileWriter.h"
#include "base/qxLog.h"
#include "base/qxMemoryWriter.h"
#include "base/qxWriter.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessageReceiver.h"
#include "script/machinery/qxSerializeLoad.h"

#include <bit>
#include <string>

// Flattens the object graphs behind a list of handles into one run of bytes, in the order the
// reader takes them apart. WriteObjectRef numbers an object when it is first met and sends it this
// writer; the object's handler then writes its fields and calls WriteObjectRef for what it links
// to. The typed writes end in WriteBytes, whose target is set only while WriteDump runs. The index
// map, counter and depth are shared by the recursion and reset at its start, so one dump must
// finish before the next begins.
qxSerializeSave::qxSerializeSave(qxEntityManager* manager, int32_t version) : m_manager(manager), m_version(version)
{
    RegisterMessageName(kMessageId, u"qxSerializeSave");
}

bool qxSerializeSave::WriteDump(const qxString& path, const std::vector<int32_t>& roots)
{
    // The dump is built in memory first, so a walk that fails leaves a file already at the path
    // untouched.
    qxMemoryWriter dump(path);
    if (!WriteDump(dump, roots))
        return false;
    qxFileWriter out(path);
    if (!out.IsOpen())
        return false;
    out.Write(dump.Bytes().data(), static_cast<int32_t>(dump.Bytes().size()));
    return true;
}

bool qxSerializeSave::WriteDumpOfObject(const qxString& path, int32_t root)
{
    return WriteDump(path, std::vector<int32_t>{root});
}

bool qxSerializeSave::WriteDump(qxWriter& out, const std::vector<int32_t>& roots)
{
    m_out = &out;
    m_indices.clear();
    m_nextIndex = 0;
    m_depth = 0;
    m_tooDeep = false;
    out.Write("QX2", 3);
    // These four integers must keep the order in which ReadWholeDump takes them.
    WriteInt(0);
    WriteInt(qxSerializeLoad::kDumpKind);
    WriteInt(m_version);
    WriteInt(static_cast<int32_t>(roots.size()));
    for (const int32_t root : roots)
        WriteObjectRef(root);
    m_out = nullptr;
    // Past the depth limit the walk goes on with empty references, so this flag alone tells the
    // caller that the bytes are incomplete.
    return !m_tooDeep;
}

void qxSerializeSave::WriteObjectRef(int32_t handle)
{
    // A known object is written as its index alone: for the roots 5 and 5, the second entry is
    // just the index 0.
    if (const auto known = m_indices.find(handle); known != m_indices.end())
    {
        WriteInt(known->second);
        return;
    }
    // A null uses up an index too but is not entered in the map, so handle 0 written twice at the
    // start gives 0, 0 and then 1, 0.
    WriteInt(m_nextIndex++);
    qxMessageReceiver* const object = m_manager != nullptr ? m_manager->FindObjectByHandle(handle) : nullptr;
    if (object == nullptr)
    {
        WriteInt(0);
        return;
    }
    if (m_depth >= qxSerializeLoad::kMaxDepth)
    {
        // The reader would refuse the file there, and an empty reference would drop the object: the dump fails.
        if (!m_tooDeep)
            LogPrint("qxSerializeSave: %s: objects are linked more than %d deep, deeper than a mission is read; not "
                     "written",
                     m_out->GetName(), qxSerializeLoad::kMaxDepth);
        m_tooDeep = true;
        WriteInt(0);
        return;
    }
    // Entered before the fields, so that a cycle ends in a back reference.
    m_indices[handle] = m_nextIndex - 1;
    // The reader picks its factory by this number, so it must equal the classId of the factory
    // registered for the class.
    WriteInt(object->GetTypeId());
    ++m_depth;
    object->Handle(kMessageId, this, static_cast<int32_t>(sizeof(*this)), 0);
    --m_depth;
}

void qxSerializeSave::WriteString(const qxString& text)
{
    WriteInt(text.Length());
    // The loop indexes these bytes by character position, so it relies on one byte for each
    // character.
    std::string bytes = NarrowString(text);
    // A question mark in the bytes may be real or stand for a character without a byte; the text
    // tells which. U+0416 is written as 0x16, while a real question mark stays.
    for (int32_t i = 0; i < text.Length(); ++i)
    {
        // The code page has no byte for this character: the format has always kept the low byte.
        if (bytes[static_cast<size_t>(i)] == '?' && text[i] != u'?')
            bytes[static_cast<size_t>(i)] = static_cast<char>(text[i] & 0xFF);
    }
    WriteBytes(bytes.data(), text.Length());
}

void qxSerializeSave::WriteInt(int32_t value)
{
    // Low byte first, matching ReadInt: 258 is written as 02 01 00 00.
    const auto bits = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                              static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    WriteBytes(bytes, 4);
}

void qxSerializeSave::WriteFloat(float value)
{
    // The bit pattern goes out unchanged, 1.0 as 00 00 80 3F. A number that is not finite is
    // written as well, and the reader then refuses it.
    WriteInt(std::bit_cast<int32_t>(value));
}

void qxSerializeSave::WriteByte(uint8_t value)
{
    WriteBytes(&value, 1);
}

void qxSerializeSave::WriteBytes(const void* data, int32_t size)
{
    // Outside WriteDump there is no target and the bytes are dropped. An empty string adds nothing
    // after its length.
    if (m_out != nullptr && size > 0)
        m_out->Write(data, size);
}

void qxSerializeSave::WriteVector3(const qxVector3& value)
{
    WriteFloat(value.x);
    WriteFloat(value.y);
    WriteFloat(value.z);
}

void qxSerializeSave::WriteQuaternion(const qxQuaternion& value)
{
    // The order x, y, z, w must match ReadQuaternion, as nothing in the file marks the components.
    WriteFloat(value.x);
    WriteFloat(value.y);
    WriteFloat(value.z);
    WriteFloat(value.w);
}

void qxSerializeSave::WriteColor(const qxColor& value)
{
    WriteFloat(value.r);
    WriteFloat(value.g);
    WriteFloat(value.b);
    WriteFloat(value.a);
}
