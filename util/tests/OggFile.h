// Writes a short Ogg Vorbis tone for the sound tests (libvorbisenc).
#pragma once

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace SoundTest {

// Writes a mono sine wave at a quarter of full volume. Returns false if the file cannot be opened,
// the encoder refuses the settings or the final close fails.
inline bool WriteOgg(const std::string& path, double seconds, double hertz) {
    const int rate = 22050;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, rate, 0.3f) != 0) {
        vorbis_info_clear(&info);
        std::fclose(out);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_page page;
    ogg_packet packet;

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing forces the headers out even though they do not fill a page, because Vorbis audio
    // has to begin on a new page.
    while (ogg_stream_flush(&stream, &page) != 0) {
        std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), out);
        std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), out);
    }

    const int total = static_cast<int>(seconds * rate);
    int written = 0;
    bool end = false;
    while (!end) {
        // Half a second is 11025 samples: ten chunks of 1024 and one of 785. The next round gets 0
        // and ends the stream.
        const int chunk = std::min(1024, total - written);
        if (chunk > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, chunk);
            // The phase counts from the start of the tone, so the wave runs on without a jump
            // between chunks.
            for (int i = 0; i < chunk; ++i) {
                buffer[0][i] =
                    0.25f * static_cast<float>(std::sin(2 * M_PI * hertz * (written + i) / rate));
            }
            written += chunk;
            vorbis_analysis_wrote(&dsp, chunk);
        } else {
            vorbis_analysis_wrote(&dsp, 0);  // end of stream
        }
        // One chunk can yield no block or several, so what is ready is drained before more samples
        // go in.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                // Gives out pages as they fill; the page marked as the last one ends the outer
                // loop.
                while (!end && ogg_stream_pageout(&stream, &page) != 0) {
                    std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), out);
                    std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), out);
                    if (ogg_page_eos(&page)) end = true;
                }
            }
        }
    }
    // The block and the encoder state refer to info, so info is cleared last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // Buffered data may be written only now, so a full disk can still show up here.
    return std::fclose(out) == 0;
}

}  // namespace SoundTest
