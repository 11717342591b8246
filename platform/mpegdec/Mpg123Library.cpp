/*
 * Holds the one process-wide table of libmpg123 entry points and fills it by loading a shared
 * library at run time.
 */
#include "platform/mpegdec/Mpg123Library.h"

#include <dlfcn.h>

#include "platform/DynamicSymbol.h"

namespace {

TMpg123Api& Table() {
  static TMpg123Api table;
  return table;
}

}  // namespace

const TMpg123Api& Mpg123() { return Table(); }

TMpg123LoadResult LoadMpg123(const std::string& Path) {
  void* library = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return lrMissing;
  TMpg123Api api;
  bool complete = true;
// Every lookup is tried even after one fails, and complete records whether all of them succeeded.
#define TARQ_MPG123_FN(name) complete = LookupSymbol(library, #name, api.name) && complete;
#include "platform/mpegdec/Mpg123Functions.inc"
#undef TARQ_MPG123_FN
  if (!complete || api.mpg123_init() != MPG123_OK) {
    dlclose(library);
    return lrInvalid;
  }
  // Kept open: instances made with the previous table may still be alive.
  Table() = api;
  return lrLoaded;
}
