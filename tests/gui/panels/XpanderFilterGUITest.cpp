#include "gui/panels/XpanderFilterGUI.h"
#include "parameters/ParameterConstants.h"
#include "services/VEKSingleton.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

namespace
{
// Rebuilds the shared services with a user filter bank of three modes in the filter-bank folder, and
// leaves the folder and the services as it found them.
class UserFilterBank
{
public:
    UserFilterBank()
    {
        VEKSingleton::deleteInstance();
        VEKSingleton::getFilterBanksFolder().createDirectory();
        file.replaceWithText (R"({ "bankName": "Three", "modes": [
            { "name": "User A", "coeffs": [0, 0, 0, 0, 1] },
            { "name": "User B", "coeffs": [0, 0, 1, 0, 0] },
            { "name": "User C", "coeffs": [1, -1, 0, 0, 0] } ] })");
    }

    ~UserFilterBank()
    {
        file.deleteFile();
        VEKSingleton::deleteInstance();
    }

    const juce::File file { VEKSingleton::getFilterBanksFolder().getChildFile ("three_modes.json") };
};

TEST (XpanderModeChoices, UserModesFollowTheBuiltInOnes)
{
    const UserFilterBank bank;
    const auto choices = xpanderModeChoices (VEKSingleton::get());

    // Sixteen built-in modes, three user modes, the placeholder the box drops.
    ASSERT_EQ (choices.size(), 20);
    EXPECT_EQ (choices[0], XPANDER_MODE_CHOICES[0]);
    EXPECT_EQ (choices[16], "User A");
    EXPECT_EQ (choices[18], "User C");
}

TEST (XpanderModeChoices, WithoutAFilterBankTheBuiltInNamesAreListed)
{
    EXPECT_EQ (xpanderModeChoices (nullptr), XPANDER_MODE_CHOICES);
    EXPECT_EQ (XPANDER_MODE_CHOICES.size(), 17);
}
} // namespace
