/*
 * Stores a path as a growing run of bytes and plays it back through virtual handlers. Appending
 * puts an opcode and its operand bytes at the end; the walk reads an opcode, calls the handler for
 * it and moves on by the number of bytes the handler reports. The stream holds no operand lengths,
 * so that number alone keeps the walk in step.
 */
#include "toolbox/C2DPath.h"

#include <cstring>

void C2DPath::addElement(UInt32 opcode, const CData& operands)
{
    UInt32 operandCount = operands.getLength();
    // Taken before growing, since the new element starts there: a 20-byte path given 16 operand
    // bytes grows to 40, with the opcode at 20 and the operands at 24.
    UInt32 oldLength = mData.getLength();
    UInt8* bytes = static_cast<UInt8*>(mData.increaseSize(4 + operandCount)) + oldLength;
    // Copied bytewise because an element may start at an address not aligned for a UInt32.
    std::memcpy(bytes, &opcode, 4);
    if (operandCount > 0)
        std::memcpy(bytes + 4, operands.getBytePtr(), operandCount);
}

void C2DPath::iterate(UInt8 flag)
{
    // The walk holds its own reference to the bytes: a handler that appends to this path makes the path
    // copy them first, so the bytes walked here stay as they were.
    CData data(mData);
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    UInt32 remaining = data.getLength();
    UInt32 offset = 0;
    while (remaining > 3) {
        UInt32 opcode;
        std::memcpy(&opcode, bytes + offset, 4);
        offset += 4;
        remaining -= 4;
        if (opcode > kOpcodeArcBothFlags)
            continue;

        // The view runs to the end of the stream rather than of the element, because only the
        // handler knows how many operands it has.
        CData operands(bytes + offset, remaining, false);
        UInt32 consumed = 0;
        switch (opcode) {
        case kOpcodeMoveTo:
            consumed = handleMoveTo(flag, operands);
            break;
        case kOpcodeLineTo:
            consumed = handleLineTo(flag, operands);
            break;
        case kOpcodeQuadCurveTo:
            consumed = handleQuadCurveTo(flag, operands);
            break;
        case kOpcodeCurveTo:
            consumed = handleCurveTo(flag, operands);
            break;
        case kOpcodeArc:
            consumed = handleArc(flag, operands);
            break;
        case kOpcodeArcSecondFlag:
            consumed = handleArcSecondFlag(flag, operands);
            break;
        case kOpcodeArcFirstFlag:
            consumed = handleArcFirstFlag(flag, operands);
            break;
        default:
            consumed = handleArcBothFlags(flag, operands);
            break;
        }
        // A truncated last element claims more than is left: the walk ends with the stream.
        if (consumed >= remaining)
            break;
        // Reached only when consumed is less than remaining, so the subtraction can't wrap below
        // zero.
        offset += consumed;
        remaining -= consumed;
    }
}

CData C2DPath::getDataAfterFirstOpcode() const
{
    UInt32 length = mData.getLength();
    if (length < 4)
        return CData();
    return CData(static_cast<const UInt8*>(mData.getBytePtr()) + 4, length - 4);
}

// This and the handlers below claim no operands. A subclass must override those whose elements
// carry any, or the walk would take the first 4 operand bytes for the next opcode.
UInt32 C2DPath::handleMoveTo(UInt8, const CData&)
{
    return 0;
}

UInt32 C2DPath::handleLineTo(UInt8, const CData&)
{
    return 0;
}

UInt32 C2DPath::handleQuadCurveTo(UInt8, const CData&)
{
    return 0;
}

UInt32 C2DPath::handleCurveTo(UInt8, const CData&)
{
    return 0;
}

UInt32 C2DPath::handleArc(UInt8, const CData&)
{
    return 0;
}

UInt32 C2DPath::handleArcSecondFlag(UInt8, const CData&)
{
    return 0;
}

UInt32 C2DPath::handleArcFirstFlag(UInt8, const CData&)
{
    return 0;
}

UInt32 C2DPath::handleArcBothFlags(UInt8, const CData&)
{
    return 0;
}
