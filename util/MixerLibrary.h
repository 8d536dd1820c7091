// The SDL2_mixer functions the sound player calls, from the library loaded the first time there
// is something to play: a lobby that plays nothing never maps SDL and the audio libraries. Once
// loaded the library stays, with the audio device it opened, to the end of the process.
// User-interface thread.
#pragma once

#include <SDL_mixer.h>

namespace Utility {

struct MixerApi {
    decltype(&Mix_QuerySpec) QuerySpec;
    decltype(&Mix_HookMusicFinished) HookMusicFinished;
    decltype(&Mix_LoadMUS) LoadMUS;
    decltype(&Mix_FreeMusic) FreeMusic;
    decltype(&Mix_PlayMusic) PlayMusic;
    decltype(&Mix_HaltMusic) HaltMusic;
    decltype(&Mix_PauseMusic) PauseMusic;
    decltype(&Mix_ResumeMusic) ResumeMusic;
    decltype(&Mix_PlayingMusic) PlayingMusic;
    decltype(&Mix_PausedMusic) PausedMusic;
    decltype(&Mix_GetMusicPosition) GetMusicPosition;
    decltype(&Mix_VolumeMusic) VolumeMusic;
    decltype(&Mix_LoadWAV) LoadWAV;
    decltype(&Mix_FreeChunk) FreeChunk;
    decltype(&Mix_PlayChannel) PlayChannel;
    decltype(&Mix_Playing) Playing;
    decltype(&Mix_GetChunk) GetChunk;
    decltype(&Mix_Volume) Volume;
    decltype(&SDL_GetError) GetError;
};

// The mixer on the process's audio device (44,100 Hz, stereo), the library loaded and the device
// opened now when they were not; *openedNow tells whether this call opened it. Null when the
// library or the device cannot be had: logged, and not tried again.
const MixerApi* OpenMixer(bool* openedNow = nullptr);
// The mixer when its device is open already (through OpenMixer, or by a program that opened it
// itself); null otherwise. Loads nothing.
const MixerApi* OpenedMixer();

}  // namespace Utility
