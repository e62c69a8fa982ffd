#pragma once

#include "gui/editor/EditorContext.h"
#include "gui/editor/Menu.h"
#include "gui/editor/ModulationSelectorRow.h"
#include "gui/editor/PanelPlaceholder.h"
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

// Which class fills each cell of the editor and of the modulation source row. A cell whose panel is
// not built yet holds a PanelPlaceholder; putting the real panel in is the alias line below (and its
// include). The panels are built from the editor context or, as module panels usually are, from the
// parameter tree and the shared data; build() picks whichever constructor the class has.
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

// Builds one cell's panel. `cellName` and `look` only serve a placeholder; `extra` (the LFO's type)
// only a real panel.
template <typename Panel, typename... Extra>
Panel build (EditorContext& context, const char* cellName, juce::LookAndFeel* look, [[maybe_unused]] Extra... extra)
{
    if constexpr (std::is_same_v<Panel, PanelPlaceholder>)
        return Panel (cellName, look);
    else if constexpr (std::is_constructible_v<Panel, EditorContext&, Extra...>)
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
