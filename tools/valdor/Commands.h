// The subcommands of `valdor` and the helpers they share. Each command returns
// the process exit status: 0 success, 1 the job failed (one line on stderr).
#pragma once

#include "Arguments.h"

#include <ZUL/ZUL.h>

#include <string>

namespace valdor
{

int RunNew(const Arguments& arguments);
int RunInfo(const Arguments& arguments);
int RunSave(const Arguments& arguments);
int RunRender(const Arguments& arguments);
int RunImportExs(const Arguments& arguments);

// Prints "valdor: <message>" on stderr and returns 1.
int Fail(const std::string& message);

// A command-line path as the engine wants it: absolute, without "." or "..".
std::string EnginePath(const std::string& path);

// Loads path (allowing exported files) with the --samples delegate, reporting
// every skipped sample on stderr. On failure prints the reason and returns false.
bool LoadInstrument(ZInstrument& instrument, const std::string& path, const Arguments& arguments);

} // namespace valdor
