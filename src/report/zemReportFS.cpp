/*
 * Keeps generated files in memory and serves them to wxFileSystem. The Add methods copy the
 * content into an entry and return its location; opening that location moves the entry out of the
 * list into a zemFSFile, which frees it when closed. Entries that were not opened are freed with
 * the handler.
 */
#include "report/zemReportFS.h"

#include <wx/bitmap.h>
#include <wx/mstream.h>

#include "report/zemReport.h"
#include "report/zemReportDigest.h"

// Takes ownership of the entry. The stream points straight into entry->data, so that vector must
// not change while the file is open.
zemFSFile::zemFSFile(zemFileEntry* entry)
    : wxFSFile(new wxMemoryInputStream(entry->data.data(), entry->data.size()), entry->name, entry->mimeType,
               wxString(), wxDateTime::Today()),
      m_entry(entry)
{
}

// The base destructor would delete the stream only after this body, too late for the entry's
// bytes. Detaching it also keeps the base from deleting it again.
zemFSFile::~zemFSFile()
{
    // The stream reads the entry's bytes: it goes first.
    delete DetachStream();
    delete m_entry;
}

zemReportFSList::zemReportFSList() : zemReportFSList("zemReportFSList") {}

zemReportFSList::zemReportFSList(const wxString& protocol) : m_protocol(protocol)
{
    // Because wxFileSystem takes ownership, a handler must be created with new and not deleted by
    // its creator.
    wxFileSystem::AddHandler(this);
}

zemReportFSList::~zemReportFSList()
{
    for (zemFileEntry* entry : m_entries)
        delete entry;
}

// The whole location has to match a stored name, so a file that has already been opened is no
// longer reported as available.
bool zemReportFSList::CanOpenProtocol(const wxString& location, const wxString& protocol)
{
    if (location.BeforeFirst(':') != protocol)
        return false;
    for (const zemFileEntry* entry : m_entries)
        if (entry->name == location)
            return true;
    return false;
}

wxFSFile* zemReportFSList::OpenProtocol(const wxString& location)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
    {
        if ((*it)->name == location)
        {
            zemFileEntry* entry = *it;
            // Erasing invalidates the iterator, so the entry is saved first and the loop is left
            // at once. With equal names the earliest entry goes first, and the next open gets the
            // following one.
            m_entries.erase(it);
            return new zemFSFile(entry);
        }
    }
    return nullptr;
}

bool zemReportFSList::CanOpen(const wxString& location)
{
    return CanOpenProtocol(location, m_protocol);
}

wxFSFile* zemReportFSList::OpenFile(wxFileSystem&, const wxString& location)
{
    if (location.BeforeFirst(':') != m_protocol)
        return nullptr;
    return OpenProtocol(location);
}

wxString zemReportFSList::AddFile(const void* data, size_t length, const wxString& mimeType, const wxString& extension)
{
    auto* entry = new zemFileEntry;
    const auto* bytes = static_cast<const unsigned char*>(data);
    entry->data.assign(bytes, bytes + length);
    entry->length = static_cast<int32_t>(length);
    entry->mimeType = mimeType;
    // Equal bytes with the same extension give the same name, yet each call stores another entry,
    // so the name can be opened as often as it was added.
    entry->name = m_protocol + ":" + zemReportDigest(data, length) + "." + extension;
    m_entries.push_back(entry);
    return entry->name;
}

wxString zemReportFSList::AddText(const wxString& text, const wxString& mimeType, const wxString& extension)
{
    const wxScopedCharBuffer bytes = text.mb_str(wxConvLibc);
    // A failed conversion shows up as zero bytes for a text that is not empty; an empty text is
    // stored as an empty file.
    if (!text.empty() && bytes.length() == 0)
    {
        // The locale cannot hold the text; UTF-8 keeps every character.
        const wxScopedCharBuffer utf8 = text.utf8_str();
        return AddFile(utf8.data(), utf8.length(), mimeType, extension);
    }
    return AddFile(bytes.data(), bytes.length(), mimeType, extension);
}

wxString zemReportFSList::AddReportPage(zemReport* report)
{
    // Set before the page is made, so the list is in place while ToHtmlPage runs. The report keeps
    // the pointer afterwards.
    report->SetFileSystem(this);
    return AddText(report->ToHtmlPage(), "text/html", "html");
}

wxString zemReportFSList::AddJpeg(const wxImage& picture)
{
    // A picture that cannot be encoded still gets an entry and a name, with no bytes.
    const std::string jpeg = zemReportEncodeJpeg(picture);
    return AddFile(jpeg.data(), jpeg.size(), "image/jpeg", "jpg");
}

wxString zemReportFSList::AddJpeg(const wxBitmap& picture)
{
    return AddJpeg(picture.IsOk() ? picture.ConvertToImage() : wxImage());
}

zemReportFS::zemReportFS() : zemReportFSList("zemReportFS") {}

bool zemReportFS::CanOpen(const wxString& location)
{
    // The literal must equal the protocol passed to the constructor, since AddFile builds the
    // names from that one.
    return CanOpenProtocol(location, "zemReportFS");
}

wxFSFile* zemReportFS::OpenFile(wxFileSystem&, const wxString& location)
{
    if (location.BeforeFirst(':') != "zemReportFS")
        return nullptr;
    return OpenProtocol(location);
}
