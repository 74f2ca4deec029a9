// The instrument: the root of the engine's model and its playback entry point.
#pragma once

#include "ZDsp.h"
#include "ZGroup.h"
#include "ZSample.h"
#include "ZULDelegate.h"
#include "ZULTypes.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class ZVoice;
class ZReverb;
struct ZBlockContext;

// Owns its groups (which own their samples), its voices and its effects.
//
// Threads (on each method): "control" means a user-interface or loading thread;
// "audio" the host's audio thread; "any" every thread. Structural changes are
// made only while the instrument is bypassed. Record fields are edited in place
// by control threads (single field writes) and read by the audio thread.
class ZUL_API ZInstrument : public ZULThreadClient
{
public:
    ZInstrument();
    ~ZInstrument() override;
    ZInstrument(const ZInstrument&) = delete;
    ZInstrument& operator=(const ZInstrument&) = delete;

    tagZUL_InstrumentRecord record{};
    std::string name;
    std::string vendor;
    int32_t playerSkinSize = 0;
    std::unique_ptr<uint8_t[]> playerSkin;
    std::string playerSkinName;
    std::string playerLayoutXML;
    std::vector<std::string> reservedList;

    // ---- model (control) ----
    void NewInstrument();
    void ClearInstrument();
    void UpdateProperty(); // any thread, also audio (MIDI controllers)
    ZGroup* CreateGroup(std::string groupName);
    void MoveGroup(int from, int to);
    void RemoveGroup(ZGroup* group);
    // Takes the group out of the list (and the active groups) without
    // destroying it, even the last one: the caller owns it. Null when the group
    // is not in the list.
    std::unique_ptr<ZGroup> ReleaseGroup(ZGroup* group);
    // Appends a group made for this instrument, such as a released one.
    void AdoptGroup(std::unique_ptr<ZGroup> group);
    void RemoveAllGroups();
    int GetGroupCount() const { return static_cast<int>(groups.size()); }
    ZGroup* GetGroup(int index) const;
    int GetGroupIndex(const ZGroup* group) const;
    int GetTotalSampleCount() const;
    ZSample* CreateSample(std::string path, tagZUL_Rect rect, uint8_t rootNote);

    // Group selection (control or audio).
    void SelectGroup(ZGroup* group);
    void DeselectGroup(ZGroup* group);
    void DeselectAllGroups();
    bool IsGroupSelected(ZGroup* group) const;
    void UpdateGroupSelection(ZGroup* group);
    int GetActiveGroupCount() const { return static_cast<int>(activeGroups.size()); }
    ZGroup* GetActiveGroup(int index) const;

    // The editor's current group (control).
    ZGroup* GetCurrentClientGroup() const { return currentClientGroup; }
    int GetCurrentClientGroupIndex() const;
    void SetCurrentClientGroup(int index);

    void CreatePlayerSkinBuffer(int size);
    void SetPlayerSkinName(const std::string& skinName) { playerSkinName = skinName; }
    void SetPlayerLayoutXML(const std::string& xml) { playerLayoutXML = xml; }

    void SetUIDelegate(ZULDelegate* delegate) { uiDelegate = delegate; }
    ZULDelegate* GetUIDelegate() const { return uiDelegate; }
    void SetSampleRate(float rate); // control, not while rendering
    float GetSampleRate() const { return sampleRate; }
    // Control threads only. Switching bypass on waits until a block being rendered
    // and a worker pass in progress have ended, so that afterwards neither the audio
    // thread nor the worker touches the groups, samples or voices.
    void SetBypass(bool on);
    bool IsBypassed() const { return bypass.load(); }
    int GetVersion() const;

    // ---- playback ----
    // any thread: queue one MIDI event; offset -1 stamps it from the clock.
    void AddMIDIMessage(uint8_t type, uint8_t channel, uint8_t data1, uint8_t data2, int offset);
    void AddMIDIMessage(const uint8_t* bytes, int offset);
    // audio: render frameCount frames into channelCount channel buffers.
    void ProcessAudio(float** channels, int channelCount, int frameCount, bool flag = false);
    void ProcessMIDI(int frame, bool lastFrame);
    void AllNotesOff(bool onlySustained, bool fast);
    void AllNotesKill();
    void SetPitchBend(float bend);
    float GetPitchBend() const { return lastPitchBend; }
    float GetPitchBendFactor() const { return pitchFactor; }
    bool PitchBending() const { return pitchBending; }
    float GetLFOValue() const;
    float GetLFOOutput() const { return lfoOutput; }
    int GetLastNote() const { return lastNote; }
    int GetVoiceCount() const { return static_cast<int>(voiceList.size()); }
    ZVoice* GetVoice(int index) const;

