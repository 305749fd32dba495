// qxMoviePlayer: the stand-in that plays nothing.
#include "qxMoviePlayer.h"

#include "qxLog.h"

bool qxMoviePlayer::Open(const qxString& fileName)
{
    LogInfo("qxMoviePlayer: %s skipped: this build has no movie decoder", fileName);
    m_playing = false;
    return false;
}

void qxMoviePlayer::Play(qxWindow*)
{
}

void qxMoviePlayer::Close()
{
    m_playing = false;
}
