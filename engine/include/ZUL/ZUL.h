// The engine library's public interface.
#pragma once

#include "ZDsp.h"
#include "ZGroup.h"
#include "ZInstrument.h"
#include "ZReverb.h"
#include "ZSample.h"
#include "ZSoundFile.h"
#include "ZULDelegate.h"
#include "ZULTypes.h"
#include "ZULUtil.h"
#include "ZVoice.h"
