/*
 * Opens addresses through the desktop's handler, holding them back while the explanatory message
 * is showing. Explain puts the message up, Open then stores the address, and the response handler
 * closes the message and opens what was stored.
 */
#include "platform/gtk/ExternalBrowser.h"

namespace platform {

namespace {

// Modal to the program and above its topmost windows, without a loop of its own.
GtkWidget* NewMessage(GtkWindow* parent, GtkMessageType type, const std::string& text)
{
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type,
                                               GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "anais");
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    return dialog;
}

} // namespace

ExternalBrowser::~ExternalBrowser()
{
    // The dialog's response signal carries this object's pointer, so the dialog must not outlive
    // it.
    if (FMessage != nullptr)
        gtk_widget_destroy(FMessage);
}

void ExternalBrowser::Explain(GtkWindow* parent)
{
    if (FExplained)
        return;
    FExplained = true;
    FMessage = NewMessage(parent, GTK_MESSAGE_INFO, FTexts.engineMissing);
    g_signal_connect(FMessage, "response", G_CALLBACK(OnResponse), this);
    gtk_widget_show(FMessage);
}

void ExternalBrowser::Open(const std::string& uri)
{
    // There is one waiting place: a second request before the message closes replaces the first.
    if (FMessage != nullptr) {
        FWaiting = uri;
        return;
    }
    GError* error = nullptr;
    if (gtk_show_uri_on_window(nullptr, uri.c_str(), GDK_CURRENT_TIME, &error))
        return;
    const std::string text =
        FTexts.browserFailed + "\n" + uri + "\n\n" + error->message;
    GtkWidget* dialog = NewMessage(nullptr, GTK_MESSAGE_ERROR, text);
    g_error_free(error);
    // This dialog destroys itself and is not kept in FMessage, so later pages do not wait for it.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

void ExternalBrowser::OnResponse(GtkDialog* dialog, gint, ExternalBrowser* self)
{
    gtk_widget_destroy(GTK_WIDGET(dialog));
    // Must precede the call to Open, which would otherwise put the address back to wait.
    self->FMessage = nullptr;
    if (self->FWaiting.empty())
        return;
    const std::string uri = std::move(self->FWaiting);
    // A moved-from string has no guaranteed content, and leftovers would count as a waiting
    // address.
    self->FWaiting.clear();
    self->Open(uri);
}

} // namespace platform
