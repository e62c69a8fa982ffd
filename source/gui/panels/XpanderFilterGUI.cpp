#include "gui/panels/XpanderFilterGUI.h"

#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

juce::StringArray xpanderModeChoices (const VEKSingleton* services)
{
    if (services != nullptr && services->xpanderFilterBank != nullptr)
        return services->xpanderFilterBank->getAllModeNames();

    return XPANDER_MODE_CHOICES;
}
