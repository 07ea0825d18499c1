// The program's life: one copy per machine, the window, serving, and ending by itself when idle.
#pragma once

// Runs the start-up sequence and serves until the process ends; returns the exit status.
int runProgram();
