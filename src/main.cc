#include "run/program.h"

int main() { return zrp::RunNative(); }
