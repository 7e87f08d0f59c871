// A PSS movie file of arbitrary bytes through the demultiplexer and the video
// decoder: every packet, sound header and picture the input makes up.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/movie_video_decoder.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int fd = memfd_create("pss", 0);
    if (ftruncate(fd, 0) != 0 || (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    zimbrel::audio::PssDemuxer demuxer;
    std::string error;
    FUZZ_CHECK(demuxer.open(path, error));
    zimbrel::audio::PssVideoPayload video;
    std::vector<std::int16_t> sound;
    std::size_t steps = 0;
    while (demuxer.nextPacket(video, sound) != zimbrel::audio::PssPacket::End) {
        FUZZ_CHECK(sound.size() % 2 == 0);
        FUZZ_CHECK(video.bytes.size() <= 65535);
        FUZZ_CHECK(++steps <= size);  // every packet consumes at least one byte
    }
    const zimbrel::audio::MovieAudioFormat& format = demuxer.audioFormat();
    if (format.valid) {
        FUZZ_CHECK(format.channels == 1 || format.channels == 2);
        FUZZ_CHECK(format.interleave >= 1 && format.interleave <= 1048576);
        FUZZ_CHECK(format.format != 16 || format.interleave % 16 == 0);  // whole compressed units
    }

    zimbrel::audio::MovieVideoDecoder decoder;
    FUZZ_CHECK(decoder.open(path, error));
    zimbrel::audio::MovieFrame frame;
    while (decoder.nextFrame(frame)) {
        FUZZ_CHECK(frame.pixels.size() == static_cast<std::size_t>(frame.width) * frame.height * 4);
    }
    return 0;
}
