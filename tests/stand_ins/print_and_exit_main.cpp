// A stand-in for an outside Windows tool: prints the line KELPA_STAND_IN_OUT on standard output
// (ended as console tools end it) and exits with 0, whatever it is called and with whatever
// arguments, so a test can plant it under a tool's name and see whether that copy was started.
#include <cstdio>
#include <cstdlib>

int main() {
  if (const char* out = std::getenv("KELPA_STAND_IN_OUT")) std::puts(out);
  return 0;
}
