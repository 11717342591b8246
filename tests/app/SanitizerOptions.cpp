// id3lib deletes its own frame iterators through a base class without a virtual destructor,
// which the address sanitizer reports as a size mismatch inside the library. It is harmless
// there and out of our reach, so that one check is off in sanitizer builds of these tests.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
