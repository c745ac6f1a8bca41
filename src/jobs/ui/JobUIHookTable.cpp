/*
 * Rate-limits a sheet; a refused turn leaves the caller's stored time as it was.
 */
#include "jobs/ui/JobUIHookTable.h"

#include "toolbox/Date.h"

bool JobUI::takeSheetTurn(Float64& lastSheetTime, Float64 interval)
{
    Float64 now = getCurrentUniversalTime();
    if ((now - lastSheetTime) <= interval)
        return false;
    lastSheetTime = now;
    return true;
}
