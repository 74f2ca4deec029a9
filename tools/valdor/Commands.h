// The subcommands of `valdor` and the helpers they share. Each command returns
// the process exit status: 0 success, 1 the job failed (one line on stderr),
// 2 an output that is one of the command's inputs (nothing is written).
#pragma once

#include "Arguments.h"

#include <ZUL/ZUL.h>

#include <string>
#include <vector>

namespace valdor
{

int RunNew(const Arguments& arguments);
int RunInfo(const Arguments& arguments);
int RunSave(const Arguments& arguments);
int RunRender(const Arguments& arguments);
int RunImportExs(const Arguments& arguments);
int RunExport(const Arguments& arguments);
int RunImport(const Arguments& arguments);

// Prints "valdor: <message>" on stderr and returns 1.
int Fail(const std::string& message);
// message, followed by the engine's own reason in parentheses when it says more.
std::string WithEngineReason(std::string message, const std::string& reason);
// A path in single quotes, as messages show it.
std::string Quoted(const std::string& path);

// A command-line path as the engine wants it: absolute, without "." or "..".
std::string EnginePath(const std::string& path);

constexpr int ExitUsage = 2;

// Loads path (allowing exported files) with the --samples delegate, reporting
// every skipped sample on stderr (and counting them into skipped when given).
// On failure prints the reason and returns false.
bool LoadInstrument(ZInstrument& instrument, const std::string& path, const Arguments& arguments,
                    size_t* skipped = nullptr);

// A file a command reads, by what it is to the command ("instrument", "MIDI file").
struct InputFile
{
    std::string role;
    std::string path;
};
// The inputs a loaded instrument keeps reading: its sample files.
std::vector<InputFile> SampleFiles(const ZInstrument& instrument);
// False, with one line on stderr naming both files, when output is the same
// file as one of inputs (compared as the files they lead to, so that links and
// other spellings of a path are caught).
bool OutputIsNoInput(const std::string& output, const std::vector<InputFile>& inputs);

} // namespace valdor
