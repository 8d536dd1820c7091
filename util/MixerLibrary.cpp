/*
 * Loads the SDL2_mixer library at run time and opens its audio device on demand. One static Mixer
 * holds the library, the table of functions and the outcome so far. OpenMixer loads the library,
 * fills the table and opens the device if it is not open yet, while OpenedMixer goes through the
 * same lookup without loading or opening anything. Both return a pointer to the same table.
 */
#include "util/MixerLibrary.h"

#include <SDL.h>

#include "base/LogThread.h"
#include "util/LoadedLibrary.h"

namespace Utility {

namespace {

constexpr char kMixerLibrary[] = "libSDL2_mixer-2.0.so.0";

// found is set only when the lookup is complete. failed is read by OpenMixer alone, so OpenedMixer
// can still find a device that other code opens later.
struct Mixer {
    CLoadedLibrary library;
    MixerApi api{};
    bool found = false;   // every function of api
    bool failed = false;  // the library or the device could not be had
};

Mixer& TheMixer() {
    static Mixer mixer;
    return mixer;
}

// The functions, from the library loaded through open (or found loaded, without it).
bool FindFunctions(Mixer& m, bool load) {
    if (m.found) return true;
    if (!(load ? m.library.Open(kMixerLibrary) : m.library.OpenIfLoaded(kMixerLibrary))) {
        return false;
    }
    MixerApi& a = m.api;
    // The chain stops at the first missing name and found stays false, so a partly filled table is
    // never handed out.
    m.found =
        m.library.Find(a.QuerySpec, "Mix_QuerySpec") &&
        m.library.Find(a.HookMusicFinished, "Mix_HookMusicFinished") &&
        m.library.Find(a.LoadMUS, "Mix_LoadMUS") && m.library.Find(a.FreeMusic, "Mix_FreeMusic") &&
        m.library.Find(a.PlayMusic, "Mix_PlayMusic") &&
        m.library.Find(a.HaltMusic, "Mix_HaltMusic") &&
        m.library.Find(a.PauseMusic, "Mix_PauseMusic") &&
        m.library.Find(a.ResumeMusic, "Mix_ResumeMusic") &&
        m.library.Find(a.PlayingMusic, "Mix_PlayingMusic") &&
        m.library.Find(a.PausedMusic, "Mix_PausedMusic") &&
        m.library.Find(a.GetMusicPosition, "Mix_GetMusicPosition") &&
        m.library.Find(a.VolumeMusic, "Mix_VolumeMusic") &&
        m.library.Find(a.LoadWAV, "Mix_LoadWAV") && m.library.Find(a.FreeChunk, "Mix_FreeChunk") &&
        m.library.Find(a.PlayChannel, "Mix_PlayChannel") &&
        m.library.Find(a.Playing, "Mix_Playing") && m.library.Find(a.GetChunk, "Mix_GetChunk") &&
        m.library.Find(a.Volume, "Mix_Volume") && m.library.Find(a.GetError, "SDL_GetError");
    return m.found;
}

// Needs QuerySpec, so FindFunctions must have succeeded first. Mix_QuerySpec returns how many
// times the device was opened, 0 when it is closed.
bool IsOpen(const Mixer& m) {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    return m.api.QuerySpec(&frequency, &format, &channels) != 0;
}

}  // namespace

const MixerApi* OpenMixer(bool* openedNow) {
    if (openedNow != nullptr) *openedNow = false;
    Mixer& m = TheMixer();
    if (m.failed) return nullptr;
    if (!FindFunctions(m, true)) {
        m.failed = true;
        return nullptr;
    }
    // A device that is open already is used with the settings it has, and *openedNow stays false.
    if (IsOpen(m)) return &m.api;
    using InitSubSystemFn = int (*)(Uint32);
    using SetHintFn = SDL_bool (*)(const char*, const char*);
    using OpenAudioFn = int (*)(int, Uint16, int, int);
    // These three serve only to open the device, so they are looked up here and kept out of
    // MixerApi.
    InitSubSystemFn initSubSystem = nullptr;
    SetHintFn setHint = nullptr;
    OpenAudioFn openAudio = nullptr;
    if (!m.library.Find(initSubSystem, "SDL_InitSubSystem") ||
        !m.library.Find(setHint, "SDL_SetHint") || !m.library.Find(openAudio, "Mix_OpenAudio")) {
        m.failed = true;
        return nullptr;
    }
    // SDL would turn SIGINT and SIGTERM into events nobody reads, and the program would not end.
    setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL must have the hint before this initialisation to honour it. The buffer of 1024 sample
    // frames lasts about 23 ms at 44,100 Hz.
    if (initSubSystem(SDL_INIT_AUDIO) != 0 || openAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        LogFormat(LOG_WARN, "sound: no audio device, %s", m.api.GetError());
        m.failed = true;
        return nullptr;
    }
    if (openedNow != nullptr) *openedNow = true;
    return &m.api;
}

const MixerApi* OpenedMixer() {
    Mixer& m = TheMixer();
    if (!FindFunctions(m, false) || !IsOpen(m)) return nullptr;
    return &m.api;
}

}  // namespace Utility
