/*
 * Checks that the oscillators allocate nothing on the heap while they play.
 * allocationsWhilePlaying drives one oscillator through notes, frequency and bend changes, focus,
 * renders and note stops, and counts allocations with an allocationprobe::Scope between its
 * construction and count(). Each oscillator is built, given its display targets and prepared
 * before the probe opens, so those allocations are not counted. A last check makes one allocation
 * on purpose and expects exactly one, which shows that a zero from the probe means something.
 */
#include "dsp/AllocationProbe.h"
#include "dsp/NoiseOsc.h"
#include "dsp/OscillatorTestSupport.h"
#include "dsp/VEKsc.h"
#include "dsp/VPSOsc.h"
#include "parameters/ParameterConstants.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Everything the audio thread calls on an oscillator, bypassed and not, with the display on.
template <typename Osc>
int allocationsWhilePlaying (Osc& osc)
{
    osctest::StereoBlock block (512);
    allocationprobe::Scope probe;
    // Notes 40, 47, 54, 61, 68 and 75 give six passes. Each pass renders the 512-sample block
    // twice, once with the default call and once with the second argument true.
    for (int note = 40; note < 80; note += 7)
    {
        osc.noteOn (note, 0.8f, 0.5f);
        osc.SetFreq (note, 0.25f);
        osc.SetPitchBendValue (0.5f);
        osc.setFocus (true);
        osc.setActive();
        block.render (osc);
        block.render (osc, true);
        osc.stopNote (0.0f, true);
    }
    return probe.count();
}
} // namespace

TEST (OscillatorRenderAllocationTest, RenderingAllocatesNothing)
{
    CircularBuffer<OscillatorFrame> frames (1024);
    std::atomic<float> level { 0.0f };

    VEKsc vek;
    vek.setDisplayTargets (&frames, &level);
    vek.prepare (osctest::specAt (48000.0));
    EXPECT_EQ (allocationsWhilePlaying (vek), 0);

    VPSOsc vps;
    vps.getModulator().setDisplayRing (&frames);
    vps.parameterChanged (VPS_SPREAD, 0.7f);
    vps.parameterChanged (VPS_SUB_MODE, 5.0f);
    vps.prepare (osctest::specAt (48000.0));
    EXPECT_EQ (allocationsWhilePlaying (vps), 0);

    NoiseOsc noise;
    noise.prepare (osctest::specAt (48000.0));
    EXPECT_EQ (allocationsWhilePlaying (noise), 0);

    // The probe itself sees allocations.
    allocationprobe::Scope probe;
    auto seen = std::make_unique<int> (3);
    asm volatile("" : : "g"(seen.get()) : "memory"); // keep the allocation from being elided
    EXPECT_EQ (probe.count(), 1);
}
