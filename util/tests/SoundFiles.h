// What the sound tests share: a short WAV tone, and the mixer opened on the test's audio
// driver (SDL_AUDIODRIVER=dummy under ctest).
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <QFile>
#include <cmath>
#include <cstdint>
#include <string>

namespace SoundTest {

// A 16-bit mono PCM WAV file with a sine tone.
inline bool WriteWav(const std::string& path, double seconds, double hertz) {
    const uint32_t rate = 22050;
    const auto samples = static_cast<uint32_t>(seconds * rate);
    std::string data;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](uint16_t v) {
        data.push_back(static_cast<char>(v & 0xFF));
        data.push_back(static_cast<char>(v >> 8));
    };
    data += "RIFF";
    put32(36 + samples * 2);
    data += "WAVEfmt ";
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    data += "data";
    put32(samples * 2);
    for (uint32_t i = 0; i < samples; ++i) {
        put16(static_cast<uint16_t>(
            static_cast<int16_t>(8000 * std::sin(2 * M_PI * hertz * i / rate))));
    }
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) &&
           file.write(data.data(), static_cast<qint64>(data.size())) ==
               static_cast<qint64>(data.size());
}

// Opens SDL's audio and the mixer; "" or the error.
inline std::string OpenMixer() {
    if (SDL_Init(SDL_INIT_AUDIO) != 0) return SDL_GetError();
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 512) != 0) return Mix_GetError();
    return {};
}
inline void CloseMixer() {
    Mix_CloseAudio();
    SDL_Quit();
}

}  // namespace SoundTest