    // worker thread
    void ThreadProc() override;

    // ---- instrument files (control; the caller bypasses the instrument around Load) ----
#ifndef ZUL_PLAYER_BUILD
    // Writes a project file (sample paths) or an exported file (samples embedded).
    // The previous file at path survives any failure.
    bool Save(const std::string& path, bool exported);
#endif
    // Replaces the whole instrument by the file's content.
    bool Load(const std::string& path, bool allowExported);
    // Probes a file: returns its theme colour and sets text to the vendor or the
    // instrument name; 0 and text unchanged when it is not an instrument file.
    static uint32_t IsOurInstrument(const std::string& path, std::string& text, bool wantVendor);
    // Why the last Save or Load failed, for the user.
    const std::string& GetLastFileError() const { return lastFileError; }
#ifndef ZUL_PLAYER_BUILD
    // Control thread, instrument bypassed by the caller: appends an EXS24 file's groups and zones.
    bool LoadEXS(const std::string& path);
#endif

    // Pan law shared by the instrument and its samples; a NaN pan changes nothing.
    static void ComputePanGains(float pan, float& left, float& right);

    // Derived instrument gains read by the voices (audio).
    float leftPanGain = 1.0f;
    float rightPanGain = 1.0f;

protected:
    void DefaultProperty();
    void FlushPendingProperty();
    void CreateVoices();
    void FreeVoices();
    void ResetControllers();
    void SwitchGroup(const tagZUL_MIDI& event);
    void NoteOn(ZGroup* group, const tagZUL_MIDI& event);
    ZVoice* FindAvailableVoice();
    ZVoice* FindNoteOffVoice(uint8_t note, uint8_t channelTag);
    void ReleaseChokeVoices(int cluster);
    // Audio thread, after ProcessMIDI (frame): the next frame of the block at
    // which an event is due, or frameCount when none is.
    int NextMIDIFrame(int frame, int frameCount) const;

private:
    friend class ZGroup;
    // The frame-by-frame renderer that the block rendering is checked against.
    friend class ZReferenceRenderer;

    // Audio thread: frames start.. of one segment of a block (no event due inside).
    void RenderSegment(ZBlockContext& block, float** channels, int channelCount, int start, int frames);

    std::vector<ZGroup*> groups;
    std::vector<ZVoice*> voiceList;
    std::vector<ZVoice*> voiceArray;
    std::vector<ZGroup*> activeGroups;

    // Per-note and controller state (audio).
    uint8_t noteVelocity[128];
    double noteTime[128];
    uint8_t controllerValue[128]{};
    uint8_t programNumber = 0;

    ZGroup* currentClientGroup = nullptr;
    FILE* exportedStream = nullptr; // open while samples embedded in a loaded exported file exist
    std::string lastFileError;
    std::atomic<bool> bypass{false};
    // Set while the audio thread renders a block / the worker serves this instrument.
    std::atomic<bool> rendering{false};
    std::atomic<bool> refilling{false};
    bool sustainPedal = false;
    int lastNote = 60;
    ZULDelegate* uiDelegate = nullptr;

    ZLFO lfo;
    float lfoOutput = 0.0f;
    std::unique_ptr<ZReverb> reverb;
    ZBiquad filterLeft;
    ZBiquad filterRight;

    float pitchFactor = 1.0f;
    float pitchFactorTarget = 1.0f;
    bool pitchBending = false;
    float lastPitchBend = 0.0f;
    int32_t pitchBendRange = 2;

    float gain = 1.0f;
    float gainTarget = 1.0f;
    float sampleRate = 44100.0f;

    // MIDI queues. MidiQueues, its factory and its deleter are defined together
    // in ZInstrumentMIDI.cpp, so that only that file needs the complete type.
    struct MidiQueues;
    struct MidiQueuesDeleter
    {
        void operator()(MidiQueues* queues) const;
    };
    static MidiQueues* NewMidiQueues();
    std::unique_ptr<MidiQueues, MidiQueuesDeleter> midi;
};
