// Where new samples go: the key and velocity rectangle and root key of each
// file added to a group, from the options the user chose in the "Sample
// Mapping" box. Also reads note names out of file names.
//
// Plain C++ without the framework, so the arithmetic is tested on its own.
// Any thread (pure functions).
#pragma once

#include <ZUL/ZULTypes.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SamplePlacementOptions
{
    int keyLow = 0;
    int keyHigh = 127;
    int velocityLow = 0;
    int velocityHigh = 127;
    // Divide the range evenly over the files, by key and/or by velocity.
    bool distributeKeys = true;
    bool distributeVelocities = false;
    // Place each file on the note named in its file name (files without one
    // are distributed evenly as above).
    bool mapByNoteNames = false;
    // The octave number of middle C (note 60) in note names: 3 or 4.
    int middleCOctave = 3;
};

struct PlannedSample
{
    std::string path;
    tagZUL_Rect zone{}; // key low, key high, velocity high, velocity low
    int rootNote = 60;
};

// One entry per path, in the order of paths.
std::vector<PlannedSample> PlanSamplePlacement(const std::vector<std::string>& paths,
                                               const SamplePlacementOptions& options);

// The note a file name names, if any. The name's folder and extension are
// ignored; the rest is split into words at every character that is neither a
// letter, a digit nor '#'. The first word that is a note name wins: a letter A
// to G (either case), an optional '#' or 'b', an optional '-' and one octave
// digit ("C#3", "Bb2", "a2", "C-1"). Without one, the first word of two or
// three digits from 10 to 127 is read as a note number ("36", "060"); single
// digits and two-digit words with a leading zero are take and index numbers
// ("01", "1") and never notes. Words such as "mf", "v2", "rr1" or "Take12"
// contain letters besides a note name and are never read.
std::optional<int> NoteFromFileName(std::string_view path, int middleCOctave);

// "C3", "F#-2": the name of a note 0..127 with the given octave of middle C.
std::string NoteName(int note, int middleCOctave);
