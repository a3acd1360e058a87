#pragma once

#include <cstdint>
#include <vector>

// The fields of each sheet record, named once, in the order every form
// stores them: the unit's image, the setup file and the clipboard. A form is
// an Io with one call per kind of field; a writer takes the record const, a
// reader fills it and stops reading after its first failure.
//   Text        a text: by offset in the image, inline in the other forms
//   U8 U16 U32 Double
//   Flag        a yes/no byte: a bool in the file; the image writes 0 or 1
//               and reads any other byte as 1; the clipboard keeps the byte
//   Key         a key only the file has; its reader takes any key there
//   OptionalKey a key older files lack, with the field it stands before:
//               false when the field is not there (the key read then
//               stands for the next Key)
//   List        a u32 count and that many u16 values
//   Colour      three bytes, red, green and blue

// What every writer's List writes.
template <class Io> void zemCustomCalcWriteList(Io& io, const std::vector<uint16_t>& list)
{
    io.U32(uint32_t(list.size()));
    for (uint16_t v : list)
        io.U16(v);
}

// A Colour as three U8 fields, for a form with no faster way.
template <class Io, class Byte> void zemCustomCalcColourBytes(Io& io, Byte (&rgb)[3])
{
    for (Byte& v : rgb)
        io.U8(v);
}

template <class Io, class Block> void zemCustomCalcLogBlockFields(Io& io, Block& b)
{
    io.Text(b.name);
    io.U16(b.anchorColumn);
    io.U16(b.anchorRow);
    io.U32(b.columns);
    io.U32(b.rows);
    io.U16(b.recordCount);
    io.Flag(b.addIdentifierColumn);
    io.U32(b.retrievalMode);
    io.U32(b.recordOrder);
    io.U8(b.periodsBack);
    io.U8(b.periodOption1);
    io.U8(b.periodOption2);
    io.Key("LOG_IDS");
    io.List(b.ids);
}

template <class Io, class Block> void zemCustomCalcRWBufBlockFields(Io& io, Block& b)
{
    io.Text(b.name);
    io.U16(b.bufferNumber);
    io.U16(b.anchorRow);
    io.U16(b.anchorColumn);
    io.U32(b.firstRow);
    io.U32(b.rowCount);
    io.Flag(b.addAllRows);
    io.Flag(b.columnIndexRow);
    io.Flag(b.rowIndexColumn);
    if (io.OptionalKey("RWBUF_LAYOUT"))
        io.U8(b.layout);
    io.Key("COLMN_INDX");
    io.List(b.columnList);
}

template <class Io, class Cell> void zemCustomCalcCellFields(Io& io, Cell& c)
{
    io.Text(c.text);
    io.U16(c.column);
    io.U16(c.row);
    io.U32(c.kind);
    io.U8(c.formatFlags);
    io.Colour(c.textColour);
    io.Colour(c.cellColour);
    io.U8(c.borderEdges);
    io.U8(c.borderWidth);
    io.Colour(c.borderColour);
    io.U32(c.blockIndex);
}

// An emulated value's settings (the image and the file only).
template <class Io, class Settings> void zemCustomCalcSettingsFields(Io& io, Settings& s)
{
    io.Flag(s.isStatic);
    io.Double(s.startValue);
    io.Flag(s.integer);
    io.U8(s.stepMode);
    io.U8(s.limitMode);
    io.U32(s.seed);
    io.Double(s.upperLimit);
    io.Double(s.lowerLimit);
    io.Double(s.stepHigh);
    io.Double(s.stepLow);
}
