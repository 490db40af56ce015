#pragma once

#include <memory>

class DocumentsAndLinks;
class NSGoogleAnalytics;
class NSMGDeveloperClient;
class NSMarrowgateClient;

// Wires the lower layers' questions to the layers that answer them: the
// windows of the platform services, the catalogue and analytics the port
// model asks for, the run-path chooser and the video-card follow-up, the
// web views' mail form, the library's theme and developer account. Called
// once at start, on the main thread, before anything can ask, with the
// catalogue client of the run, which the hooks keep.
class LayerServices
{
public:
    static void registerAll(const std::shared_ptr<NSMarrowgateClient> &client);
    // The lower layers' questions of the catalogue, answered by `client` from
    // now on; the windows are handed it by whoever makes them.
    static void registerCatalogueClient(const std::shared_ptr<NSMarrowgateClient> &client);
    // What the port model tells (a video card it can't describe, a failed
    // catalogue request) goes to `analytics` from now on; before, nowhere.
    static void registerAnalytics(const NSGoogleAnalytics &analytics);
    // Whose entries the game menu offers developer commands for: those of
    // `developer` while it is connected; nobody's before.
    static void registerDeveloperAccount(const std::shared_ptr<const NSMGDeveloperClient> &developer);
    // Who takes an "mgid" link of a page in the program's web views: the
    // documents part while it takes links, as a link of a later start would;
    // nobody before or after (nullptr).
    static void takeProgramLinks(DocumentsAndLinks *documents);
};
