/*
 * Hands control to kovrem::run; main then returns 0.
 */
#include "lib/baslat.h"

int main() {
  kovrem::run();
}
