/*
 * Moves the sheet's cells and text between the program and the system clipboard. Put offers both
 * forms in one composite object, so a target that knows no cell format can still take the text.
 * Get looks for the cell format first and falls back to text. Both return early if the clipboard
 * does not open, and close it again once it did.
 */
#include "customcalc/sheet/zemCustomCalcSystemClipboard.h"

#include <cstring>

#include <wx/clipbrd.h>

#include "customcalc/zemCustomCalcClipboardBuffer.h"

wxDataFormat zemCC_DataObject::Format()
{
    return wxDataFormat(zemCustomCalcClipboardBuffer::FormatName());
}

zemCC_DataObject::zemCC_DataObject(const wxDataFormat& format) : wxDataObjectSimple(format) {}

bool zemCC_DataObject::GetDataHere(void* buffer) const
{
    // An empty vector may hand out a null pointer, which memcpy must not get even for zero bytes.
    if (!m_buffer.empty())
        std::memcpy(buffer, m_buffer.data(), m_buffer.size());
    return true;
}

bool zemCC_DataObject::SetData(size_t length, const void* buffer)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    // A null pointer leaves the object empty, whatever length says.
    m_buffer.assign(bytes, bytes + (bytes ? length : 0));
    return true;
}

bool zemCC_DataObject::ReadCells(std::vector<zemCustomCalcCell>& cells, std::vector<zemCustomCalcLogBlock>& logBlocks,
                                 std::vector<zemCustomCalcRWBufBlock>& rwBufBlocks) const
{
    return zemCustomCalcClipboardBuffer::ParseBuffer(m_buffer.data(), m_buffer.size(), cells, logBlocks, rwBufBlocks);
}

zemCustomCalcSystemClipboard& zemCustomCalcSystemClipboard::Instance()
{
    static zemCustomCalcSystemClipboard clipboard;
    return clipboard;
}

bool zemCustomCalcSystemClipboard::Put(const wxString& text, const wxString& format, const std::vector<uint8_t>& bytes)
{
    if (!wxTheClipboard->Open())
        return false;
    auto* composite = new wxDataObjectComposite;
    if (!text.empty())
        composite->Add(new wxTextDataObject(text));
    auto* cells = new zemCC_DataObject(wxDataFormat(format));
    cells->SetBuffer(bytes);
    composite->Add(cells);
    // The clipboard takes over the composite, which owns the objects added to it, so nothing is
    // deleted here.
    wxTheClipboard->SetData(composite);
    wxTheClipboard->Close();
    return true;
}

zemClipboardPort::Offer zemCustomCalcSystemClipboard::Get(const wxString& format, std::vector<uint8_t>& bytes,
                                                          wxString& text)
{
    if (!wxTheClipboard->Open())
        return NOT_OPENED;
    Offer offer = NOTHING;
    const wxDataFormat own(format);
    if (wxTheClipboard->IsSupported(own))
    {
        zemCC_DataObject data(own);
        offer = wxTheClipboard->GetData(data) ? FORMAT : UNREADABLE;
        // Filled even when the read fails, so a caller must go by the returned offer.
        bytes = data.GetBuffer();
    }
    else if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT))
    {
        wxTextDataObject data;
        offer = wxTheClipboard->GetData(data) ? TEXT : UNREADABLE;
        text = data.GetText();
    }
    wxTheClipboard->Close();
    return offer;
}
