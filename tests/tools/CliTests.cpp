// `valdor` new, info and save, driven through the built binary.
#include "ToolHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

using harness::Info;
using harness::Valdor;

namespace
{

// One case of the parameterized usage test: a label that becomes the test name's suffix, and the
// command line passed to the binary.
struct UsageCase
{
    const char* name;
    std::vector<std::string> arguments;
};

class UsageErrors : public ::testing::TestWithParam<UsageCase>
{
};

TEST_P(UsageErrors, ExitWithTwoAndTheUsage)
{
    // None of the named files exist, so these command lines must be refused as usage errors (exit
    // 2) before any file is looked at, rather than failing later with exit 1.
    const harness::RunResult result = Valdor(GetParam().arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    // rfind from position 0 returns 0 only when stderr starts with the prefix.
    EXPECT_EQ(result.err.rfind("valdor: ", 0), 0u) << result.err;
    // A line from the start and one from further into the general usage must both appear, so the
    // whole usage is printed rather than one command's help.
    EXPECT_NE(result.err.find("usage: valdor new OUT.qd2"), std::string::npos);
    EXPECT_NE(result.err.find("valdor import-exs EXSFILE OUT.qd2 [--samples DIR]"), std::string::npos);
}

// The lambda uses each case's name as the suffix of the generated test name, so a failure names
// the command line that caused it.
INSTANTIATE_TEST_SUITE_P(Cli, UsageErrors,
                         ::testing::ValuesIn(std::vector<UsageCase>{
                             {"NoCommand", {}},
                             {"UnknownCommand", {"play", "a.qd2"}},
                             {"ImportWithoutOutput", {"import-exs", "a.exs"}},
                             {"ImportExported", {"import-exs", "a.exs", "b.qd2", "--exported"}},
                             {"MissingFile", {"new"}},
                             {"ExtraFile", {"info", "a.qd2", "b.qd2"}},
                             {"UnknownOption", {"info", "a.qd2", "--verbose"}},
                             {"OptionOfAnotherCommand", {"info", "a.qd2", "--pcm16"}},
                             {"SamplesWithoutFolder", {"info", "a.qd2", "--samples"}},
                             {"OddChannels", {"render", "a.qd2", "b.mid", "c.wav", "--channels", "3"}},
                             {"TooManyChannels", {"render", "a.qd2", "b.mid", "c.wav", "--channels", "34"}},
                             {"ZeroBlock", {"render", "a.qd2", "b.mid", "c.wav", "--block", "0"}},
                             {"RateNotANumber", {"render", "a.qd2", "b.mid", "c.wav", "--rate", "44k"}},
                             {"NegativeTail", {"render", "a.qd2", "b.mid", "c.wav", "--tail=-1"}},
                             {"FlagWithValue", {"render", "a.qd2", "b.mid", "c.wav", "--pcm16=yes"}},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Cli, HelpGoesToStandardOutput)
{
    // Help that is asked for succeeds: exit 0 with the text on stdout, unlike the usage errors,
    // which go to stderr with exit 2.
    const harness::RunResult result = Valdor({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find("usage: valdor"), std::string::npos);
    EXPECT_EQ(result.err, "");
}

TEST(Cli, VersionNamesTheProgram)
{
    for (const char* option : {"--version", "-V"})
    {
        const harness::RunResult result = Valdor({option});
        EXPECT_EQ(result.exitCode, 0) << option;
        // regex_match must cover the whole output: the name, a space, two dot-separated numbers
        // and exactly one newline.
        EXPECT_TRUE(std::regex_match(result.out, std::regex("valdor [0-9]+\\.[0-9]+\n"))) << result.out;
        EXPECT_EQ(result.err, "");
    }
}

// Each way of asking about one command shows that command alone: its files,
// every option with its range and default, and an example.
TEST(Cli, CommandHelpShowsItsOptionsRangesAndAnExample)
{
    // Fragments expected in the render help. The trailing spaces and the leading newline pin each
    // fragment to where it sits in its line.
    const std::vector<std::string> render = {
        "usage: valdor render INSTRUMENT MIDIFILE OUT.wav",
        "  INSTRUMENT ",
        "  OUT.wav ",
        "--rate HZ ",
        "from 1000 to 768000 (default 44100)",
        "--block FRAMES ",
        "from 1 to 65536 (default 512)",
        "--channels N ",
        "even number from 2 to 32 (default 2)",
        "--tail SECONDS ",
        "from 0 to 3600 (default 2)",
        "--pcm16 ",
        "--samples DIR ",
        "\nexample: valdor render ",
    };
    const std::vector<std::string> save = {"usage: valdor save INSTRUMENT OUT", "--exported ",
                                           "--drop-missing ", "--samples DIR ", "\nexample: valdor save "};
    // expected refers to one of the two vectors above, so several cases share one list.
    const struct
    {
        std::vector<std::string> arguments;
        const std::vector<std::string>& expected;
    } cases[] = {
        {{"help", "render"}, render},
        {{"render", "--help"}, render},
        {{"render", "-h"}, render},
        {{"render", "a.qd2", "--tail", "0x10", "-h"}, render}, // help wins over a wrong value
        {{"save", "--help"}, save},
        {{"help", "save"}, save},
    };
    for (const auto& c : cases)
    {
        const harness::RunResult result = Valdor(c.arguments);
        EXPECT_EQ(result.exitCode, 0) << c.arguments[0] << " " << c.arguments[1];
        EXPECT_EQ(result.err, "");
        for (const std::string& part : c.expected)
            EXPECT_NE(result.out.find(part), std::string::npos) << part << "\n" << result.out;
        // Only the general usage mentions import-exs, so its absence shows that just the requested
        // command's help was printed.
        EXPECT_EQ(result.out.find("import-exs"), std::string::npos) << "the general usage\n" << result.out;
    }
    // Help for an unknown command is a usage error with exit 2.
    EXPECT_EQ(Valdor({"help", "play"}).exitCode, 2);
}

// Option values are plain decimal numbers; anything else gets the option's
// one-line range message.
TEST(Cli, NumbersAreOnlyPlainDecimals)
{
    const struct
    {
        const char* option;
        const char* value;
    } refused[] = {
        {"--tail", "0x10"},   {"--tail", "inf"},     {"--tail", "nan"},    {"--tail", " 1"},
        {"--tail", "1 "},     {"--tail", "1e1"},     {"--tail", "-1"},     {"--tail", "."},
        {"--rate", "0xAC44"}, {"--rate", " 44100"},  {"--rate", "+44100"}, {"--rate", "44100.0"},
        {"--block", "1e2"},   {"--channels", "0x2"},
    };
    // The message for each option. The whole first stderr line is the prefix, the message, and
    // then the refused value in quotes, for example ending in ", not '0x10'".
    const std::map<std::string, std::string> messages = {
        {"--tail", "--tail needs a number of seconds from 0 to 3600"},
        {"--rate", "--rate needs a whole number of hertz from 1000 to 768000"},
        {"--block", "--block needs a whole number of frames from 1 to 65536"},
        {"--channels", "--channels needs an even number from 2 to 32"},
    };
    for (const auto& c : refused)
    {
        const harness::RunResult result = Valdor({"render", "a.qd2", "b.mid", "c.wav", c.option, c.value});
        EXPECT_EQ(result.exitCode, 2) << c.option << " '" << c.value << "'";
        // at(0) throws when stderr is empty, which gtest reports as a failure instead of reading
        // past the end.
        EXPECT_EQ(result.ErrLines().at(0), "valdor: " + messages.at(c.option) + ", not '" + c.value + "'");
    }
    // Accepted values get past the parser to the missing MIDI file.
    for (const char* tail : {"1.5", "+1", ".5", "0", "3600", "2."})
    {
        // Exit 1 rather than 2 means the value passed the parser and the run failed later on the
        // missing b.mid. A leading '+', '.5' and '2.' are accepted for --tail, while the
        // whole-number options above refuse a sign or a decimal point.
        const harness::RunResult result = Valdor({"render", "a.qd2", "b.mid", "c.wav", "--tail", tail});
        EXPECT_EQ(result.exitCode, 1) << tail << "\n" << result.err;
    }
}

TEST(Cli, NewInstrumentHoldsTheDefaults)
{
    support::TempFolder folder;
    // The second argument runs the binary inside the folder, so the relative name must land there.
    const harness::RunResult made = Valdor({"new", "fresh.qd2"}, folder.Path().string());
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(made.out + made.err, "");
    ASSERT_TRUE(std::filesystem::exists(folder.File("fresh.qd2"))) << "relative to the current folder";

    // Info runs the info command and parses its JSON output; values are compared as text, and
    // flags through their boolean member.
    const json::Value info = Info(folder.File("fresh.qd2"));
    EXPECT_EQ(info["file"].text, folder.File("fresh.qd2"));
    EXPECT_FALSE(info["exported"].boolean);
    EXPECT_EQ(info["version"].text, "255");
    EXPECT_EQ(info["name"].text, "Untitled");
    EXPECT_EQ(info["vendor"].text, "Quenlabs");
    EXPECT_EQ(info["playerSkinName"].text, "");
    EXPECT_EQ(info["playerSkinSize"].text, "0");
    EXPECT_NE(info["playerLayoutXML"].text.find("<player"), std::string::npos);
    EXPECT_EQ(info["currentClientGroup"].text, "0");

    const json::Value& record = info["instrument"];
    const std::vector<std::string> instrumentFields = {"bufferSize",      "bufferSizePending",
                                                       "precision",       "precisionPending",
                                                       "diskStreaming",   "diskStreamingPending",
                                                       "maxVoices",       "maxVoicesPending",
                                                       "resampleQuality", "velocityCurve",
                                                       "voiceMode",       "glideTime",
                                                       "volume",          "pan",
                                                       "lfoWaveform",     "lfoDestination",
                                                       "lfoDepthSource",  "lfoRate",
                                                       "lfoDepth",        "reverbAmount",
                                                       "ampRangeLow",     "ampRangeHigh",
                                                       "filterType",      "filterCutoff",
                                                       "themeColour",     "outputLimiting"};
    // Keys are compared in order, so any added, missing or reordered field fails the test.
    EXPECT_EQ(record.Keys(), instrumentFields);
    // Only these fields are checked for values; the others are pinned by name alone.
    const std::vector<std::pair<std::string, std::string>> defaults = {
        {"bufferSize", "44100"},  {"precision", "1"},      {"diskStreaming", "1"}, {"maxVoices", "32"},
        {"resampleQuality", "2"}, {"lfoDestination", "1"}, {"lfoRate", "3"},       {"ampRangeLow", "-48"},
        {"volume", "0"},          {"themeColour", "0"},    {"outputLimiting", "1"}};
    for (const auto& [field, value] : defaults)
        EXPECT_EQ(record[field].text, value) << field;

    // A new instrument holds exactly one group, and that group has no samples.
    ASSERT_EQ(info["groups"].items.size(), 1u);
    const json::Value& group = info["groups"][0];
    EXPECT_EQ(group["name"].text, "Default Group");
    EXPECT_TRUE(group["active"].boolean);
    EXPECT_EQ(group["record"].Keys(), (std::vector<std::string>{"selectionMode",  "selectChannel",
                                                                "keySwitchNote",  "selectController",
                                                                "controllerLow",  "controllerHigh",
                                                                "selectProgram",  "overlapMode",
                                                                "attackFactor",   "decayFactor",
                                                                "sustainFactor",  "releaseFactor",
                                                                "keyLow",         "keyHigh",
                                                                "velocityHigh",   "velocityLow",
                                                                "releaseTrigger", "releaseTriggerDecay",
                                                                "gain",           "disabled",
                                                                "outputPair",     "pan",
                                                                "selected"}));
    EXPECT_EQ(group["record"]["selectController"].text, "1");
    EXPECT_EQ(group["record"]["keyHigh"].text, "127");
    EXPECT_EQ(group["record"]["selected"].text, "1");
    EXPECT_TRUE(group["samples"].items.empty());
}

TEST(Cli, SampleEntriesListEveryField)
{
    support::TempFolder folder;
    // The fixture instrument's first sample is tone.wav inside folder, and its second group is
    // inactive.
    const json::Value info = Info(harness::WriteFixtureInstrument(folder));
    const json::Value& sample = info["groups"][0]["samples"][0];
    EXPECT_EQ(sample.Keys(),
              (std::vector<std::string>{"path", "channels", "sampleRate", "frames", "record", "derived"}));
    EXPECT_EQ(sample["path"].text, folder.File("tone.wav"));
    EXPECT_EQ(sample["channels"].text, "1");
    EXPECT_EQ(sample["sampleRate"].text, "44100");
    // 132300 frames at 44100 Hz is three seconds, and sampleEnd holds the last frame index,
    // 132299.
    EXPECT_EQ(sample["frames"].text, "132300");
    EXPECT_EQ(sample["record"].Keys(),
              (std::vector<std::string>{"rootNote",    "keyLow",      "keyHigh",        "velocityHigh",
                                        "velocityLow", "loopMode",    "sampleStart",    "sampleEnd",
                                        "loopStart",   "loopEnd",     "gain",           "pan",
                                        "attackTime",  "decayTime",   "sustainLevel",   "releaseTime",
                                        "tune",        "staticPitch", "staticVelocity", "chokeCluster"}));
    EXPECT_EQ(sample["record"]["sampleEnd"].text, "132299");
    EXPECT_EQ(sample["record"]["pan"].text, "0.100000001"); // float32 0.1, round-trip digits
    EXPECT_EQ(sample["derived"].Keys(),
              (std::vector<std::string>{"attackCoefficient", "decayCoefficient", "releaseCoefficient",
                                        "sustainGain", "panLeft", "panRight", "gainLinear"}));
    // 10^(-1.5 / 20) is 0.8413951.
    EXPECT_NEAR(sample["derived"]["gainLinear"].Number(), 0.8413951, 1e-6); // -1.5 dB
    EXPECT_EQ(info["instrument"]["themeColour"].text, "3735928559");
    EXPECT_EQ(info["groups"][1]["active"].boolean, false);
}

// Info of a copy equals info of the original, apart from the file name (and,
// for an exported copy, the flag and the sample paths, which then are empty).
TEST(Cli, SaveKeepsEverythingInfoShows)
{
    support::TempFolder folder;
    const std::string original = harness::WriteFixtureInstrument(folder);
    const std::string project = folder.File("copy.qd2"), exported = folder.File("copy.zul");
    // The same original is saved twice, once as a project and once with --exported.
    for (const auto& [out, flags] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {project, {}}, {exported, {"--exported"}}})
    {
        std::vector<std::string> arguments{"save", original, out};
        arguments.insert(arguments.end(), flags.begin(), flags.end());
        const harness::RunResult saved = Valdor(arguments);
        ASSERT_EQ(saved.exitCode, 0) << saved.err;
        EXPECT_EQ(saved.out + saved.err, "");
    }

    json::Value before = Info(original), copy = Info(project), bundle = Info(exported);
    EXPECT_EQ(bundle["exported"].boolean, true);
    EXPECT_EQ(bundle["version"].text, "255");
    for (json::Value* info : {&before, &copy, &bundle})
        (*info)["file"] = (*info)["exported"] = json::Value{};
    // Equality compares the whole parsed tree, so any field that save loses or alters fails here.
    EXPECT_EQ(copy, before);

    ASSERT_EQ(bundle["groups"].items.size(), 2u);
    // before is stripped of its paths as well, so that the bundle can be compared with it; copy
    // was already compared with the paths in place.
    for (json::Value* info : {&before, &bundle})
        for (json::Value& group : (*info)["groups"].items)
            for (json::Value& sample : group["samples"].items)
            {
                // An exported copy stores no sample paths.
                if (info == &bundle) EXPECT_EQ(sample["path"].text, "");
                sample["path"] = json::Value{};
            }
    EXPECT_EQ(bundle, before);
}

TEST(Cli, FailuresNameTheFileInOneLine)
{
    support::TempFolder folder;
    const std::string garbage = folder.File("garbage.qd2");
    // Seventeen bytes of plain text, which is not an instrument file.
    harness::WriteBytes(
        garbage, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'n', 's', 't', 'r', 'u', 'm', 'e', 'n', 't'});
    const std::string missing = folder.File("missing.qd2");
    const std::string noFolder = folder.File("no/such/folder/out.qd2");
    const std::string fresh = folder.File("fresh.qd2");
    // fresh.qd2 is a valid instrument, used as the source of a save whose target folder does not
    // exist.
    ASSERT_EQ(Valdor({"new", fresh}).exitCode, 0);

    // Load and save failures from save are matched only as a prefix, because the text after the
    // quoted name is not fixed here.
    const struct
    {
        std::vector<std::string> arguments;
        std::string line;
    } cases[] = {
        {{"info", missing},
         "valdor: cannot load instrument '" + missing + "': Unable to load this instrument."},
        {{"info", garbage},
         "valdor: cannot load instrument '" + garbage + "': Unable to load this instrument."},
        {{"save", missing, fresh}, "valdor: cannot load instrument '" + missing + "'"},
        {{"new", noFolder},
         "valdor: cannot save instrument '" + noFolder + "': Unable to save project file."},
        {{"save", fresh, noFolder}, "valdor: cannot save instrument '" + noFolder + "'"},
    };
    for (const auto& c : cases)
    {
        const harness::RunResult result = Valdor(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.arguments[0];
        EXPECT_EQ(result.out, "");
        // The ASSERT ends the test at the first case whose error takes more than one line.
        ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
        EXPECT_EQ(result.err.rfind(c.line, 0), 0u) << result.err;
    }
    // A failed save must not create the missing folders on the way to its target.
    EXPECT_FALSE(std::filesystem::exists(folder.File("no")));
}

} // namespace
