#include "setup/zemWebServerRules.h"

wxString zemWebUserRow(const wxString& name, unsigned accessLevel)
{
    return wxString::Format("name:%s password: %s access:%3u", name, "********", accessLevel);
}

wxString zemWebFileRow(const wxString& sourceName, const wxString& webPath)
{
    return wxString::Format("%s , web path: %s", sourceName, webPath);
}

bool zemIsDefaultPageCandidate(const wxString& fileName)
{
    return fileName.length() >= 4 && fileName.Right(4).Lower() == "html";
}

wxString zemWebSizeText(uint64_t size)
{
    if (size > 1048576)
        return wxString::FromCDouble(double(size) / 1048576.0, 3) + " MB";
    if (size > 1024)
        return wxString::FromCDouble(double(size) / 1024.0, 3) + " KB";
    return wxString::Format("%d Bytes", int(size));
}

bool zemParseWebAccessLevel(const wxString& text, uint16_t* level)
{
    *level = 0;
    if (text.empty() || !wxIsdigit(text[0]))
        return true;
    unsigned long long value = 0;
    if (!text.ToULongLong(&value, 10))
    {
        // Digits alone that do not fit are refused; other text is level 0.
        return !text.IsNumber();
    }
    if (value > 0xFFFF)
        return false;
    *level = uint16_t(value);
    return true;
}

wxString zemSafeSaveName(const wxString& fileName)
{
    const size_t cut = fileName.find_last_of("/\\");
    wxString name = cut == wxString::npos ? fileName : fileName.substr(cut + 1);
    if (name == "." || name == "..")
        name.clear();
    return name;
}
