#pragma once

// Wires the lower layers' questions to the layers that answer them: the
// windows of the platform services, the catalogue and analytics the port
// model asks for, the run-path chooser and the video-card follow-up. Called
// once at start, on the main thread, before anything can ask.
class LayerServices
{
public:
    static void registerAll();
};
