#pragma once

#include "gui/editor/EditorContext.h"
#include "gui/editor/Menu.h"
#include "gui/editor/ModulationSelectorRow.h"
#include "gui/panels/DualSlopeGUI.h"
#include "gui/panels/LFOGUI.h"
#include "gui/panels/LadderGUI.h"
#include "gui/panels/LissajouModUI.h"
#include "gui/panels/MPEInputGUI.h"
#include "gui/panels/NoiseOscUI.h"
#include "gui/panels/OutGUI.h"
#include "gui/panels/PIM2GUI.h"
#include "gui/panels/PolyvoksFilterGUI.h"
#include "gui/panels/VCAGUI.h"
#include "gui/panels/VEKGUI.h"
#include "gui/panels/VPSUI.h"
#include "gui/panels/VoicesSelectGUI.h"
#include "gui/panels/WestCoastFilterGUI.h"
#include "gui/panels/XpanderFilterGUI.h"
#include "presets/PresetManager.h"

#include <type_traits>

// Which class fills each cell of the editor and of the modulation source row. The panels are built
// from the editor context or, as module panels usually are, from the parameter tree and the shared
// data; build() picks whichever constructor the class has.
namespace editorpanels
{
using MenuBar = Menu;
using MainOscillator = VEKGUI;
using VectorPhaseOscillator = VPSUI;
using NoiseOscillator = NoiseOscUI;
using LissajousModulator = LissajouModUI;
using VoiceSelector = VoicesSelectorGUI;
using LadderFilter = LadderGUI;
using XpanderFilter = XpanderFilterGUI;
using WestCoastFilter = WestCoastFilterGUI;
using PolyvoksFilter = PolyvoksFilterGUI;
using Amplifier = VCAGUI;
using Output = OutGUI;
using SourceSelector = ModulationSelectorRow;

using MPEInput = MPEInputGUI;
using LFO = LFOGUI;
using NoiseField = PIM2GUI;
using DualSlope = DualSlopeGUI;

// Builds one cell's panel; `extra` is what a panel of several kinds needs besides (the LFO's type).
template <typename Panel, typename... Extra>
Panel build (EditorContext& context, [[maybe_unused]] Extra... extra)
{
    if constexpr (std::is_constructible_v<Panel, EditorContext&, Extra...>)
        return Panel (context, extra...);
    else if constexpr (std::is_constructible_v<Panel, PresetManager&>)
        return Panel (context.getPresetManager());
    else if constexpr (std::is_constructible_v<Panel,
                                               juce::AudioProcessorValueTreeState&,
                                               juce::UndoManager*,
                                               SharedDataObject*>)
        return Panel (context.getParameters(), context.getUndoManager(), &context.getSharedData());
    else
        return Panel (context.getParameters(), &context.getSharedData(), extra...);
}
} // namespace editorpanels
