/*
 * Starts false; the clip helpers only ever set it.
 */
#include "engine/PcmClip.h"

std::atomic<bool> Overflow{false};
