// What the jobs' interface tables have in common. A job that runs without windows (the processor, the
// copier, the player) asks the interface through a table of hooks the application installs at launch and
// engine tests replace with scripted doubles. Every such table keeps one installed set of hooks, keeps the
// interface objects of a copied interface-information record alive through its retain and release entries,
// and re-shows the job's sheet no more often than once per interval however often the job asks.
#pragma once

#include "toolbox/Types.h"

#include <cstddef>

namespace JobUI {

// Whether a sheet last shown at lastSheetTime (universal time) may be shown again now: only when more than
// interval seconds have passed, in which case lastSheetTime becomes now.
bool takeSheetTurn(Float64& lastSheetTime, Float64 interval);

} // namespace JobUI

// One job's installed hooks. Hooks is the job's table of function pointers; it has the mRetainObject and
// mReleaseObject entries that keep and let go of an interface object (empty entries keep nothing).
template <typename Hooks> class TJobUIHookTable
{
public:
    static void set(const Hooks& hooks) { sHooks = hooks; }
    static const Hooks& get() { return sHooks; }

    // A copy of the record with each of the named object members retained; null for null.
    template <typename Info, size_t Count>
    static Info* copyInfo(const Info* info, void* Info::*const (&objects)[Count])
    {
        if (info == nullptr)
            return nullptr;
        Info* copy = new Info(*info);
        for (void* Info::*object : objects)
            retain(copy->*object);
        return copy;
    }

    // Releases each of the named object members and frees the record (null does nothing).
    template <typename Info, size_t Count>
    static void deleteInfo(Info* info, void* Info::*const (&objects)[Count])
    {
        if (info == nullptr)
            return;
        for (void* Info::*object : objects)
            release(info->*object);
        delete info;
    }

private:
    static void retain(void* object)
    {
        if ((object != nullptr) && (sHooks.mRetainObject != nullptr))
            sHooks.mRetainObject(object);
    }
    static void release(void* object)
    {
        if ((object != nullptr) && (sHooks.mReleaseObject != nullptr))
            sHooks.mReleaseObject(object);
    }

    static inline Hooks sHooks;
};
