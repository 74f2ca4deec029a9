/*
 * Shared importer helpers. Warnings gathers per-kind use counts and file-wide notes and renders
 * them as lines; FilterVote reduces the filter requests of all regions to one instrument filter;
 * the parsers accept a number only when it spans the whole text.
 */
#include "import/ZImportRegion.h"

#include "ZUL/ZInstrument.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace foreign
{

void Warnings::Count(const std::string& what, const std::string& outcome)
{
    // Joining what and outcome means one thing with two different outcomes is counted as two
    // kinds; the linear search covers at most MaxKinds entries.
    const std::string key = what + ", " + outcome;
    const auto found =
        std::find_if(counted.begin(), counted.end(), [&](const auto& entry) { return entry.first == key; });
    if (found != counted.end())
        ++found->second;
    else if (counted.size() < MaxKinds)
        counted.emplace_back(key, 1);
    else
        ++uncounted;
}

void Warnings::Note(const std::string& text)
{
    if (std::find(notes.begin(), notes.end(), text) == notes.end()) notes.push_back(text);
}

std::vector<std::string> Warnings::Lines() const
{
    // Notes come first, then counts in the order first met. A count of 1 gives "1 region uses",
    // any other count "regions use".
    std::vector<std::string> lines = notes;
    for (const auto& [key, count] : counted)
        lines.push_back(std::to_string(count) + " " + unit + (count == 1 ? " uses " : "s use ") + key);
    if (uncounted > 0)
        lines.push_back("and " + std::to_string(uncounted) + " more uses of other things, not imported");
    return lines;
}

void FilterVote::Add(int32_t voteType, float voteCutoff)
{
    // The first vote sets the reference and every later vote is compared with it; cutoffs within
    // 0.5 Hz agree, so 1000 and 1000.4 do.
    if (votes++ == 0)
    {
        type = voteType;
        cutoffHz = voteCutoff;
    }
    else if (voteType != type || std::fabs(voteCutoff - cutoffHz) > 0.5f)
        disagree = true;
}

void FilterVote::Apply(ZInstrument& instrument, Warnings& warnings) const
{
    if (disagree)
    {
        warnings.Note("the filter settings differ between regions; the instrument has one filter, left off");
        return;
    }
    if (votes == 0 || type == ZUL_FilterNone) return;
    // The instrument's cutoff runs linearly from 20 Hz (0) to 20000 Hz (1).
    instrument.record.filterType = type;
    // For example, 1010 Hz gives (1010 - 20) / 19980 ≈ 0.0495, and anything below 20 Hz gives 0.
    instrument.record.filterCutoff = std::clamp((cutoffHz - 20.0f) / 19980.0f, 0.0f, 1.0f);
}

std::optional<long long> ParseInteger(const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    // A leading '+' is skipped because from_chars rejects it. A lone "+" leaves an empty range,
    // which the first == last test then refuses.
    if (first != last && *first == '+') ++first;
    long long value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}

std::optional<double> ParseNumber(const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    // The fixed format rejects exponents, and the isfinite test keeps any infinite or NaN result
    // out.
    if (error != std::errc() || end != last || first == last || !std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace foreign
