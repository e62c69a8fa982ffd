#pragma once

#include "parameters/ParameterConstants.h"

#include <JuceHeader.h>

// What a tempo-sync drawer shows and binds. A control is built only when its flag is set and its
// parameter ID is not empty.
struct SyncDrawerConfig
{
    juce::String tempoSyncParameterID;
    juce::String keyboardParameterID;
    juce::String beatDivisionParameterID;
    juce::String syncModeParameterID;

    bool showTempoSync = true;
    bool showKeyboard = true;
    bool showBeatDivision = true;
    bool showSyncMode = true;

    juce::String tempoSyncCaption { "Tempo Sync" };
    juce::String keyboardCaption { "Keyboard" };

    // Both end in the placeholder entry that the boxes do not offer.
    juce::StringArray beatDivisionChoices { DSLOPE1_BEAT_DIVISION_CHOICES };
    juce::StringArray syncModeChoices { DSLOPE1_SYNC_MODE_CHOICES };

    int defaultDivision = 6;
    int defaultSyncMode = 0;
};
