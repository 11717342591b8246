#pragma once
// Resolving a URI reference against a base URI (RFC 3986, section 5.2), as xml:base and the
// locations of XSPF lists need. Text only: nothing is looked up.
#include <string>
#include <string_view>

std::string ResolveUriReference(std::string_view Base, std::string_view Reference);
// "file://" and the path with the bytes a URI may not hold raw escaped as %XX.
std::string FileUriOf(std::string_view AbsolutePath);
