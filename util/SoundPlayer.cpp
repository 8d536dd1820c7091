#include "util/SoundPlayer.h"

#include <QObject>
#include <algorithm>
#include <atomic>
#include <map>

#include "base/Lock.h"
#include "base/LogThread.h"
#include "platform/WindowMessage.h"
#include "util/MixerLibrary.h"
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

    // The mixer, its library loaded and the device opened the first time something is to play;
    // null when there is no audio.
    const MixerApi* Audio() {
        if (mix != nullptr) return mix;
        bool openedNow = false;
        mix = OpenMixer(&openedNow);
        if (mix == nullptr) return nullptr;
        if (player.m_ownsMusic) mix->HookMusicFinished(&OnMusicFinished);
        // A device opened for this player plays at its volume from the start.
        if (openedNow) player.SetVolume(player.m_volume);
        return mix;
    }
    // The mixer when its device is open, without opening it.
    const MixerApi* OpenAudio() const { return mix != nullptr ? mix : OpenedMixer(); }

    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM) override {
        if (id == kStreamEnd) OnStreamEnd(static_cast<uint64_t>(wParam));
        return 0;
    }

    // A track ended on its own: a random track of its group follows. A stale end (the
    // track was halted, replaced or its group stopped since) is ignored.
    void OnStreamEnd(uint64_t serial) {
        Base::CAutoLock lock(soundLock);
        if (serial == 0 || serial != currentSerial || mix->PlayingMusic()) return;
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
        if (mix->PlayMusic(track.music, 0) != 0) {
            g_playingSerial = 0;
            LogFormat(LOG_WARN, "music not played: %s: %s", track.file.c_str(), mix->GetError());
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
        if (mix != nullptr) mix->HaltMusic();
        ClearCurrent();
    }

    void ClearCurrent() {
        currentSerial = 0;
        currentGroup = -1;
        currentIndex = -1;
    }

    bool HoldsMusic(int groupId) const { return currentSerial != 0 && currentGroup == groupId; }

    void FreeGroup(std::vector<Track>& tracks) {
        for (Track& track : tracks) mix->FreeMusic(track.music);
        tracks.clear();
    }

    void SweepEffects() {
        std::erase_if(effects, [this](const Effect& e) {
            if (mix->Playing(e.channel) && mix->GetChunk(e.channel) == e.chunk) return false;
            mix->FreeChunk(e.chunk);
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
    const MixerApi* mix = nullptr;  // set by Audio; there are tracks and effects only with it
    Base::CLock soundLock;          // guards the groups and the current track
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
    if (!m_ownsMusic) {
        Log("CSoundPlayer: another player owns the music; this one plays effects only", LOG_ERROR);
    }
}

CSoundPlayer::~CSoundPlayer() {
    const MixerApi* mix = m_impl->mix;
    if (m_ownsMusic && mix != nullptr) {
        // After the hook is replaced under the mixer's lock no callback can still be running.
        mix->HookMusicFinished(nullptr);
        g_endReceiver = nullptr;
        Base::CAutoLock lock(m_impl->soundLock);
        m_impl->Halt();
        for (auto& [id, tracks] : m_impl->groups) m_impl->FreeGroup(tracks);
    } else if (m_ownsMusic) {
        g_endReceiver = nullptr;
    }
    for (const Effect& e : m_impl->effects) mix->FreeChunk(e.chunk);  // halts its channel
}

void CSoundPlayer::PlaySoundOnce(const std::string& path) {
    if (!m_effectsOn) return;
    const MixerApi* mix = m_impl->Audio();
    if (mix == nullptr) return;
    m_impl->SweepEffects();
    Mix_Chunk* chunk = mix->LoadWAV(FindFileNoCase(path).c_str());
    if (chunk == nullptr) {
        LogFormat(LOG_WARN, "sound not loaded: %s: %s", path.c_str(), mix->GetError());
        return;
    }
    const int channel = mix->PlayChannel(-1, chunk, 0);
    if (channel < 0) {
        mix->FreeChunk(chunk);
        return;
    }
    m_impl->effects.push_back(Effect{channel, chunk});
}

void CSoundPlayer::PlayMusicGroup(int groupId, const std::vector<std::string>& files) {
    if (!m_ownsMusic) return;
    std::vector<Track> tracks;
    const MixerApi* mix = files.empty() ? nullptr : m_impl->Audio();
    for (const std::string& file : mix != nullptr ? files : std::vector<std::string>()) {
        Mix_Music* music = mix->LoadMUS(FindFileNoCase(file).c_str());
        if (music == nullptr) {
            LogFormat(LOG_WARN, "music not loaded: %s: %s", file.c_str(), mix->GetError());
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
    // A track plays only once the mixer is there.
    const MixerApi* mix = m_impl->mix;
    if (!on) {
        if (m_impl->currentSerial != 0 && !mix->PausedMusic()) mix->PauseMusic();
        return;
    }
    if (m_impl->currentSerial != 0 && mix->PausedMusic()) {
        mix->ResumeMusic();
        return;
    }
    const int group = m_impl->ActiveGroup();
    if (group < 0) return;
    m_impl->Play(group, m_random.Choose(static_cast<int>(m_impl->groups[group].size())));
}

void CSoundPlayer::SetVolume(int percent) {
    m_volume = std::clamp(percent, 0, 100);
    // Without a device yet: the volume is set when one is opened for this player.
    const MixerApi* mix = m_impl->OpenAudio();
    if (mix == nullptr) return;
    const int mixer = m_volume * MIX_MAX_VOLUME / 100;
    mix->Volume(-1, mixer);
    if (m_ownsMusic) mix->VolumeMusic(mixer);
}

int CSoundPlayer::MixerMusicVolume() {
    const MixerApi* mix = OpenedMixer();
    return mix != nullptr ? mix->VolumeMusic(-1) : 0;
}

int CSoundPlayer::MixerEffectsVolume() {
    const MixerApi* mix = OpenedMixer();
    return mix != nullptr ? mix->Volume(-1, -1) : 0;
}

std::string CSoundPlayer::CurrentTrack() const {
    Base::CAutoLock lock(m_impl->soundLock);
    if (m_impl->currentSerial == 0) return std::string();
    return m_impl->groups[m_impl->currentGroup][static_cast<size_t>(m_impl->currentIndex)].file;
}

bool CSoundPlayer::IsMusicPaused() const {
    Base::CAutoLock lock(m_impl->soundLock);
    return m_impl->currentSerial != 0 && m_impl->mix->PausedMusic() != 0;
}

double CSoundPlayer::MusicPosition() const {
    Base::CAutoLock lock(m_impl->soundLock);
    if (m_impl->currentSerial == 0) return 0.0;
    const Track& track =
        m_impl->groups[m_impl->currentGroup][static_cast<size_t>(m_impl->currentIndex)];
    return m_impl->mix->GetMusicPosition(track.music);
}

int CSoundPlayer::GroupSize(int groupId) const {
    Base::CAutoLock lock(m_impl->soundLock);
    auto it = m_impl->groups.find(groupId);
    return it == m_impl->groups.end() ? 0 : static_cast<int>(it->second.size());
}

int CSoundPlayer::LiveEffects() const {
    if (m_impl->mix == nullptr) return 0;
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
