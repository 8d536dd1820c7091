#include "util/SoundPlayer.h"

#include <SDL_mixer.h>

#include <QObject>
#include <algorithm>
#include <atomic>
#include <map>

#include "base/Lock.h"
#include "base/LogThread.h"
#include "platform/WindowMessage.h"
#include "util/Path.h"

namespace Utility {

namespace {

// The only message of the player's hidden receiver: a track ended; wParam its serial.
constexpr UINT kStreamEnd = WM_USER + 1;

// Read by the end-of-stream callback, which may not call back into the mixer. The serial is
// that of the track holding the music stream, 0 while none does (or while it is being halted
// on purpose); the receiver is the player that owns the callback.
std::atomic<uint64_t> g_playingSerial{0};
std::atomic<QObject*> g_endReceiver{nullptr};

void OnMusicFinished() {
    const uint64_t serial = g_playingSerial.load();
    QObject* receiver = g_endReceiver.load();
    if (serial != 0 && receiver != nullptr) {
        Platform::PostMsg(receiver, kStreamEnd, static_cast<WPARAM>(serial), 0);
    }
}

struct Track {
    std::string file;
    Mix_Music* music = nullptr;
};

struct Effect {
    int channel;
    Mix_Chunk* chunk;
};

}  // namespace

struct CSoundPlayer::Impl : QObject, Platform::IMsgReceiver {
    explicit Impl(CSoundPlayer& owner) : player(owner) {}

    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM) override {
        if (id == kStreamEnd) OnStreamEnd(static_cast<uint64_t>(wParam));
        return 0;
    }

    // A track ended on its own: a random track of its group follows. A stale end (the
    // track was halted, replaced or its group stopped since) is ignored.
    void OnStreamEnd(uint64_t serial) {
        Base::CAutoLock lock(soundLock);
        if (serial == 0 || serial != currentSerial || Mix_PlayingMusic()) return;
        const int groupId = currentGroup;
        ClearCurrent();
        auto it = groups.find(groupId);
        if (it == groups.end() || it->second.empty()) return;
        const int pick = player.m_random.Choose(static_cast<int>(it->second.size()));
        if (player.m_musicOn) Play(groupId, pick);
    }

    void Play(int groupId, int index) {
        Halt();
        Track& track = groups[groupId][static_cast<size_t>(index)];
        const uint64_t serial = ++serials;
        g_playingSerial = serial;
        if (Mix_PlayMusic(track.music, 0) != 0) {
            g_playingSerial = 0;
            LogFormat(LOG_WARN, "music not played: %s: %s", track.file.c_str(), Mix_GetError());
            return;
        }
        currentSerial = serial;
        currentGroup = groupId;
        currentIndex = index;
        ++player.m_started;
    }

    // Halts the music stream on purpose: its end callback sees serial 0 and reports nothing.
    void Halt() {
        g_playingSerial = 0;
        Mix_HaltMusic();
        ClearCurrent();
    }

    void ClearCurrent() {
        currentSerial = 0;
        currentGroup = -1;
        currentIndex = -1;
    }

    bool HoldsMusic(int groupId) const { return currentSerial != 0 && currentGroup == groupId; }

    void FreeGroup(std::vector<Track>& tracks) {
        for (Track& track : tracks) Mix_FreeMusic(track.music);
        tracks.clear();
    }

    void SweepEffects() {
        std::erase_if(effects, [](const Effect& e) {
            if (Mix_Playing(e.channel) && Mix_GetChunk(e.channel) == e.chunk) return false;
            Mix_FreeChunk(e.chunk);
            return true;
        });
    }

    // The group started last that still has tracks, -1 when none.
    int ActiveGroup() const {
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            auto g = groups.find(*it);
            if (g != groups.end() && !g->second.empty()) return *it;
        }
        return -1;
    }

    CSoundPlayer& player;
    Base::CLock soundLock;  // guards the groups and the current track
    std::map<int32_t, std::vector<Track>> groups;
    std::vector<int> order;  // group ids, the one started last at the back
    std::vector<Effect> effects;
    uint64_t serials = 0;
    uint64_t currentSerial = 0;
    int currentGroup = -1;
    int currentIndex = -1;
};

CSoundPlayer::CSoundPlayer(CRandom& random)
    : m_impl(std::make_unique<Impl>(*this)), m_random(random) {
    // The mixer has one music stream and one end hook for the whole process: the first player
    // takes them, a second one alive beside it plays effects only.
    QObject* none = nullptr;
    m_ownsMusic = g_endReceiver.compare_exchange_strong(none, m_impl.get());
    if (m_ownsMusic) {
        Mix_HookMusicFinished(&OnMusicFinished);
    } else {
        Log("CSoundPlayer: another player owns the music; this one plays effects only", LOG_ERROR);
    }
}

CSoundPlayer::~CSoundPlayer() {
    if (m_ownsMusic) {
        // After the hook is replaced under the mixer's lock no callback can still be running.
        Mix_HookMusicFinished(nullptr);
        g_endReceiver = nullptr;
        Base::CAutoLock lock(m_impl->soundLock);
        m_impl->Halt();
        for (auto& [id, tracks] : m_impl->groups) m_impl->FreeGroup(tracks);
    }
    for (const Effect& e : m_impl->effects) Mix_FreeChunk(e.chunk);  // halts its channel
}

void CSoundPlayer::PlaySoundOnce(const std::string& path) {
    if (!m_effectsOn) return;
    m_impl->SweepEffects();
    Mix_Chunk* chunk = Mix_LoadWAV(FindFileNoCase(path).c_str());
    if (chunk == nullptr) {
        LogFormat(LOG_WARN, "sound not loaded: %s: %s", path.c_str(), Mix_GetError());
        return;
    }
    const int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0) {
        Mix_FreeChunk(chunk);
        return;
    }
    m_impl->effects.push_back(Effect{channel, chunk});
}

