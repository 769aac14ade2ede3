// The main window's reference: an undecorated GTK 3 window (no WebKit linked) that
// paints one picture, the same background the program paints, at the same place.
//
//   bare_window PICTURE_FILE LEFT TOP
#include <gtk/gtk.h>

#include <stdio.h>
#include <stdlib.h>

static gboolean Draw(GtkWidget* widget, cairo_t* cr, gpointer picture)
{
    (void)widget;
    gdk_cairo_set_source_pixbuf(cr, GDK_PIXBUF(picture), 0, 0);
    cairo_paint(cr);
    return FALSE;
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: bare_window PICTURE_FILE LEFT TOP\n");
        return 2;
    }
    gtk_init(&argc, &argv);
    GError* error = NULL;
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(argv[1], &error);
    if (picture == NULL) {
        fprintf(stderr, "bare_window: %s\n", error->message);
        return 2;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare_window");
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), gdk_pixbuf_get_width(picture), gdk_pixbuf_get_height(picture));
    gtk_window_move(GTK_WINDOW(window), atoi(argv[2]), atoi(argv[3]));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    g_signal_connect(area, "draw", G_CALLBACK(Draw), picture);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
