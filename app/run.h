// The program run on one host, from the start of the services to its end
// sequence: the one place that catches what ends a run.
#pragma once

#include "platform/platform.h"

// Runs the program on `host` and returns its exit status.
int runOn(platform::Host& host);
