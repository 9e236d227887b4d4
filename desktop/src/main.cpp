/*
 * Process entry point; control never comes back from kelo::run.
 */
#include "run.hpp"

int main(int, char**) {
  kelo::run();
}
