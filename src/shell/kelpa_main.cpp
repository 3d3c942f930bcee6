/*
 * Process entry: passes the command line to run, which never returns.
 */
#include "shell/shell_app.h"

int main(int argc, char** argv) { kelpa::shell::run(argc, argv); }
