// vellora-verifier: the games server's worker alone (see Verifier.h). It links only what a
// replay needs, none of the server's HTTP, databases or cryptography, so that the copy of it
// made for every win has fewer libraries to copy.
#include "server/Verifier.h"

int main(int argc, char** argv) { return server::runVerifyWorker(argc, argv); }
