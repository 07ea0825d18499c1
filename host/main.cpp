// Riddlehall: an escape-room kit maker. The program takes no arguments and prints nothing; all it
// shows happens in its browser window.
#include "startup.h"

int main() { return runProgram(); }
