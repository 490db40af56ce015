#pragma once

#include <memory>

class NSMarrowgateClient;

// Wires a new catalogue client, which has loaded nothing, in place of the
// test's: for a test that changes the servers and must not be answered from
// what the client loaded before. The parts that ask the wiring's client ask
// the new one from now on; it is returned to be handed to the parts the test
// made before.
std::shared_ptr<NSMarrowgateClient> useNewCatalogueClient();
