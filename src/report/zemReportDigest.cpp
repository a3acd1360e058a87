/*
 * Hashes a byte range and forces the hex text to lower case.
 */
#include "report/zemReportDigest.h"

#include "common/files/zemMD5.h"

wxString zemReportDigest(const void* data, size_t length)
{
    return zemMD5Hex(data, length).Lower();
}
