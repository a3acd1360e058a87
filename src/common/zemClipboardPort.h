#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

// The system clipboard as code without windows reaches it: plain text and
// one format of the caller's own, named by the caller. The windows' side
// implements it over the toolkit's clipboard; tests hand in one of their own.
// Each call opens and closes the clipboard. GUI thread only.
class zemClipboardPort
{
public:
    // What a read found.
    enum Offer
    {
        NOT_OPENED, // the clipboard could not be opened
        NOTHING,    // neither the format nor text is offered
        FORMAT,     // the format's bytes were read
        TEXT,       // no format, but text was read
        UNREADABLE  // the format or the text is offered but could not be read
    };

    virtual ~zemClipboardPort() = default;
    // Replaces the clipboard's content with one offer of `text` (left out
    // when empty) and `bytes` under `format`. False when it could not be opened.
    virtual bool Put(const wxString& text, const wxString& format, const std::vector<uint8_t>& bytes) = 0;
    // Reads `format` into `bytes` when offered, else the text into `text`.
    virtual Offer Get(const wxString& format, std::vector<uint8_t>& bytes, wxString& text) = 0;
};
