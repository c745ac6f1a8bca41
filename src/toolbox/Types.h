// The shared scalar types and result codes live with the platform layer, the lowest one; the rest of the
// code names them through this header.
#pragma once

#include "platform/Types.h"
