// The reference the program is measured against: an undecorated GTK window holding one
// WebKit view with the program's web settings (no hardware acceleration) that loads one
// page.
//
//   bare_view PAGE_FILE LEFT TOP WIDTH HEIGHT
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: bare_view PAGE_FILE LEFT TOP WIDTH HEIGHT\n");
        return 2;
    }
    gtk_init(&argc, &argv);
    gchar* uri = g_filename_to_uri(argv[1], NULL, NULL);
    if (uri == NULL) {
        fprintf(stderr, "bare_view: %s is not an absolute path\n", argv[1]);
        return 2;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare_view");
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), atoi(argv[4]), atoi(argv[5]));
    gtk_window_move(GTK_WINDOW(window), atoi(argv[2]), atoi(argv[3]));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    GtkWidget* view = webkit_web_view_new();
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
    g_free(uri);

    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
