/*
 * Goes through a table of picture names, takes each one out of its archive, decodes it and checks
 * its size, transparency and uniqueness. Shipped turns a table row into an image by way of a byte
 * buffer and a memory stream, and answers with an invalid image when the entry cannot be read.
 * Pixels flattens a decoded image into plain bytes, which the test gathers in a set so that equal
 * pictures collapse into one. The image handlers have to be registered before the first picture is
 * decoded.
 */
#include <set>
#include <vector>

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "host/zemConfigResources.h"
#include "zemTestPaths.h"

namespace
{
// The archive is a file name inside the plug-in directory, and name is the full path of the entry
// within it. One number is enough for the size because the test compares it with both sides of the
// picture; a picture that is not square has no place in this table.
struct ShippedImage
{
    const char* archive;
    const char* name;
    int size; // width and height
};

// Every picture the windows ask for by name, in the archive that ships it.
const ShippedImage kImages[] = {
    {"VeltranoxT36.zip", "png_24/normal/Save24.png", 24},
    {"VeltranoxT36.zip", "png_24/normal/Print24.png", 24},
    {"VeltranoxT36.zip", "png_24/normal/Print-preveiw24.png", 24},
    {"VeltranoxT36.zip", "png_24/normal/Refresh24.png", 24},
    {"VeltranoxT36.zip", "png_24/normal/Stop24.png", 24},
    {"VeltranoxT36.zip", "png_24/normal/Help24.png", 24},
    {"VeltranoxT36.zip", "png_24/normal/Plus24.png", 24},
    {"VeltranoxT36.zip", "png_24/normal/Minus24.png", 24},
    {"VeltranoxT36.zip", "png_24/normal/Up24.png", 24},
    {"VeltranoxT36.zip", "png_24/normal/Import24.png", 24},
    {"VeltranoxT36.zip", "png_24/normal/Export24.png", 24},
    {"VeltranoxT36.zip", "png_24/normal/Delete24.png", 24},
    {"VeltranoxT36.zip", "png_16/normal/Plus16.png", 16},
    {"VeltranoxT36.zip", "png_16/normal/Minus16.png", 16},
    {"VeltranoxT36.zip", "png_16/disabled/Plus16.png", 16},
    {"VeltranoxT36.zip", "png_16/disabled/Minus16.png", 16},
    {"VeltranoxT36.zip", "png_16/normal/Tick16.png", 16},
    {"VeltranoxT36.zip", "png_16/normal/Stop16.png", 16},
    {"VeltranoxT36.zip", "png_16/normal/Up16.png", 16},
    {"VeltranoxT36.zip", "png_16/normal/Down16.png", 16},
    {"zemConfig-varQ-FC.zip", "search.png", 24},
    {"zemConfig-varQ-FC.zip", "download.png", 24},
    {"zemConfig-varQ-FC.zip", "ticked.gif", 13},
    {"zemConfig-varQ-FC.zip", "unticked.gif", 13},
    {"zemConfig-varQ-FC.zip", "halfticked.gif", 13},
    {"zemConfig-varQ-FC.zip", "tickednew.gif", 13},
    {"zemConfig-varQ-FC.zip", "untickednew.gif", 13},
    {"zemConfig-varQ-FC.zip", "id.gif", 16},
    {"zemConfig-varQ-FC.zip", "id_wr.gif", 16},
    {"zemConfig-varQ-FC.zip", "fold_cl.gif", 16},
    {"zemConfig-varQ-FC.zip", "fold_op.gif", 16},
    {"zemConfig-varQ-FC.zip", "sbit-acc.gif", 16},
    {"zemConfig-varQ-FC.zip", "sbit-fault.gif", 16},
    {"zemConfig-varQ-FC.zip", "sbit-nacc.gif", 16},
    {"zemConfig-varQ-FC.zip", "sbit-warn.gif", 16},
    {"zemConfig-varQ-FC.zip", "sbit-none.gif", 16},
    {"zemConfig-varQ-FC.zip", "options.gif", 16},
    {"zemConfig-varQ-FC.zip", "up_triangle.gif", 16},
    {"zemConfig-varQ-FC.zip", "down_triangle.gif", 16},
    {"zemConfig-varQ-FC.zip", "play.gif", 16},
    {"zemConfig-varQ-FC.zip", "pause.gif", 16},
    {"zemConfig-varQ-FC.zip", "steponce.gif", 16},
    {"zemConfig-varQ-FC.zip", "cross_cursor.gif", 16},
    {"zemConfig-varQ-FC.zip", "tag.gif", 48},
    {"zemConfig-varQ-FC.zip", "datetime.gif", 48},
    {"zemConfig-varQ-FC.zip", "i18n2.gif", 48},
    {"zemConfig-varQ-FC.zip", "switch.gif", 48},
    {"zemConfig-varQ-FC.zip", "spanner.gif", 48},
    {"zemConfig-varQ-FC.zip", "calc_code.gif", 48},
    {"zemConfig-varQ-FC.zip", "CustomIDs.gif", 48},
    {"zemConfig-varQ-FC.zip", "CustomStats.gif", 48},
    {"zemConfig-varQ-FC.zip", "security.gif", 48},
    {"zemConfig-varQ-FC.zip", "id_report.gif", 48},
    {"zemConfig-varQ-FC.zip", "formatting.gif", 48},
    {"zemConfig-varQ-FC.zip", "strings.gif", 48},
    {"zemConfig-varQ-FC.zip", "minmax_ids.gif", 48},
    {"zemConfig-varQ-FC.zip", "watchdog.gif", 48},
    {"zemConfig-varQ-FC.zip", "units.gif", 48},
    {"zemConfig-varQ-FC.zip", "ultrasonic.gif", 48},
    {"zemConfig-varQ-FC.zip", "flowrate.gif", 48},
    {"zemConfig-varQ-FC.zip", "pressure.gif", 48},
    {"zemConfig-varQ-FC.zip", "temperature.gif", 48},
    {"zemConfig-varQ-FC.zip", "density.gif", 48},
    {"zemConfig-varQ-FC.zip", "ztable.gif", 48},
    {"zemConfig-varQ-FC.zip", "base_density.gif", 48},
    {"zemConfig-varQ-FC.zip", "reldens.gif", 48},
    {"zemConfig-varQ-FC.zip", "heatingvalue.gif", 48},
    {"zemConfig-varQ-FC.zip", "gasdata.gif", 48},
    {"zemConfig-varQ-FC.zip", "calc.gif", 48},
    {"zemConfig-varQ-FC.zip", "constants.gif", 48},
    {"zemConfig-varQ-FC.zip", "totals.gif", 48},
};

wxImage Shipped(const ShippedImage& entry)
{
    // A failed lookup and bytes that no decoder accepts both end in an image whose IsOk() is
    // false, so the caller needs just one check for the two.
    std::vector<unsigned char> bytes;
    if (ReadZipEntry(zemTestPluginDir() + "/" + entry.archive, entry.name, bytes) != ZEM_ZIP_FOUND)
        return wxImage();
    // The stream reads straight from the vector's memory without copying it, so bytes has to stay
    // alive and unchanged until the image is decoded.
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    // The format is detected from the content, which lets the table mix PNG and GIF entries
    // without a type column.
    return wxImage(stream, wxBITMAP_TYPE_ANY);
}

std::vector<unsigned char> Pixels(const wxImage& image)
{
    // wxImage stores three bytes per pixel here, so a 16 by 16 picture gives 768 bytes. Alpha is
    // kept in a separate buffer and is not compared: two pictures that differ in alpha alone count
    // as equal. The image must be valid.
    return std::vector<unsigned char>(image.GetData(), image.GetData() + 3 * image.GetWidth() * image.GetHeight());
}
} // namespace

// Regression: only the splash and the help button's picture were shipped, so
// tick boxes, toolbar buttons and page lists drew blank or black squares.
TEST(zemConfigResources, ShippedArchives_HoldEveryNamedImage)
{
    // Without this call wxWidgets has no PNG or GIF decoder registered, and the first row would
    // already fail.
    wxInitAllImageHandlers();
    std::set<std::vector<unsigned char>> distinct;
    for (const ShippedImage& entry : kImages)
    {
        const wxImage image = Shipped(entry);
        // An invalid image has no pixel data for Pixels to read, so this check ends the test
        // instead of going on.
        ASSERT_TRUE(image.IsOk()) << entry.archive << ": " << entry.name;
        EXPECT_EQ(wxSize(entry.size, entry.size), image.GetSize()) << entry.name;
        // The lists draw them with a mask or alpha: no picture is an opaque block.
        EXPECT_TRUE(image.HasMask() || image.HasAlpha()) << entry.name;
        distinct.insert(Pixels(image));
    }
    // Inserting a picture that is already in the set changes nothing, so two rows with the same
    // pixels leave the set one short of the number of rows.
    EXPECT_EQ(sizeof(kImages) / sizeof(kImages[0]), distinct.size()) << "two names share one picture";
}
