#pragma once

#include <memory>

class NSMarrowgateClient;

// A new catalogue client, which has loaded nothing, with the model's
// questions wired to it for the rest of the test: for a test that changes the
// servers and must not be answered from what a client loaded before. The test
// hands it to the parts it makes.
std::shared_ptr<NSMarrowgateClient> useNewCatalogueClient();
