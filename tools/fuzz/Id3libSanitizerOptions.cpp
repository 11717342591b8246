// id3lib deletes its own frame iterators through a base class without a virtual destructor,
// which the address sanitizer reports as a size mismatch inside the library (even for an empty
// file). Clang 14 emits no sized deletes in our code, so switching that one check off hides
// nothing of ours.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
