// Display names of the Sonic Solutions offsets. Only the names exist: neither the family nor its items are
// registered, so no reader sets them and no column shows them.
#pragma once

#include "toolbox/CString.h"

// "Sonic Solutions".
CString getSonicSolutionsMetadataFamilyName();
// 'SSRO' "Roll-on Offset" and 'SSDO' "Default Offset", qualified with " (Sonic Solutions)"; empty for any
// other ID.
CString getSonicSolutionsMetadataItemName(UInt32 itemID, bool qualified);
