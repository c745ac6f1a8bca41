// A two-dimensional path kept as one byte stream of encoded elements: each element is a UInt32 opcode in
// host byte order followed by its operands. There is no header, count or terminator; the stream ends with
// the data. Walking the stream dispatches each element to a virtual handler; the coordinate type and what
// is done with an element belong to the subclass (T2DPath).
//
//   opcode 0 move to, 1 line to, 2 quadratic curve to, 3 cubic curve to,
//   4 + 2 × large-arc flag + sweep flag: elliptical arc (the flags as in the SVG arc command).
#pragma once

#include "toolbox/CData.h"
#include "toolbox/Types.h"

class C2DPath
{
public:
    enum Opcode : UInt32 {
        kOpcodeMoveTo = 0,
        kOpcodeLineTo = 1,
        kOpcodeQuadCurveTo = 2,
        kOpcodeCurveTo = 3,
        kOpcodeArc = 4,
        kOpcodeArcSecondFlag = 5, // sweep
        kOpcodeArcFirstFlag = 6,  // large arc
        kOpcodeArcBothFlags = 7,
    };

    C2DPath() = default;
    // Shares the other's bytes until one of them grows.
    C2DPath(const C2DPath& other) = default;
    C2DPath& operator=(const C2DPath& other) = default;
    virtual ~C2DPath() = default;

    // Each appends the opcode and then the operand bytes as they are.
    void addMoveTo(const CData& operands) { addElement(kOpcodeMoveTo, operands); }
    void addLineTo(const CData& operands) { addElement(kOpcodeLineTo, operands); }
    void addQuadCurveTo(const CData& operands) { addElement(kOpcodeQuadCurveTo, operands); }
    void addCurveTo(const CData& operands) { addElement(kOpcodeCurveTo, operands); }
    void addArc(const CData& operands) { addElement(kOpcodeArc, operands); }
    void addArcSecondFlag(const CData& operands) { addElement(kOpcodeArcSecondFlag, operands); }
    void addArcFirstFlag(const CData& operands) { addElement(kOpcodeArcFirstFlag, operands); }
    void addArcBothFlags(const CData& operands) { addElement(kOpcodeArcBothFlags, operands); }

    // Walks the elements in order, handing each handler the flag and a view of the stream from the
    // element's first operand byte to the end. An unknown opcode is skipped (its 4 bytes only); a trailing
    // fragment of 1 to 3 bytes is ignored. Elements appended by a handler during the walk are not walked.
    void iterate(UInt8 flag);

    // The stream without its first opcode; empty when it holds fewer than 4 bytes.
    CData getDataAfterFirstOpcode() const;
    const CData& getData() const { return mData; }

protected:
    // Element handlers, one per opcode: each returns the number of operand bytes it consumed, which
    // must be exactly its operands, since the walk reads the next opcode right after them.
    virtual UInt32 handleMoveTo(UInt8 flag, const CData& operands);
    virtual UInt32 handleLineTo(UInt8 flag, const CData& operands);
    virtual UInt32 handleQuadCurveTo(UInt8 flag, const CData& operands);
    virtual UInt32 handleCurveTo(UInt8 flag, const CData& operands);
    virtual UInt32 handleArc(UInt8 flag, const CData& operands);
    virtual UInt32 handleArcSecondFlag(UInt8 flag, const CData& operands);
    virtual UInt32 handleArcFirstFlag(UInt8 flag, const CData& operands);
    virtual UInt32 handleArcBothFlags(UInt8 flag, const CData& operands);

    void addElement(UInt32 opcode, const CData& operands);

private:
    CData mData;
};
