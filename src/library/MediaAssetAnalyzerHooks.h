// How the media database reaches the program-wide media asset analyser, a co-operative job of the jobs
// layer that measures the peaks, RMS levels and waveform overviews of assets in the background. The jobs
// layer builds the analyser at launch and installs this table; engine tests install scripted doubles.
// Everything here runs on the main thread. An empty entry does nothing.
#pragma once

#include "toolbox/Types.h"

class CEventHandler;
class CMediaAssetArray;

// Events the analyser sends to its listener, synchronously on the main thread (class 'Cust').
constexpr OSType kMediaAssetAnalyzerBegunEventKind = 'MAA1';    // 'MeAs'
constexpr OSType kMediaAssetAnalyzerProgressEventKind = 'MAA2'; // 'MAA1', 'MeAs', 'StSt'
constexpr OSType kMediaAssetAnalyzerDoneEventKind = 'MAA4';     // the queue is empty
// Parameters: the fraction done of the asset (Float32, 'sing') and the asset ('ObjP').
constexpr OSType kMediaAssetAnalyzerProgressParameter = 'MAA1';
constexpr OSType kMediaAssetAnalyzerAssetParameter = 'MeAs';

struct SMediaAssetAnalyzerHooks
{
    // The analyser itself: the sender ('NCES') of the 'AsUp' it broadcasts after each asset.
    const void* mAnalyzer = nullptr;
    // The handler that receives 'MAA1', 'MAA2' and 'MAA4'.
    void (*mSetListener)(CEventHandler* listener) = nullptr;
    // Appends the assets to the queue (no check for duplicates); does not wake the analyser.
    void (*mAddMediaAssets)(const CMediaAssetArray& assets) = nullptr;
    // Wakes the analyser (sleep of 0 seconds).
    void (*mWake)() = nullptr;
    // Parks the analyser until it is woken (sleep until +infinity).
    void (*mPark)() = nullptr;
};

class CMediaAssetAnalyzerHooks
{
public:
    static void setHooks(const SMediaAssetAnalyzerHooks& hooks);
    static const SMediaAssetAnalyzerHooks& getHooks();

    // Whether the sender is the installed analyser (never for a null sender).
    static bool isAnalyzer(const void* sender);
    static void setListener(CEventHandler* listener);
    static void addMediaAssets(const CMediaAssetArray& assets);
    static void wake();
    static void park();
};
