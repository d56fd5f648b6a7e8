/*
 * Hands the arguments and standard streams to runCommandLine and exits with its result.
 */
#include "Cli.h"

#include <iostream>

int main(int argc, char** argv) {
    return assetgen::runCommandLine({argv, static_cast<std::size_t>(argc)}, std::cout, std::cerr);
}
