#include "toolbox/LiveObjects.h"

#include <mutex>
#include <unordered_set>

namespace {

struct SRegistry
{
    std::mutex mMutex;
    std::unordered_set<const void*> mObjects[2];
};

SRegistry& registry()
{
    // Never destroyed: objects may be deleted by static destructors after this would be gone.
    static SRegistry* sRegistry = new SRegistry;
    return *sRegistry;
}

} // namespace

void LiveObjects::add(Kind kind, const void* object)
{
    SRegistry& r = registry();
    std::lock_guard lock(r.mMutex);
    r.mObjects[static_cast<int>(kind)].insert(object);
}

void LiveObjects::remove(Kind kind, const void* object)
{
    SRegistry& r = registry();
    std::lock_guard lock(r.mMutex);
    r.mObjects[static_cast<int>(kind)].erase(object);
}

bool LiveObjects::contains(Kind kind, const void* object)
{
    SRegistry& r = registry();
    std::lock_guard lock(r.mMutex);
    return r.mObjects[static_cast<int>(kind)].count(object) != 0;
}
