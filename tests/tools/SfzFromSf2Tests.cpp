// The SFZ import against the SF2 import of the same presets: a SoundFont
// converted to SFZ by an independent tool (Polyphone) must map onto the same
// keys, velocities, roots, loops, tuning and levels as the SoundFont itself.
#include "ToolHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

namespace fs = std::filesystem;
using harness::Valdor;

namespace
{

constexpr const char* Polyphone = "/usr/bin/polyphone";
constexpr const char* GeneralMidiFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

struct Mapped
{
    long long keyLow, keyHigh, velocityLow, velocityHigh, root, loopMode, loopStart, loopEnd;
    double tune, gain, pan;
    auto Key() const { return std::tie(keyLow, velocityLow, keyHigh, velocityHigh, root); }
};

// The imported samples (after the fresh instrument's "Default Group"), in key order.
std::vector<Mapped> Samples(const std::string& project)
{
    const json::Value info = harness::Info(project);
    std::vector<Mapped> all;
    for (size_t g = 1; g < info["groups"].items.size(); ++g)
        for (const json::Value& sample : info["groups"][g]["samples"].items)
        {
            const json::Value& r = sample["record"];
            all.push_back({r["keyLow"].Integer(), r["keyHigh"].Integer(), r["velocityLow"].Integer(),
                           r["velocityHigh"].Integer(), r["rootNote"].Integer(), r["loopMode"].Integer(),
                           r["loopStart"].Integer(), r["loopEnd"].Integer(), r["tune"].Number(),
                           r["gain"].Number(), r["pan"].Number()});
        }
    std::sort(all.begin(), all.end(), [](const Mapped& a, const Mapped& b) { return a.Key() < b.Key(); });
    return all;
}

TEST(SfzFromSf2, MapsLikeTheSoundFontItCameFrom)
{
    if (!fs::exists(Polyphone) || !fs::exists(GeneralMidiFont))
        GTEST_SKIP() << "needs " << Polyphone << " and " << GeneralMidiFont;
    support::TempFolder folder;
    const harness::RunResult converted = harness::Run(
        "/usr/bin/env", {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + folder.Path().string(), Polyphone,
                         "-3", "-i", GeneralMidiFont, "-d", folder.Path().string()});
    ASSERT_EQ(converted.exitCode, 0) << converted.err;

    for (const auto& [name, program] : {std::pair{"Piano 1", 0}, std::pair{"Church Organ", 19}})
    {
        SCOPED_TRACE(name);
        const std::string sfz = folder.File(std::string("TimGM6mb/") + name + ".sfz");
        ASSERT_EQ(Valdor({"import", sfz, folder.File("from-sfz.qd2")}).exitCode, 0);
        ASSERT_EQ(Valdor({"import", GeneralMidiFont, folder.File("from-sf2.qd2"), "--preset",
                          "0:" + std::to_string(program)})
                      .exitCode,
                  0);
        const std::vector<Mapped> a = Samples(folder.File("from-sfz.qd2"));
        const std::vector<Mapped> b = Samples(folder.File("from-sf2.qd2"));
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
        {
            SCOPED_TRACE("key " + std::to_string(a[i].keyLow));
            EXPECT_EQ(a[i].Key(), b[i].Key());
            EXPECT_EQ(a[i].loopMode, b[i].loopMode);
            EXPECT_EQ(a[i].loopStart, b[i].loopStart);
            EXPECT_EQ(a[i].loopEnd, b[i].loopEnd);
            EXPECT_NEAR(a[i].tune, b[i].tune, 0.5);
            // Levels, centred voices: the SF2 import plays 0.4 of the attenuation A
            // and the sine pan law's 3 dB down, gain = -0.4 A - 3.0103; the
            // converter writes volume = -0.16 A (its own reading of the
            // attenuation), which is 0.4 (gain + 3.0103).
            if (std::abs(b[i].pan) < 0.05) EXPECT_NEAR(a[i].gain, 0.4 * (b[i].gain + 3.0103), 0.02);
        }
    }
}

} // namespace
