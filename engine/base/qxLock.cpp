// qxLock over a POSIX recursive mutex.
#include "base/qxLock.h"

#include <cassert>

qxLock::~qxLock()
{
    // Fails only with EBUSY when a thread still holds the lock at exit; nothing better can be done then.
    pthread_mutex_destroy(&m_mutex);
}

void qxLock::Enter()
{
    [[maybe_unused]] const int result = pthread_mutex_lock(&m_mutex);
    assert(result == 0);
}

void qxLock::Leave()
{
    [[maybe_unused]] const int result = pthread_mutex_unlock(&m_mutex);
    assert(result == 0);
}
