/*
 * Maps the two offset item IDs to fixed titles; an unknown ID returns the empty name before the
 * family suffix could be added.
 */
#include "tags/sonic/SonicSolutionsNames.h"

CString getSonicSolutionsMetadataFamilyName()
{
    return CString("Sonic Solutions");
}

CString getSonicSolutionsMetadataItemName(UInt32 itemID, bool qualified)
{
    CString name;
    if (itemID == 'SSRO')
        name = CString("Roll-on Offset");
    else if (itemID == 'SSDO')
        name = CString("Default Offset");
    else
        return name;
    return qualified ? name + CString(" (") + getSonicSolutionsMetadataFamilyName() + CString(")") : name;
}
