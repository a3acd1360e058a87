#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/dataobj.h>

#include "common/zemClipboardPort.h"
#include "customcalc/zemCustomCalcCell.h"

// The sheet's cell format on the toolkit's clipboard: the bytes of
// zemCustomCalcClipboardBuffer, as they are.
class zemCC_DataObject : public wxDataObjectSimple
{
public:
    static wxDataFormat Format();

    explicit zemCC_DataObject(const wxDataFormat& format = Format());

    size_t GetDataSize() const override { return m_buffer.size(); }
    bool GetDataHere(void* buffer) const override;
    bool SetData(size_t length, const void* buffer) override;
    // GTK asks with a format; this object has one.
    size_t GetDataSize(const wxDataFormat&) const override { return GetDataSize(); }
    bool GetDataHere(const wxDataFormat&, void* buffer) const override { return GetDataHere(buffer); }
    bool SetData(const wxDataFormat&, size_t length, const void* buffer) override { return SetData(length, buffer); }

    // Parses the bytes held as zemCustomCalcClipboardBuffer::ParseBuffer does.
    bool ReadCells(std::vector<zemCustomCalcCell>& cells, std::vector<zemCustomCalcLogBlock>& logBlocks,
                   std::vector<zemCustomCalcRWBufBlock>& rwBufBlocks) const;

    const std::vector<uint8_t>& GetBuffer() const { return m_buffer; }
    void SetBuffer(const std::vector<uint8_t>& buffer) { m_buffer = buffer; }

private:
    std::vector<uint8_t> m_buffer;
};

// The system clipboard behind the sheet's copy and paste.
class zemCustomCalcSystemClipboard : public zemClipboardPort
{
public:
    // One for the plug-in: it holds nothing of its own.
    static zemCustomCalcSystemClipboard& Instance();

    bool Put(const wxString& text, const wxString& format, const std::vector<uint8_t>& bytes) override;
    Offer Get(const wxString& format, std::vector<uint8_t>& bytes, wxString& text) override;
};
