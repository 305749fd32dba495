// Checked counts and the vector reads of the model file loaders.
#include "qxCheckedReader.h"

int64_t qxCheckedReader::Remaining() const
{
    const int64_t left = static_cast<int64_t>(m_stream.GetSize()) - m_stream.Tell();
    return left > 0 ? left : 0;
}

qxString qxCheckedReader::ReadString()
{
    const int32_t count = ReadInt();
    if (!CheckCount(count, 1))
        return qxString();
    m_stream.Seek(-4, 1);
    return m_stream.ReadString();
}

qxVector3 qxCheckedReader::ReadVector3()
{
    qxVector3 v;
    v.x = ReadFloat();
    v.y = ReadFloat();
    v.z = ReadFloat();
    return v;
}

qxQuaternion qxCheckedReader::ReadQuaternion()
{
    qxQuaternion q;
    q.x = ReadFloat();
    q.y = ReadFloat();
    q.z = ReadFloat();
    q.w = ReadFloat();
    return q;
}

qxBox qxCheckedReader::ReadBox()
{
    qxBox box;
    box.centre = ReadVector3();
    box.halfExtents = ReadVector3();
    return box;
}

void qxCheckedReader::Skip(int32_t count)
{
    if (!CheckCount(count, 1))
        return;
    m_stream.Skip(count);
}

bool qxCheckedReader::CheckCount(int64_t count, int64_t bytesEach)
{
    if (Failed() || count < 0 || count * bytesEach > Remaining())
    {
        m_failed = true;
        return false;
    }
    return true;
}

int32_t qxCheckedReader::ReadCount(int64_t bytesEach)
{
    const int32_t count = ReadInt();
    return CheckCount(count, bytesEach) ? count : 0;
}
