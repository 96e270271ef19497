#include "view/sound.h"

#include "io/file_name.h"

#include <alsa/asoundlib.h>
#include <sndfile.h>
#include <vector>

namespace {

// ALSA reports a missing card or configuration on stderr; the editor stays silent instead.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

constexpr sf_count_t kChunkFrames = 4096;
constexpr int kMaxRetries = 8;
constexpr unsigned kLatencyMicroseconds = 200000;

// Writes all frames of `samples`, recovering from underruns; false when the device gave up.
bool WriteFrames(snd_pcm_t* pcm, const short* samples, sf_count_t frames, int channels) {
    int failures = 0;
    while (frames > 0) {
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm, samples, snd_pcm_uframes_t(frames));
        if (n > 0) {
            samples += n * channels;
            frames -= n;
            failures = 0;
            continue;
        }
        if (++failures > kMaxRetries)
            return false;
        if (n < 0 && snd_pcm_recover(pcm, int(n), 1) < 0)
            return false;
    }
    return true;
}

void Play(SNDFILE* sound, const SF_INFO& info) {
    snd_pcm_t* pcm = nullptr;
    // Opened without blocking so that a busy device does not hold the editor; the writes
    // below block until the device has taken the frames.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return;
    bool ok = snd_pcm_nonblock(pcm, 0) == 0 &&
              snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                                 unsigned(info.channels), unsigned(info.samplerate), 1,
                                 kLatencyMicroseconds) == 0;
    std::vector<short> buffer(size_t(kChunkFrames) * size_t(info.channels));
    while (ok) {
        const sf_count_t frames = sf_readf_short(sound, buffer.data(), kChunkFrames);
        if (frames <= 0)
            break;
        ok = WriteFrames(pcm, buffer.data(), frames, info.channels);
    }
    if (ok)
        snd_pcm_drain(pcm); // waits until the last frame has been played
    else
        snd_pcm_drop(pcm);
    snd_pcm_close(pcm);
}

} // namespace

void PlaySoundSync(const QString& path) {
    if (path.isEmpty())
        return;
    SF_INFO info{};
    SNDFILE* sound = sf_open(EncodeFileName(path).constData(), SFM_READ, &info);
    if (!sound)
        return;
    if (info.channels > 0 && info.channels <= 64 && info.samplerate > 0) {
        snd_lib_error_set_handler(IgnoreAlsaError);
        Play(sound, info);
    }
    sf_close(sound);
}
