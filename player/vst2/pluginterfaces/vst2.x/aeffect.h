// VST 2.4 binary interface, part 1: the effect structure, its callbacks and the
// opcodes of the 1.0 dispatcher. Clean-room declarations for this project.
//
// JUCE includes this file inside its own namespace, so it includes nothing and
// uses only built-in types.
#pragma once

typedef int VstInt32;
typedef short VstInt16;
// Pointer-sized; declared as long long, the type hosts and wrappers use for it on 64-bit.
typedef long long VstIntPtr;

#define VSTCALLBACK
#define kVstVersion 2400

struct AEffect;

// Host callback: (effect, opcode, index, value, ptr, opt) -> result.
typedef VstIntPtr(VSTCALLBACK* audioMasterCallback)(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float);
typedef VstIntPtr(VSTCALLBACK* AEffectDispatcherProc)(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float);
typedef void(VSTCALLBACK* AEffectProcessProc)(AEffect*, float**, float**, VstInt32);
typedef void(VSTCALLBACK* AEffectProcessDoubleProc)(AEffect*, double**, double**, VstInt32);
typedef void(VSTCALLBACK* AEffectSetParameterProc)(AEffect*, VstInt32, float);
typedef float(VSTCALLBACK* AEffectGetParameterProc)(AEffect*, VstInt32);

// The magic value 'VstP'.
enum
{
    kEffectMagic = 0x56737450
};

// The structure a plug-in's entry point returns; 192 bytes on LP64.
struct AEffect
{
    VstInt32 magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process; // accumulating; unused since 2.4
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;
    VstIntPtr resvd1; // host's
    VstIntPtr resvd2; // host's
    VstInt32 initialDelay;
    VstInt32 realQualities; // unused
    VstInt32 offQualities;  // unused
    float ioRatio;          // unused
    void* object;           // the plug-in's
    void* user;
    VstInt32 uniqueID;
    VstInt32 version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};

static_assert(sizeof(void*) == 8 && sizeof(VstIntPtr) == 8, "these declarations describe the 64-bit interface");
static_assert(__builtin_offsetof(AEffect, dispatcher) == 8);
static_assert(__builtin_offsetof(AEffect, numPrograms) == 40);
static_assert(__builtin_offsetof(AEffect, resvd1) == 64);
static_assert(__builtin_offsetof(AEffect, initialDelay) == 80);
static_assert(__builtin_offsetof(AEffect, object) == 96);
static_assert(__builtin_offsetof(AEffect, uniqueID) == 112);
static_assert(__builtin_offsetof(AEffect, processReplacing) == 120);
static_assert(__builtin_offsetof(AEffect, future) == 136);
static_assert(sizeof(AEffect) == 192);

// AEffect::flags bits.
enum VstAEffectFlags
{
    effFlagsHasEditor = 1 << 0,
    effFlagsHasClip = 1 << 1,
    effFlagsHasVu = 1 << 2,
    effFlagsCanMono = 1 << 3,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsExtIsAsync = 1 << 10,
    effFlagsExtHasBuffer = 1 << 11,
    effFlagsCanDoubleReplacing = 1 << 12
};

// Host-to-plug-in opcodes, first part (0..44); the rest are in aeffectx.h.
enum AEffectOpcodes
{
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effGetVu = 9,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditDraw = 16,
    effEditMouse = 17,
    effEditKey = 18,
    effEditIdle = 19,
    effEditTop = 20,
    effEditSleep = 21,
    effIdentify = 22,
    effGetChunk = 23,
    effSetChunk = 24,
    effNumOpcodes = 25
};

// Plug-in-to-host opcodes, first part.
enum AudioMasterOpcodes
{
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4
};

enum
{
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 32
};
