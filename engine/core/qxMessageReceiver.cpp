// qxMessageReceiver: registration state across copies, destruction and Destroy.
#include "core/qxMessageReceiver.h"

#include "core/qxEntityManager.h"

// Ties a registration to one object: copying and assigning pass on neither manager nor handle, and
// both the destructor and Destroy go through the manager while there is one.
qxMessageReceiver::qxMessageReceiver(const qxMessageReceiver&)
{
}

qxMessageReceiver& qxMessageReceiver::operator=(const qxMessageReceiver&)
{
    return *this;
}

qxMessageReceiver::~qxMessageReceiver()
{
    if (m_manager != nullptr)
    {
        m_manager->ForgetObject(this);
    }
}

void qxMessageReceiver::Destroy()
{
    if (m_manager != nullptr)
    {
        m_manager->DestroyObject(this);
    }
    else
    {
        delete this;
    }
}
