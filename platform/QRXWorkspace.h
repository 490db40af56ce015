#pragma once

#include <QUrl>

// What the program hands to the desktop. Addresses from a server or a page
// leave the program only as web pages: any other scheme could open a file of
// the user's or start a program.
class QRXWorkspace
{
public:
    // An http or https address with a host.
    static bool isWebAddress(const QUrl &url);
    // Opens a web address with the desktop's browser, from the main thread
    // whatever thread asks; NO, opening nothing, for any other address.
    static bool openWebAddress(const QUrl &url);
};
