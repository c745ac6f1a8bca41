// A names file for automatic regions: the bytes as a TAB-separated text read into rows, every field
// position's names taken from them. Each name must be a field of some row.
#include "FuzzSupport.h"

#include "jobs/settings/RegionNamesFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CRegionNameRows rows = parseRegionNameRows(reinterpret_cast<const char*>(data), size);
    UInt32 widest = 0;
    for (UInt32 row = 0; row < rows.getCount(); ++row) {
        fuzz::sCheck(rows.getAt(row).getCount() > 0, __FILE__, "a row without fields");
        widest = std::max(widest, rows.getAt(row).getCount());
    }
    // The first positions and one past the widest row, which gives no names.
    for (UInt32 position = 0; position < std::min<UInt32>(widest, 4); ++position) {
        TNArray<CString> names = regionNamesAtPosition(rows, int(position));
        fuzz::sCheck(names.getCount() <= rows.getCount(), __FILE__, "more names than rows");
        for (UInt32 index = 0; index < names.getCount(); ++index)
            fuzz::sCheck(!names.getAt(index).isEmpty(), __FILE__, "an empty name");
    }
    fuzz::sCheck(regionNamesAtPosition(rows, int(widest)).getCount() == 0, __FILE__, "names past every row");
    fuzz::sCheck(regionNamesAtPosition(rows, -1).getCount() == 0, __FILE__, "names at no position");
    return 0;
}
