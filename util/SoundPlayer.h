// Utility::CSoundPlayer: the lobby's sound effects and background music on SDL2_mixer.
// Effects play once and are forgotten. Music comes in groups (one per game window, by room
// id), each a set of tracks of which one plays at a time, picked at random; when it ends
// another is picked. SDL_mixer has one music stream, so the group started last holds it; when
// that group stops, the group started before it takes it back.
//
// Threads: every operation runs on the user-interface thread. The end-of-stream callback of
// SDL_mixer runs on the audio thread (or inside a halt); it only posts the end to the player's
// receiver, and the follow-on is chosen and started on the user-interface thread.
// The mixer's library is loaded and the process's audio device opened the first time a player
// has something to play (util/MixerLibrary.h); until then a player only keeps its switches and
// its volume, and a process that plays nothing never loads the audio libraries.
// The mixer's music stream and its end hook belong to the whole process, so only one player at
// a time owns the music (the first made while none lives, normally Global()); another player made
// beside it plays effects and refuses every music call.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "util/Random.h"

namespace Utility {

class CSoundPlayer {
  public:
    // random: the generator of every pick (the process's generator by default).
    explicit CSoundPlayer(CRandom& random = CRandom::Global());
    ~CSoundPlayer();
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    // Plays a file once when effects are on; a file that cannot be loaded plays nothing.
    void PlaySoundOnce(const std::string& path);
    // Makes files (those that load, in order) the tracks of group groupId, replacing and
    // stopping its old ones, and starts a random one when music is on. When none loads, the
    // group stops as with StopMusicGroup.
    void PlayMusicGroup(int groupId, const std::vector<std::string>& files);
    // Stops and frees a group's tracks; an unknown id does nothing.
    void StopMusicGroup(int groupId);
    // Off pauses the playing track; on resumes it where it paused, or starts a random track.
    void EnableMusic(bool on);
    void SetEffectsOn(bool on) { m_effectsOn = on; }
    bool EffectsOn() const { return m_effectsOn; }
    bool MusicOn() const { return m_musicOn; }
    // The volume of every stream, music and effects, in percent (clamped to 0..100); the
    // music's only when this player owns it.
    void SetVolume(int percent);
    int Volume() const { return m_volume; }
    // The mixer's own volumes (0..MIX_MAX_VOLUME) as they stand now.
    static int MixerMusicVolume();
    static int MixerEffectsVolume();
    // Whether this player owns the process's music (see above).
    bool OwnsMusic() const { return m_ownsMusic; }

    // What plays: the current track's file ("" when none), whether it is paused, its position
    // in seconds, the number of tracks started so far, a group's track count, live effects.
    std::string CurrentTrack() const;
    bool IsMusicPaused() const;
    double MusicPosition() const;
    int TracksStarted() const { return m_started; }
    int GroupSize(int groupId) const;
    int LiveEffects() const;

    // The process's player, made on first use (user-interface thread).
    static CSoundPlayer& Global();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    CRandom& m_random;
    bool m_effectsOn = false;
    bool m_musicOn = false;
    int m_volume = 100;
    bool m_ownsMusic = false;
    int m_started = 0;
};

}  // namespace Utility

// The process's player, for the lobby's windows.
void PlaySoundOnce(const std::string& path);
void PlayMusicGroup(int groupId, const std::vector<std::string>& files);
void StopMusicGroup(int groupId);
void EnableMusic(bool on);
void EnableSoundEffects(bool on);
void SetSoundVolume(int percent);
