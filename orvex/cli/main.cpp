// orvex-cli: reviews declarations and builds their upload files without a
// window (see orvex/cli/principal.hpp).
#include "orvex/cli/principal.hpp"

int main(int argc, char** argv) {
    return orvex::cli::Principal(argc, argv);
}
