// valdor-wavstat: prints the length and the peak level of an audio file, e.g.
// "length 22.030 s, 2 channels, 44100 Hz, peak -3.21 dBFS".
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <vector>

// Opens the single file argument with libsndfile and reads it in blocks of 4096 frames, keeping
// the largest absolute sample over all channels. It then prints the length, the channel count and
// the rate. The length is frames divided by the sample rate, or 0 when the rate is not positive.
// The peak is printed as 20·log10(peak), so a peak of 0.5 prints about -6.02 dBFS; a file whose
// samples are all zero prints -inf. Wrong usage exits with 2 and an unreadable file with 1.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: valdor-wavstat FILE\n");
        return 2;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(argv[1], SFM_READ, &info);
    if (!file)
    {
        std::fprintf(stderr, "valdor-wavstat: cannot read '%s': %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    std::vector<float> buffer(static_cast<size_t>(4096 * info.channels));
    double peak = 0.0;
    for (sf_count_t got; (got = sf_readf_float(file, buffer.data(), 4096)) > 0;)
        for (sf_count_t i = 0; i < got * info.channels; ++i)
            peak = std::fmax(peak, std::fabs(static_cast<double>(buffer[static_cast<size_t>(i)])));
    sf_close(file);

    const double seconds = info.samplerate > 0 ? static_cast<double>(info.frames) / info.samplerate : 0.0;
    std::printf("length %.3f s, %d channels, %d Hz, ", seconds, info.channels, info.samplerate);
    if (peak > 0.0)
        std::printf("peak %.2f dBFS\n", 20.0 * std::log10(peak));
    else
        std::printf("peak -inf dBFS (silence)\n");
    return 0;
}
