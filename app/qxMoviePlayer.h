// qxMoviePlayer: plays one intro movie in the game window, stopped early by Esc or Enter. The start-up opens,
// plays and closes one player per movie file.
//
// No movie decoder is built into the program yet: Open reports every movie as not playable, so the start-up
// goes straight on to the main menu. The decoder replaces this file's implementation.
#pragma once

#include "qxString.h"

class qxWindow;

class qxMoviePlayer
{
  public:
    qxMoviePlayer() = default;
    ~qxMoviePlayer() { Close(); }

    qxMoviePlayer(const qxMoviePlayer&) = delete;
    qxMoviePlayer& operator=(const qxMoviePlayer&) = delete;

    // True when the movie can be played.
    bool Open(const qxString& fileName);
    // Plays to the end, or until Esc or Enter, pumping the window's messages meanwhile.
    void Play(qxWindow* window);
    void Close();

    bool IsPlaying() const { return m_playing; }

  private:
    bool m_playing = false;
};
