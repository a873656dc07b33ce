/*
 * Forwards the command line to RunMain, whose result becomes the exit status.
 */
#include "App/Game.h"

int main(int argc, char** argv) { return Quorvane::App::RunMain(argc, argv); }
