// Whether two runs of one channel's samples sound alike band by band: the energy of each band of about a
// third of an octave, measured over a block, within a few dB. A decoder that makes the noise of its
// noise-substituted bands (AAC's PNS) from a generator that runs on from packet to packet makes other noise
// when it starts decoding at another packet: its samples differ there, but every band keeps the energy the
// stream gives it. Audio from another position, or zeros in place of audio, has other energies in some band
// wherever the sound changes, or in some part of the block: the loudness of each few milliseconds is held
// to the same tolerance.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace fuzz {

// A lossy decoder's noise bands of two reads measured against each other differ by well under this (the
// noise is scaled to the band's energy in every packet); a block a packet off differs by more wherever the
// level changes between packets.
inline constexpr double kBandToleranceDecibels = 6.0;
// Bands this far below the block's loudest band, or below -80 dBFS, are not compared: the noise in them is
// measured too coarsely, and no one hears it.
inline constexpr double kBandFloorBelowLoudest = 1e-4;
inline constexpr double kBandSilence = 1e-8;

// The complex spectrum of the values (their count a power of two).
inline void sTransform(std::vector<std::complex<double>>& values)
{
    const size_t count = values.size();
    for (size_t i = 1, j = 0; i < count; i++) {
        size_t bit = count >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(values[i], values[j]);
    }
    for (size_t length = 2; length <= count; length <<= 1) {
        const double angle = -2.0 * std::numbers::pi / double(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t start = 0; start < count; start += length) {
            std::complex<double> turn(1.0, 0.0);
            for (size_t k = 0; k < length / 2; k++) {
                const std::complex<double> even = values[start + k];
                const std::complex<double> odd = values[start + k + length / 2] * turn;
                values[start + k] = even + odd;
                values[start + k + length / 2] = even - odd;
                turn *= step;
            }
        }
    }
}

// The energy of each band of the block (a Hann window over it, padded to a power of two), as a mean square
// of full scale 1. The bands are about a third of an octave wide and at least four bins, from the first bin
// above 0 Hz.
inline std::vector<double> sBandEnergies(const std::vector<double>& block)
{
    size_t size = 16;
    while (size < block.size())
        size <<= 1;
    std::vector<std::complex<double>> values(size);
    double windowEnergy = 0;
    for (size_t i = 0; i < block.size(); i++) {
        const double weight =
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (double(i) + 0.5) / double(block.size()));
        values[i] = block[i] * weight;
        windowEnergy += weight * weight;
    }
    sTransform(values);
    std::vector<double> bands;
    const size_t half = size / 2;
    for (size_t low = 1; low < half;) {
        const size_t high = std::min(half, std::max(low + 4, size_t(std::ceil(double(low) * 1.26))));
        double energy = 0;
        for (size_t bin = low; bin < high; bin++)
            energy += std::norm(values[bin]);
        // Both halves of the spectrum, over the window's weight.
        bands.push_back(2.0 * energy / (double(size) * std::max(windowEnergy, 1e-30)));
        low = high;
    }
    return bands;
}

// How far apart two lists of energies are where they differ most, in dB, values below the floor (silence, or
// far under the loudest) apart; infinite where one holds a value that is not a number and the other not.
inline double sWorstDecibelsApart(const std::vector<double>& ours, const std::vector<double>& theirs)
{
    double loudest = 0;
    for (size_t i = 0; i < ours.size(); i++)
        if (std::isfinite(ours[i]) && std::isfinite(theirs[i]))
            loudest = std::max({loudest, ours[i], theirs[i]});
    const double floor = std::max(kBandSilence, loudest * kBandFloorBelowLoudest);
    double worst = 0;
    for (size_t i = 0; i < ours.size(); i++) {
        const double a = ours[i] + floor, b = theirs[i] + floor;
        if (!std::isfinite(a) || !std::isfinite(b)) {
            if (std::isfinite(a) != std::isfinite(b))
                return INFINITY;
            continue;
        }
        worst = std::max(worst, std::fabs(10.0 * std::log10(a / b)));
    }
    return worst;
}

// How far apart the blocks (the same count of one channel's samples) are in the band that differs most, in
// dB, bands below the floor apart; infinite where one holds a value that is not a number and the other not.
inline double sBandMismatchDecibels(const std::vector<double>& read, const std::vector<double>& whole)
{
    const std::vector<double> ours = sBandEnergies(read), theirs = sBandEnergies(whole);
    return sWorstDecibelsApart(ours, theirs);
}

// The frames over which the blocks' loudness is followed in time: zeros or other audio in a part of a block
// change the energy of that part, where they may change the block's bands by little.
inline constexpr size_t kEnvelopeFrames = 128;

// How far apart the blocks are in the part (of kEnvelopeFrames) that differs most in energy, in dB, parts
// below the floor apart.
inline double sEnvelopeMismatchDecibels(const std::vector<double>& read, const std::vector<double>& whole)
{
    std::vector<double> ours, theirs;
    for (size_t start = 0; start + kEnvelopeFrames <= read.size(); start += kEnvelopeFrames) {
        double a = 0, b = 0;
        for (size_t i = start; i < start + kEnvelopeFrames; i++) {
            a += read[i] * read[i];
            b += whole[i] * whole[i];
        }
        ours.push_back(a / double(kEnvelopeFrames));
        theirs.push_back(b / double(kEnvelopeFrames));
    }
    return sWorstDecibelsApart(ours, theirs);
}

inline bool sSameBandEnergies(const std::vector<double>& read, const std::vector<double>& whole)
{
    return (sBandMismatchDecibels(read, whole) <= kBandToleranceDecibels) &&
           (sEnvelopeMismatchDecibels(read, whole) <= kBandToleranceDecibels);
}

} // namespace fuzz
