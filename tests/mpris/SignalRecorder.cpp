// The recorder is all in its header; this file lets the build find it for the meta-object compiler.
#include "tests/mpris/SignalRecorder.h"
