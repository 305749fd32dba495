// The pedestrian types' table.
#include "world/qxPedTypeTable.h"

// Empties the table, dropping the raw pointers before the types they reference.
qxPedTypeTable::qxPedTypeTable() = default;
qxPedTypeTable::~qxPedTypeTable() = default;

void qxPedTypeTable::Clear()
{
    m_listed.clear();
    m_loaded.clear();
}
