#include "jobs/processor/SameNamedOutputs.h"

#include <algorithm>

std::vector<std::vector<size_t>> findSameNamedOutputs(const std::vector<CString>& places)
{
    std::vector<size_t> order;
    for (size_t i = 0; i < places.size(); i++)
        if (!places[i].isEmpty())
            order.push_back(i);
    // Stable: equal places keep the run's order within their group.
    std::stable_sort(order.begin(), order.end(), [&places](size_t a, size_t b) {
        return places[a].compareTo(places[b], CString::kCompareFlagsNone) < 0;
    });
    std::vector<std::vector<size_t>> groups;
    for (size_t i = 1; i < order.size(); i++) {
        if (places[order[i - 1]] != places[order[i]])
            continue;
        if (groups.empty() || (groups.back().back() != order[i - 1]))
            groups.push_back({order[i - 1]});
        groups.back().push_back(order[i]);
    }
    return groups;
}
