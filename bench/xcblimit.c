/* The least a ticker can do per tick on X, as a yardstick for the peer benchmark: a strip window
 * whose text is rendered once into a pixmap, and on each absolute deadline one CopyArea that
 * shifts the window's own pixels left by the step, one CopyArea of the column that comes into
 * view from the pixmap, and one flush. Nothing else runs between two ticks.
 *
 *   xcblimit PERIOD_MS STEP_PX WIDTH HEIGHT TEXTFILE
 *
 * The text is drawn with the server's core font "fixed" (one line, at most the pixmap's width
 * of 32,767 px), followed by a strip's width of blank, and goes round. Built by
 * tools/bench-peer.sh with "cc -O2 xcblimit.c -lxcb". */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>

enum { MaxPixmapWidth = 32767 };

static void addNs(struct timespec* t, long ns)
{
    t->tv_nsec += ns;
    while (t->tv_nsec >= 1000000000L) {
        t->tv_nsec -= 1000000000L;
        ++t->tv_sec;
    }
}

int main(int argc, char** argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: %s PERIOD_MS STEP_PX WIDTH HEIGHT TEXTFILE\n", argv[0]);
        return 2;
    }
    const long period_ns = atol(argv[1]) * 1000000L;
    const int step = atoi(argv[2]), w = atoi(argv[3]), h = atoi(argv[4]);
    char text[8192];
    FILE* f = fopen(argv[5], "rb");
    size_t len = f ? fread(text, 1, sizeof text, f) : 0;
    if (f)
        fclose(f);
    while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == '\r'))
        --len;
    if (period_ns <= 0 || step <= 0 || w <= step || h <= 0) {
        fprintf(stderr, "xcblimit: bad arguments\n");
        return 2;
    }

    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "xcblimit: cannot open the display\n");
        return 1;
    }
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t win = xcb_generate_id(c);
    const uint32_t winValues[] = {s->white_pixel, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, s->root, 0, 0, w, h, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, winValues);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 8,
                        "xcblimit");

    /* The text, once: each glyph of "fixed" is 6 px wide. */
    const xcb_font_t font = xcb_generate_id(c);
    xcb_open_font(c, font, 5, "fixed");
    const int charW = 6;
    if ((size_t)(MaxPixmapWidth - w) / charW < len)
        len = (size_t)(MaxPixmapWidth - w) / charW;
    const int pw = (int)len * charW + w;
    const xcb_pixmap_t pix = xcb_generate_id(c);
    xcb_create_pixmap(c, s->root_depth, pix, win, pw, h);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t gcValues[] = {s->black_pixel, s->white_pixel, font, 0};
    xcb_create_gc(c, gc, pix,
                  XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT | XCB_GC_GRAPHICS_EXPOSURES,
                  gcValues);
    const uint32_t white[] = {s->white_pixel};
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, white);
    const xcb_rectangle_t all = {0, 0, (uint16_t)pw, (uint16_t)h};
    xcb_poly_fill_rectangle(c, pix, gc, 1, &all);
    const uint32_t black[] = {s->black_pixel};
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, black);
    for (size_t i = 0; i < len; i += 255) {
        const size_t n = len - i < 255 ? len - i : 255;
        xcb_image_text_8(c, (uint8_t)n, pix, gc, (int16_t)(i * charW), (int16_t)(h / 2 + 5),
                         text + i);
    }
    xcb_close_font(c, font);
    xcb_map_window(c, win);
    xcb_flush(c);

    int pos = 0; /* the pixmap's column at the window's left edge */
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (;;) {
        addNs(&deadline, period_ns);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, NULL) != 0) { }
        xcb_generic_event_t* e;
        int exposed = 0;
        while ((e = xcb_poll_for_event(c)) != NULL) {
            exposed |= (e->response_type & 0x7f) == XCB_EXPOSE;
            free(e);
        }
        if (xcb_connection_has_error(c))
            return 0;
        pos = (pos + step) % pw;
        if (exposed) {
            /* The whole strip from the pixmap, in at most two pieces as the text goes round. */
            const int first = pw - pos < w ? pw - pos : w;
            xcb_copy_area(c, pix, win, gc, (int16_t)pos, 0, 0, 0, (uint16_t)first, (uint16_t)h);
            if (first < w)
                xcb_copy_area(c, pix, win, gc, 0, 0, (int16_t)first, 0, (uint16_t)(w - first),
                              (uint16_t)h);
        } else {
            xcb_copy_area(c, win, win, gc, (int16_t)step, 0, 0, 0, (uint16_t)(w - step),
                          (uint16_t)h);
            /* The new column: the pixmap's columns pos + w - step .. pos + w - 1, mod pw. */
            for (int x = 0; x < step;) {
                const int src = (pos + w - step + x) % pw;
                const int n = pw - src < step - x ? pw - src : step - x;
                xcb_copy_area(c, pix, win, gc, (int16_t)src, 0, (int16_t)(w - step + x), 0,
                              (uint16_t)n, (uint16_t)h);
                x += n;
            }
        }
        xcb_flush(c);
    }
}
