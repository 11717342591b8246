#pragma once
// A check of an Ogg file's page structure before its tag is rewritten. TagLib's Ogg writer
// trusts the pages it parsed: a page whose lacing claims more bytes than the file holds makes it
// move memory by a negative size. A file whose pages do not follow one another to its end, each
// whole and with its checksum right, is damaged, and its tag is left alone.
#include <string_view>

bool OggPagesIntact(std::string_view Bytes);
