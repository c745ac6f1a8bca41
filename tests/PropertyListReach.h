// How much of a binary property list an independent reader reaches from its root. Python's plistlib reads
// a file from its top object on, object by object as references name them: an object it never read is
// named by nothing in the file, which no file of ours should hold.
#pragma once

#include "CommandOutput.h"

#include <cstdlib>
#include <string>

namespace testplist {

// "unreached N", then up to three of the unreached objects as plistlib reads them, one a line (to show
// what they are when a test fails). Python missing fails the test.
inline std::string sUnreachedObjects(const std::string& path)
{
    static const char* const kScript = R"(import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    parser = plistlib._BinaryPlistParser(dict_type=dict)
    parser.parse(f)
    unreached = [i for i, o in enumerate(parser._objects) if o is plistlib._undefined]
    print('unreached', len(unreached))
    for i in unreached[:3]:
        print(i, repr(parser._read_object(i))[:300])
)";
    ::setenv("BRINDLEWOOD_PLIST_REACH_SCRIPT", kScript, 1);
    return testcommand::sRun("python3 -c \"$BRINDLEWOOD_PLIST_REACH_SCRIPT\" '" + path + "'");
}

} // namespace testplist
