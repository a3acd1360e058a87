/*
 * Paints a checkerboard over a wxTextCtrl under GTK 3 by hooking its draw signal; other builds do
 * nothing. The predicate is moved to the heap, handed to the signal as its data, asked at each
 * draw and deleted together with the connection's closure.
 */
#include "ui/page/zemNotSetCover.h"

#include <cstdint>

#include <wx/textctrl.h>

#ifdef __WXGTK3__
#include <cairo.h>
#include <glib-object.h>
#endif

#ifdef __WXGTK3__
namespace
{
// Four pixels square, repeated: teal where the two-pixel column and row
// have the same parity.
cairo_pattern_t* Checkerboard()
{
    // Built at the first covered draw and kept for the life of the process, so redraws share one
    // pattern.
    static cairo_pattern_t* const board = [] {
        cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
        cairo_surface_flush(tile);
        unsigned char* pixels = cairo_image_surface_get_data(tile);
        const int stride = cairo_image_surface_get_stride(tile);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                reinterpret_cast<uint32_t*>(pixels + y * stride)[x] = (x / 2 + y / 2) % 2 == 0 ? 0x008080u : 0xC0FFFFu;
        cairo_surface_mark_dirty(tile);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
        // The pattern holds its own reference to the tile.
        cairo_surface_destroy(tile);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        // Nearest keeps the squares' edges hard when the output is scaled.
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        return pattern;
    }();
    return board;
}

gboolean DrawCover(void*, cairo_t* cr, gpointer data)
{
    if ((*static_cast<std::function<bool()>*>(data))())
    {
        cairo_save(cr);
        cairo_set_source(cr, Checkerboard());
        cairo_paint(cr);
        cairo_restore(cr);
    }
    // FALSE lets the signal's other handlers run.
    return FALSE;
}

void FreeCover(gpointer data, GClosure*)
{
    delete static_cast<std::function<bool()>*>(data);
}
} // namespace
#endif

void zemCoverWhenNotSet(wxTextCtrl* field, std::function<bool()> notSet)
{
#ifdef __WXGTK3__
    // After the entry's own drawing, in the entry's coordinates.
    g_signal_connect_data(field->GetHandle(), "draw", G_CALLBACK(DrawCover),
                          new std::function<bool()>(std::move(notSet)), FreeCover, G_CONNECT_AFTER);
#else
    (void)field;
    (void)notSet;
#endif
}
