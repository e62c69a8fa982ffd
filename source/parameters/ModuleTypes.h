#pragma once

// The module kinds a voice can switch between, as the type parameters and the editor's panels number
// them. They live with the parameters so that the editor can name them without including DSP code.

// The oscillators a voice can play. The oscillator-type parameter offers only the first two;
// the noise oscillator is reachable through the voice's setOscType alone.
enum eOscType : int
{
    OscTypeVEKsc = 0,
    OscTypeVPS = 1,
    OscTypeNoise = 2
};

// The filters a voice can play. The filter-type parameter offers only the first three; the
// Polyvoks filter is reachable through the voice's setFilterType alone.
enum eFilterType : int
{
    FilterTypeLadder = 0,
    FilterTypeXpander = 1,
    FilterTypeWestCoast = 2,
    FilterTypePolyvoks = 3
};
