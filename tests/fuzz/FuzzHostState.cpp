// libFuzzer driver for the player's host state chunk: whatever bytes a session
// file holds reach this parser. An accepted chunk (a name and complete records)
// must be exactly what the writer makes from the name and records it yields,
// and must parse again to the same name and records.
#include "player/processor/HostStateChunk.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

void Require(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "fuzz_host_state: %s\n", what);
    std::abort();
}

bool SameRecords(const hoststate::Records& a, const hoststate::Records& b)
{
    return a.hasGroups == b.hasGroups && a.groupCount == b.groupCount && a.clientIndex == b.clientIndex &&
           a.groups.size() == b.groups.size() &&
           std::memcmp(&a.instrument, &b.instrument, sizeof a.instrument) == 0 &&
           (a.groups.empty() ||
            std::memcmp(a.groups.data(), b.groups.data(), a.groups.size() * sizeof a.groups[0]) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto split = hoststate::SplitName(data, size);
    if (!split) return 0;
    Require(split->recordsStart <= size && split->name.size() + 1 == split->recordsStart,
            "the name does not end at its terminator");

    const auto records = hoststate::ParseRecords(data + split->recordsStart, size - split->recordsStart);
    Require(records.groups.size() == (records.hasGroups ? static_cast<size_t>(records.groupCount) : 0),
            "the group list does not match the group count");

    tagZUL_InstrumentRecord live{};
    hoststate::CopyRestorableInstrumentFields(live, records.instrument);

    if (!records.hasGroups || split->name.size() > hoststate::MaxNameBytes) return 0;
    const auto rebuilt =
        hoststate::Build(split->name, records.instrument, records.groups, records.clientIndex);
    Require(rebuilt.size() <= size && std::memcmp(rebuilt.data(), data, rebuilt.size()) == 0,
            "an accepted chunk is not what the writer makes from its records");

    const auto again = hoststate::SplitName(rebuilt.data(), rebuilt.size());
    Require(again && again->name == split->name, "a rebuilt chunk gave another name");
    const auto reparsed =
        hoststate::ParseRecords(rebuilt.data() + again->recordsStart, rebuilt.size() - again->recordsStart);
    Require(SameRecords(records, reparsed), "a rebuilt chunk gave other records");
    return 0;
}
