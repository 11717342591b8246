#pragma once
// libmpg123's entry points, looked up at run time. The header is used for its types only;
// nothing links against the library.
#include <mpg123.h>

#include <string>

struct TMpg123Api {
#define TARQ_MPG123_FN(name) decltype(&::name) name = nullptr;
#include "platform/mpegdec/Mpg123Functions.inc"
#undef TARQ_MPG123_FN
};

// The table, valid once mpegLoadDecoder() has answered true. Entries stay valid for the rest
// of the process: a library once loaded is never unloaded while the program runs.
const TMpg123Api& Mpg123();

enum TMpg123LoadResult { lrLoaded, lrMissing, lrInvalid };

// Loads Path and looks up every entry point; the table is replaced only on success.
TMpg123LoadResult LoadMpg123(const std::string& Path);
