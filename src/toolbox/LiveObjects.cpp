#include "toolbox/LiveObjects.h"

#include <mutex>
#include <unordered_map>

namespace {

struct SRegistry
{
    std::mutex mMutex;
    // The number of each living object's life.
    std::unordered_map<const void*, uint64_t> mObjects[2];
    uint64_t mLastLife = 0;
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
    r.mObjects[static_cast<int>(kind)][object] = ++r.mLastLife;
}

void LiveObjects::remove(Kind kind, const void* object)
{
    SRegistry& r = registry();
    std::lock_guard lock(r.mMutex);
    r.mObjects[static_cast<int>(kind)].erase(object);
}

bool LiveObjects::contains(Kind kind, const void* object)
{
    return life(kind, object) != 0;
}

uint64_t LiveObjects::life(Kind kind, const void* object)
{
    SRegistry& r = registry();
    std::lock_guard lock(r.mMutex);
    const auto& objects = r.mObjects[static_cast<int>(kind)];
    auto found = objects.find(object);
    return (found != objects.end()) ? found->second : 0;
}
