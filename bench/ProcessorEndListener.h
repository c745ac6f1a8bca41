#pragma once
// The listener the benchmarks that run the processor job give it: it tells when the run has ended and how many
// outputs it wrote, and calls mItemBegun (where set) as each item begins.

#include "framework/CEvent.h"
#include "jobs/processor/CMediaAssetProcessor.h"

#include <functional>

class CProcessorEndListener : public CEventHandler
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        if (event.getKind() == kProcessorFinishedEventKind)
            mEnded = true;
        if (event.getKind() == kProcessorItemWrittenEventKind)
            mWritten++;
        if ((event.getKind() == kProcessorItemBegunEventKind) && mItemBegun)
            mItemBegun();
        return 0;
    }
    bool mEnded = false;
    int mWritten = 0;
    std::function<void()> mItemBegun;
};
