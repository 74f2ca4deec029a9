#include "views/SamplePlacement.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace
{
constexpr int lowestNote = 0;
constexpr int highestNote = 127;

int ClampNote(int value)
{
    return std::clamp(value, lowestNote, highestNote);
}

struct Range
{
    int low;
    int high;
};

// Zone i of n when [low, high] is divided evenly: every zone is
// trunc((high - low + 1) / n) wide, so keys above the last zone stay unmapped
// unless stretchLast gives the remainder to the last zone. A step of 0 (more
// files than values) puts every file on the lowest value.
Range EvenShare(int low, int high, int i, int n, bool stretchLast)
{
    const double step = std::trunc(static_cast<double>(high - low + 1) / n);
    const int shareLow = static_cast<int>(low + step * i);
    int shareHigh = shareLow + static_cast<int>(step) - 1;
    if (stretchLast && i == n - 1) shareHigh = high;
    return {shareLow, std::max(shareLow, shareHigh)};
}

tagZUL_Rect Zone(Range keys, Range velocities)
{
    return {keys.low, keys.high, velocities.high, velocities.low};
}

// The even distribution of the options over count files, for file i.
PlannedSample EvenPlacement(const SamplePlacementOptions& o, int i, int count)
{
    const bool divide = count > 1;
    const Range keys = divide && o.distributeKeys ? EvenShare(o.keyLow, o.keyHigh, i, count, false)
                                                  : Range{o.keyLow, o.keyHigh};
    const Range velocities = divide && o.distributeVelocities
                                 ? EvenShare(o.velocityLow, o.velocityHigh, i, count, true)
                                 : Range{o.velocityLow, o.velocityHigh};
    return {{}, Zone(keys, velocities), (keys.low + keys.high) / 2};
}

// Files placed on the notes their names give. Each distinct root owns the keys
// from halfway to the root below it up to halfway to the root above it (the
// lower root keeps the middle key when they are an odd distance apart); the
// lowest root reaches down to the low key and the highest up to the high key.
// Files sharing a root share its zone and, when velocities are distributed,
// divide the velocity range in list order.
void PlaceByNames(const std::vector<std::pair<size_t, int>>& named, const SamplePlacementOptions& o,
                  std::vector<PlannedSample>& plan)
{
    std::map<int, std::vector<size_t>> filesByRoot;
    for (const auto& [index, root] : named)
        filesByRoot[root].push_back(index);

    for (auto it = filesByRoot.begin(); it != filesByRoot.end(); ++it)
    {
        const int root = it->first;
        const auto next = std::next(it);
        const int low =
            it == filesByRoot.begin() ? std::min(o.keyLow, root) : (std::prev(it)->first + root) / 2 + 1;
        const int high = next == filesByRoot.end() ? std::max(o.keyHigh, root) : (root + next->first) / 2;
        const auto& files = it->second;
        const int count = static_cast<int>(files.size());
        for (int i = 0; i < count; ++i)
        {
            const Range velocities = count > 1 && o.distributeVelocities
                                         ? EvenShare(o.velocityLow, o.velocityHigh, i, count, true)
                                         : Range{o.velocityLow, o.velocityHigh};
            PlannedSample& sample = plan[files[static_cast<size_t>(i)]];
            sample.zone = Zone({low, high}, velocities);
            sample.rootNote = root;
        }
    }
}

bool IsWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '#';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The pitch class of a note letter with its accidental ("C#", "Db", "a"). C
// flat (-1) and B sharp (12) move the octave, as they should.
std::optional<int> PitchClass(std::string_view word)
{
    if (word.empty() || word.size() > 2) return std::nullopt;
    static constexpr int letterClasses[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    if (letter < 'A' || letter > 'G') return std::nullopt;
    int pitchClass = letterClasses[letter - 'A'];
    if (word.size() == 2)
    {
        if (word[1] == '#')
            ++pitchClass;
        else if (word[1] == 'b')
            --pitchClass;
        else
            return std::nullopt;
    }
    return pitchClass;
}

std::optional<int> NoteOf(int pitchClass, int octave, int middleCOctave)
{
    const int note = (octave - middleCOctave + 5) * 12 + pitchClass;
    if (note < lowestNote || note > highestNote) return std::nullopt;
    return note;
}

// "C#3": a pitch class followed by one octave digit.
std::optional<int> NoteFromWord(std::string_view word, int middleCOctave)
{
    if (word.size() < 2 || !IsDigit(word.back())) return std::nullopt;
    const auto pitchClass = PitchClass(word.substr(0, word.size() - 1));
    if (!pitchClass) return std::nullopt;
    return NoteOf(*pitchClass, word.back() - '0', middleCOctave);
}

std::optional<int> NumberFromWord(std::string_view word)
{
    if (word.size() < 2 || word.size() > 3 || !std::all_of(word.begin(), word.end(), IsDigit))
        return std::nullopt;
    if (word.size() == 2 && word[0] == '0') return std::nullopt;
    const int number = std::stoi(std::string(word));
    if (number < 10 || number > highestNote) return std::nullopt;
    return number;
}
} // namespace

std::vector<PlannedSample> PlanSamplePlacement(const std::vector<std::string>& paths,
                                               const SamplePlacementOptions& options)
{
    SamplePlacementOptions o = options;
    o.keyLow = ClampNote(o.keyLow);
    o.keyHigh = std::max(ClampNote(o.keyHigh), o.keyLow);
    o.velocityLow = ClampNote(o.velocityLow);
    o.velocityHigh = std::max(ClampNote(o.velocityHigh), o.velocityLow);

    std::vector<PlannedSample> plan(paths.size());
    std::vector<std::pair<size_t, int>> named; // file index, root
    std::vector<size_t> unnamed;
    for (size_t i = 0; i < paths.size(); ++i)
    {
        plan[i].path = paths[i];
        const auto note = o.mapByNoteNames ? NoteFromFileName(paths[i], o.middleCOctave) : std::nullopt;
        if (note)
            named.emplace_back(i, *note);
        else
            unnamed.push_back(i);
    }

    PlaceByNames(named, o, plan);
    const int unnamedCount = static_cast<int>(unnamed.size());
    for (int i = 0; i < unnamedCount; ++i)
    {
        PlannedSample& sample = plan[unnamed[static_cast<size_t>(i)]];
        const PlannedSample even = EvenPlacement(o, i, unnamedCount);
        sample.zone = even.zone;
        sample.rootNote = even.rootNote;
    }
    return plan;
}

std::optional<int> NoteFromFileName(std::string_view path, int middleCOctave)
{
    std::string_view name = path.substr(path.find_last_of("/\\") + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);

    std::vector<std::string_view> words;
    std::vector<size_t> starts;
    for (size_t i = 0; i < name.size();)
    {
        if (!IsWordCharacter(name[i]))
        {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < name.size() && IsWordCharacter(name[end]))
            ++end;
        words.push_back(name.substr(i, end - i));
        starts.push_back(i);
        i = end;
    }

    for (size_t w = 0; w < words.size(); ++w)
    {
        if (auto note = NoteFromWord(words[w], middleCOctave)) return note;
        // "C-1": a pitch class, a minus sign and one octave digit, with nothing between.
        const bool minusFollows = w + 1 < words.size() && starts[w + 1] == starts[w] + words[w].size() + 1 &&
                                  name[starts[w + 1] - 1] == '-' && words[w + 1].size() == 1 &&
                                  IsDigit(words[w + 1][0]);
        const auto pitchClass = PitchClass(words[w]);
        if (minusFollows && pitchClass)
            if (auto note = NoteOf(*pitchClass, -(words[w + 1][0] - '0'), middleCOctave)) return note;
    }
    for (const auto word : words)
        if (auto number = NumberFromWord(word)) return number;
    return std::nullopt;
}

std::string NoteName(int note, int middleCOctave)
{
    static constexpr const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const int clamped = ClampNote(note);
    return names[clamped % 12] + std::to_string(clamped / 12 + middleCOctave - 5);
}