void CSoundPlayer::PlayMusicGroup(int groupId, const std::vector<std::string>& files) {
    if (!m_ownsMusic) return;
    std::vector<Track> tracks;
    for (const std::string& file : files) {
        Mix_Music* music = Mix_LoadMUS(FindFileNoCase(file).c_str());
        if (music == nullptr) {
            LogFormat(LOG_WARN, "music not loaded: %s: %s", file.c_str(), Mix_GetError());
            continue;
        }
        tracks.push_back(Track{file, music});
    }

    // A group of which no track loads is a group that stopped: the music goes back to the
    // group that had it before.
    if (tracks.empty()) {
        StopMusicGroup(groupId);
        return;
    }
    Base::CAutoLock lock(m_impl->soundLock);
    auto& group = m_impl->groups[groupId];
    // The old tracks of a replaced group stop with it.
    if (m_impl->HoldsMusic(groupId)) m_impl->Halt();
    m_impl->FreeGroup(group);
    group = std::move(tracks);

    std::erase(m_impl->order, groupId);
    m_impl->order.push_back(groupId);
    // This group takes the music stream from any other.
    if (m_impl->currentSerial != 0) m_impl->Halt();
    const int pick = m_random.Choose(static_cast<int>(group.size()));
    if (m_musicOn) m_impl->Play(groupId, pick);
}

void CSoundPlayer::StopMusicGroup(int groupId) {
    if (!m_ownsMusic) return;
    Base::CAutoLock lock(m_impl->soundLock);
    auto it = m_impl->groups.find(groupId);
    if (it == m_impl->groups.end()) return;
    const bool held = m_impl->HoldsMusic(groupId);
    if (held) m_impl->Halt();
    m_impl->FreeGroup(it->second);
    m_impl->groups.erase(it);
    std::erase(m_impl->order, groupId);
    // The group that had the music stream before takes it back.
    const int next = m_impl->ActiveGroup();
    if (held && m_musicOn && next >= 0) {
        m_impl->Play(next, m_random.Choose(static_cast<int>(m_impl->groups[next].size())));
    }
}

void CSoundPlayer::EnableMusic(bool on) {
    if (!m_ownsMusic) return;
    Base::CAutoLock lock(m_impl->soundLock);
    if (on == m_musicOn) return;
    m_musicOn = on;
    if (!on) {
        if (m_impl->currentSerial != 0 && !Mix_PausedMusic()) Mix_PauseMusic();
        return;
    }
    if (m_impl->currentSerial != 0 && Mix_PausedMusic()) {
        Mix_ResumeMusic();
        return;
    }
    const int group = m_impl->ActiveGroup();
    if (group < 0) return;
    m_impl->Play(group, m_random.Choose(static_cast<int>(m_impl->groups[group].size())));
}

void CSoundPlayer::SetVolume(int percent) {
    m_volume = std::clamp(percent, 0, 100);
    const int mixer = m_volume * MIX_MAX_VOLUME / 100;
    Mix_Volume(-1, mixer);
    if (m_ownsMusic) Mix_VolumeMusic(mixer);
}

int CSoundPlayer::MixerMusicVolume() { return Mix_VolumeMusic(-1); }

int CSoundPlayer::MixerEffectsVolume() { return Mix_Volume(-1, -1); }

std::string CSoundPlayer::CurrentTrack() const {
    Base::CAutoLock lock(m_impl->soundLock);
    if (m_impl->currentSerial == 0) return std::string();
    return m_impl->groups[m_impl->currentGroup][static_cast<size_t>(m_impl->currentIndex)].file;
}

bool CSoundPlayer::IsMusicPaused() const {
    Base::CAutoLock lock(m_impl->soundLock);
    return m_impl->currentSerial != 0 && Mix_PausedMusic() != 0;
}

double CSoundPlayer::MusicPosition() const {
    Base::CAutoLock lock(m_impl->soundLock);
    if (m_impl->currentSerial == 0) return 0.0;
    const Track& track =
        m_impl->groups[m_impl->currentGroup][static_cast<size_t>(m_impl->currentIndex)];
    return Mix_GetMusicPosition(track.music);
}

int CSoundPlayer::GroupSize(int groupId) const {
    Base::CAutoLock lock(m_impl->soundLock);
    auto it = m_impl->groups.find(groupId);
    return it == m_impl->groups.end() ? 0 : static_cast<int>(it->second.size());
}

int CSoundPlayer::LiveEffects() const {
    m_impl->SweepEffects();
    return static_cast<int>(m_impl->effects.size());
}

CSoundPlayer& CSoundPlayer::Global() {
    // Never destroyed: the mixer may be closed before static destruction.
    static CSoundPlayer* player = new CSoundPlayer();
    return *player;
}

}  // namespace Utility

void PlaySoundOnce(const std::string& path) { Utility::CSoundPlayer::Global().PlaySoundOnce(path); }
void PlayMusicGroup(int groupId, const std::vector<std::string>& files) {
    Utility::CSoundPlayer::Global().PlayMusicGroup(groupId, files);
}
void StopMusicGroup(int groupId) { Utility::CSoundPlayer::Global().StopMusicGroup(groupId); }
void EnableMusic(bool on) { Utility::CSoundPlayer::Global().EnableMusic(on); }
void EnableSoundEffects(bool on) { Utility::CSoundPlayer::Global().SetEffectsOn(on); }
void SetSoundVolume(int percent) { Utility::CSoundPlayer::Global().SetVolume(percent); }
