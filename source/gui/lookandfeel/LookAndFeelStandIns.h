#pragma once

#include <JuceHeader.h>

// Placeholders for the nineteen shared look-and-feel classes, so that the shared services object can
// own and delete them before the theme system exists. Each is replaced by the real class (a
// CustomLookAndFeel for its module) when the look-and-feel layer is built; the names must stay.
// The services hold each in a SharedLookAndFeelSlot and never include this file: the processor's
// createSharedLookAndFeels (and the editor after a theme change) stores `new ClassName()` into the
// slot, which only needs the class complete there and derived from juce::LookAndFeel.
#define VEK_LOOK_AND_FEEL_STAND_IN(ClassName)                                                                          \
    class ClassName : public juce::LookAndFeel_V4                                                                      \
    {                                                                                                                  \
    public:                                                                                                            \
        ClassName() = default;                                                                                         \
        ~ClassName() override = default;                                                                               \
    };

VEK_LOOK_AND_FEEL_STAND_IN (DefaultLookAndFeel)
VEK_LOOK_AND_FEEL_STAND_IN (VEKscLookAndFeel)
VEK_LOOK_AND_FEEL_STAND_IN (VoiceSelectorLookAndFeel)
VEK_LOOK_AND_FEEL_STAND_IN (LadderLookAndFeel)
VEK_LOOK_AND_FEEL_STAND_IN (XpanderFilterLookAndFeel)
VEK_LOOK_AND_FEEL_STAND_IN (WestCoastFilterLookAndFeel)
VEK_LOOK_AND_FEEL_STAND_IN (OutLookAndFeel)
VEK_LOOK_AND_FEEL_STAND_IN (PIM2LookAndFeel)
VEK_LOOK_AND_FEEL_STAND_IN (VPSLookAndFeel)
VEK_LOOK_AND_FEEL_STAND_IN (VCALookAndFeel)
VEK_LOOK_AND_FEEL_STAND_IN (MPEInputLookAndFeel)
VEK_LOOK_AND_FEEL_STAND_IN (LFOLookAndFeel)
VEK_LOOK_AND_FEEL_STAND_IN (PresetExplorerLookAndFeel)
VEK_LOOK_AND_FEEL_STAND_IN (DualSlopeLookAndFeel)
VEK_LOOK_AND_FEEL_STAND_IN (SyncTempoDrawerLookAndFeel)
VEK_LOOK_AND_FEEL_STAND_IN (SpacerLookAndFeel)
VEK_LOOK_AND_FEEL_STAND_IN (MenuBarLookAndFeel)
VEK_LOOK_AND_FEEL_STAND_IN (PresetManagerUILookAndFeel)
VEK_LOOK_AND_FEEL_STAND_IN (SettingsLookAndFeel)

#undef VEK_LOOK_AND_FEEL_STAND_IN
